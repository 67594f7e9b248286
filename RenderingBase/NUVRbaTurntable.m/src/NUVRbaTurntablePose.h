#pragma once

#include "NUVMath.h"

// The arithmetic of one camera pose of the turn, the whole of what a tick computes apart from
// the viewer: the angle for a time of the run, the start origin and up direction rotated by it
// about the axis and rounded to single precision, and the sight from the new origin to the
// centre. It is built once per binding, when the axis is fixed, and the benchmarks measure it
// as the animator runs it.
//
// The rotation is the platform's (Rodrigues about a line, operand for operand, so every result
// is the same to the bit) but computed here, in line: the platform's transformation lives in
// another library, where each call normalises the line's direction again.
class NUVRbaTurntablePose {
 public:
  struct Camera {
    NUVMathPointf origin;
    NUVMathDirectionf sight;
    NUVMathDirectionf up;
  };

  // About the default line, the X axis through the world origin.
  NUVRbaTurntablePose();
  // About `axis`. Its direction is normalised here, once; a line without a usable direction
  // or with a non-finite point turns nothing.
  explicit NUVRbaTurntablePose(const NUVMathLine& axis);

  // Radians turned at `time` of a run of `runDuration` seconds by a turn of `signedAngle`
  // degrees: ((signedAngle x pi/180) x time) / runDuration, step by step in single precision.
  static float Angle(float signedAngle, float time, float runDuration);

  // The camera turned by `angle` radians from the start pose, looking at `target`. A camera
  // standing on its target stays there, and one left with nothing to look along (on its
  // target, or rounded onto it) turns its start sight like the up direction. A non-finite
  // angle turns nothing.
  Camera At(double angle, const NUVMathPointf& target, const NUVMathPointf& startOrigin,
            const NUVMathDirection& startUp, const NUVMathDirectionf& startSight) const;

 private:
  // What the rotation turns about: nothing (the identity), a world axis, or another line.
  enum class Kind { None, PlusX, PlusY, PlusZ, MinusX, MinusY, MinusZ, Other };

  NUVMathPoint point;
  NUVMathVector direction;  // unit unless `kind` is None
  Kind kind = Kind::None;
};
