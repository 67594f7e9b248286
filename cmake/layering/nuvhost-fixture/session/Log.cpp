// The terminal is above the session; core/ and model/ are below it.
#include "core/Words.h"
#include "model/Scene.h"
#include "terminal/Keys.h"
