// Reaches down only: render/ below it, the standard library, and the platform outside nuvhost.
#pragma once

#include <vector>

#include "HostPlatform/NUVString.h"
#include "model/Scene.h"
