#pragma once

#include "window/Frame.h"
