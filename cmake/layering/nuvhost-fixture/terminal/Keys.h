// core/ is below it through player/ and session/; record/ is beside it.
#pragma once

#include "core/Words.h"
#include "record/Run.h"
