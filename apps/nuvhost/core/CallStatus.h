#pragma once

#include <string>

#include "NUVStatus.h"

namespace nuvhost {

// The status a call of the component answers, as the log and the messages name it.
class CallStatus {
 public:
  // S_OK, E_FAIL and E_NOTIMPL by name, any other as 0x followed by 8 hex digits.
  static std::string Text(HRESULT status);
};

}  // namespace nuvhost
