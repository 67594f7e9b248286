#pragma once

class NUVCommand;

namespace nuvapplication {
// Cancels every pending time-out armed for `command` (it is being destroyed).
void DropTimeOutsOf(const NUVCommand* command);
}  // namespace nuvapplication
