#pragma once

#include "NUVMath.h"
#include "NUVViewpoint.h"

// A perspective camera: origin, unit sight direction, unit up direction and the focus distance
// along the sight (the distance to the point looked at). Copies and assignments carry the whole
// camera; the observers of a viewpoint stay with that viewpoint.
//
// A host provides: the four readings; BeginModification, the four setters and
// EndModification(1), after which the camera has exactly that origin, sight, up and target;
// a copy and an assignment that bring back the whole camera.
class NUV_HOST_API NUV3DViewpoint : public NUVViewpoint {
 public:
  NUV3DViewpoint();
  NUV3DViewpoint(const NUV3DViewpoint& other);
  NUV3DViewpoint& operator=(const NUV3DViewpoint& other);
  ~NUV3DViewpoint() override;

  NUVMathPointf GetOrigin() const;
  NUVMathDirectionf GetSightDirection() const;
  float GetFocusDistance() const;
  NUVMathDirectionf GetUpDirection() const;
  // The point looked at: origin + focus distance * sight.
  NUVMathPointf GetTarget() const;

  // Changes between BeginModification and EndModification form one camera update.
  void BeginModification();
  void SetOrigin(const NUVMathPointf& origin);
  // A null direction leaves the sight as it was.
  void SetSightDirectionAs(const NUVMathDirectionf& sight);
  // Makes the focus distance the distance from the origin to `target`.
  void SetTarget(const NUVMathPointf& target);
  void SetFocusDistance(float distance);
  // A null direction leaves the up direction as it was.
  void SetUpDirection(const NUVMathDirectionf& up);
  // Ends the update; with `notify` 1 the viewpoint's observers are told.
  void EndModification(int notify);

 private:
  friend class NUVViewpointAccess;
  class Impl;
  Impl* impl_;
};
