/*
 * Hands failed platform checks to NUVCheckReports, each entry point passing its own name so that a
 * sink can tell them apart. No result is answered, so what follows a failed check is up to the
 * caller.
 */
#include "NUVCheck.h"

#include "HostPlatform/toolkit/NUVCheckReports.h"

void Check_Pointer_Failed__(const char* expression, const char* source, int line,
                            const char* comment) {
  NUVCheckReports::Report("Check_Pointer_Failed__", expression, source, line, comment);
}

void Check_TRUE_Failed__(const char* expression, const char* source, int line,
                         const char* comment) {
  NUVCheckReports::Report("Check_TRUE_Failed__", expression, source, line, comment);
}

void CheckFailure__(const char* message, const char* source, int line, const char* comment) {
  NUVCheckReports::Report("CheckFailure__", message, source, line, comment);
}
