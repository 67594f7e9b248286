// Brackets and semicolons before the include must not shift its line: [ ; \
#include "Scene.h"

// The application's header, reached through a relative path.
#include "../HostApplication.h"
