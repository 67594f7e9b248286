#pragma once

#include <vector>

class NUVCallbackManager;

namespace nuvevents {
// Every callback manager alive, so that a subscriber being destroyed can leave them all.
std::vector<NUVCallbackManager*>& LiveManagers();
}  // namespace nuvevents
