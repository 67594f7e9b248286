// The window uses its dialogs, not the other way round.
#pragma once

#include "dialog/Ask.h"
