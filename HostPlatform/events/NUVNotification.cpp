/*
 * Supplies the notification's default constructor and destructor, defined out of line.
 */
#include "NUVNotification.h"

NUVNotification::NUVNotification() = default;
NUVNotification::~NUVNotification() = default;
