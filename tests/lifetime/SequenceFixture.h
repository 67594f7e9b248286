#pragma once

#include <map>
#include <string>

#include "LifetimeFixture.h"

namespace lifetime {

// Runs a host's sequence of actions, one word each; a letter names a component:
//   new:A ready:A play:A refused:A pause:A open:A clear:A release:A   (A's operations; ready is
//                        both Inits, refused is a Play that must be refused)
//   set                  enter angle 90 and duration 2 in the open panel's controls
//   validate cancel      the open panel's buttons
//   frame escape         close the open panel by its frame or its Escape key
//   idle ticks           idle work runs; five ticks of the clock pass
//   stopped playing      the turn is stopped for good / plays on the current window
//   dialogs=N            N panels are open
//   stored=DEG           the repository holds the angle DEG; angle=DEG: the animator turns DEG
// The panel acted on is the one opened last that is still open.
class SequenceTest : public LifetimeTest {
 protected:
  void Run(const std::string& steps);

 private:
  void Step(const std::string& step);
  NUVRbaTurntablePlayerCusto* Named(char name);

  std::map<char, NUVRbaTurntablePlayerCusto*> components_;
};

}  // namespace lifetime
