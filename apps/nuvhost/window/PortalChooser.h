#pragma once

#include <memory>
#include <optional>
#include <string>

namespace nuvhost {

// The desktop's own file chooser, through its portal (libportal): asked only where a session
// bus says a portal is there ($DBUS_SESSION_BUS_ADDRESS set, so that asking never starts a bus,
// and org.freedesktop.portal.Desktop running or startable on it). The answer comes on GLib's
// main context, which Poll runs without waiting, from the window's loop.
class PortalChooser {
 public:
  PortalChooser();
  ~PortalChooser();
  PortalChooser(const PortalChooser&) = delete;
  PortalChooser& operator=(const PortalChooser&) = delete;

  // Whether this build has the portal's library.
  static bool Built();
  // Asks for a model file; false when there is no portal to ask (the window then draws its
  // own chooser).
  bool Open();
  bool Pending() const;
  // Runs what GLib has due; once the portal answered: the file chosen, or none (cancelled, or
  // the portal failed: then `failure` says why).
  struct Answer {
    std::optional<std::string> path;
    std::string failure;  // empty when the person chose or cancelled
  };
  std::optional<Answer> Poll();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nuvhost
