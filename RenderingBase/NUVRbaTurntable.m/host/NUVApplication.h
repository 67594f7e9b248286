#pragma once

#include "NUVHostExport.h"

class NUVCommand;

// Time-out call-back: the command it was armed for, the integer given at arming, the data.
typedef void (*NUVTimeOutCallback)(NUVCommand* command, int value, void* data);

// The application's event loop. Time-outs are one-shot; there is at most one pending time-out
// per (delay, command): arming again re-arms it from now. Arming and removing are allowed from
// inside any call-back.
//
// A host provides: one event loop on the user-interface thread whose time-outs call back on
// it in due order; MainApplication may answer null, and the module then arms nothing.
class NUV_HOST_API NUVApplication {
 public:
  // The application object, or null when there is none.
  static NUVApplication* MainApplication();

  // Arms `callback(command, value, data)` to run `delayMs` milliseconds from now, where value is
  // *valueOrNull or 0. Returns an id of the pending time-out (not needed to remove it).
  int AddTimeOut(int delayMs, NUVCommand* command, void* data, NUVTimeOutCallback callback,
                 const int* valueOrNull);
  // Cancels the pending time-out of (delayMs, command), if any.
  void RemoveTimeOut(int delayMs, NUVCommand* command);

 private:
  NUVApplication();
  ~NUVApplication();
  friend class NUVApplicationHost;
};
