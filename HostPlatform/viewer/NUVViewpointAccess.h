#pragma once

#include <functional>

#include "NUV3DViewpoint.h"

// The host application's side of a 3D viewpoint: one observer per viewpoint, and setting the
// whole camera at once without telling it.
//
// A new viewpoint looks from (0, -10, 0) along +Y at the world origin (focus distance 10),
// with +Z up.
class NUV_HOST_API NUVViewpointAccess {
 public:
  enum class Event {
    Modified,  // EndModification(1) closed an update
    Assigned,  // the viewpoint was assigned from another one
  };
  // Called on the user-interface thread with the viewpoint after the change. It may clear or
  // replace itself, and may release the viewpoint.
  using Observer = std::function<void(const NUV3DViewpoint& viewpoint, Event event)>;

  // Replaces the viewpoint's observer; an empty function clears it. Copies of the viewpoint
  // start without one.
  static void SetObserver(NUV3DViewpoint& viewpoint, Observer observer);
  static void ClearObserver(NUV3DViewpoint& viewpoint);
  static bool HasObserver(const NUV3DViewpoint& viewpoint);

  // Origin, sight, up and focus distance at once, outside any update; observers are not told.
  // A null sight or up direction keeps the present one.
  static void SetCamera(NUV3DViewpoint& viewpoint, const NUVMathPointf& origin,
                        const NUVMathDirectionf& sight, const NUVMathDirectionf& up, float focus);

  // Whether BeginModification opened an update that is not ended yet.
  static bool IsModifying(const NUV3DViewpoint& viewpoint);
};
