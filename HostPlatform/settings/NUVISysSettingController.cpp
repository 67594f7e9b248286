/*
 * Defines the destructor here, out of line, with the default behaviour.
 */
#include "NUVISysSettingController.h"

NUVISysSettingController::~NUVISysSettingController() = default;
