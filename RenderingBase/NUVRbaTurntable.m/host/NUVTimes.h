#pragma once

#include "NUVHostExport.h"

// Elapsed-time measurements on the application's clock, in milliseconds, as unsigned 32-bit
// counts (they wrap around after about 49.7 days).
//
// A host provides: measurements on the clock its time-outs follow, so that the module's ticks
// read the time that passed; a failed read (non-zero) ends the module's chain of ticks.

// With -1: creates a measurement counting from now and returns its handle (never -1). With the
// handle of a live measurement: restarts it from now and returns the same handle. Returns -1
// for an unknown handle.
NUV_HOST_API int NUVResetTimes(int handle);

// Stores in `elapsedMs` the milliseconds since the measurement started and returns 0; `first`
// receives the low part of the clock's present time. Returns non-zero, storing nothing, for -1,
// an unknown handle, or when measurements cannot be read.
NUV_HOST_API int NUVGetTimes(int handle, unsigned int& first, unsigned int& elapsedMs);

// Frees a measurement; unknown handles are ignored.
NUV_HOST_API void NUVReleaseTimes(int handle);
