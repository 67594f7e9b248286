#pragma once

#include "model/Scene.h"

namespace nuvhost::model {

// The scene shown when no model is given: a small house with a door, windows and a chimney, a
// tree and a ball beside it, standing on the ground at z = 0, Z up. Nothing in it is symmetric,
// so a turn of any angle shows.
Scene MakeBuiltinScene();

}  // namespace nuvhost::model
