// The terminal is above the session; core/ and render/ are below it.
#include "core/Words.h"
#include "render/Scene.h"
#include "terminal/Keys.h"
