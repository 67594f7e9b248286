#pragma once

#include "NUVHostExport.h"

// The platform's check reporters: an internal consistency check failed. Each is given the
// failed expression (or a message), the source in which the check stands, its line and an
// optional comment (null for none). A report is shown and recorded; the caller goes on.
//
// A host provides: the three reporters, returning to the caller, which goes on.
NUV_HOST_API void Check_Pointer_Failed__(const char* expression, const char* source, int line,
                                         const char* comment);
NUV_HOST_API void Check_TRUE_Failed__(const char* expression, const char* source, int line,
                                      const char* comment);
NUV_HOST_API void CheckFailure__(const char* message, const char* source, int line,
                                 const char* comment);
