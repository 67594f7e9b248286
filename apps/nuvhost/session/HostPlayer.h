#pragma once

#include <string>

#include "NUVIMavletPlaySupport.h"
#include "NUVIMavletPlayerCusto.h"

namespace nuvhost {

// The host's player: it finds the experience's play support through the dictionary, asks it
// whether it may play and which player customisation component drives it, and creates that
// component through the factory registered under its id.
class HostPlayer {
 public:
  HostPlayer() = default;
  ~HostPlayer();
  HostPlayer(const HostPlayer&) = delete;
  HostPlayer& operator=(const HostPlayer&) = delete;

  // Finds the play support and creates the component (not initialised). Throws HostError when
  // no play support is registered, none allows playing, or the component cannot be made.
  void Offer();

  // Releases the present component, if any, and creates a new one under the same id.
  void NewComponent();
  // Releases the present component, if any: without Clear, its destruction ends the experience.
  void ReleaseComponent();

  // The component, or null once released.
  NUVIMavletPlayerCusto* Component() const { return component_.Get(); }
  const std::string& ComponentId() const { return componentId_; }

 private:
  NUVIMavletPlaySupport_var playSupport_;
  NUVIMavletPlayerCusto_var component_;
  std::string componentId_;
};

}  // namespace nuvhost
