/*
 * Names three known statuses and writes any other in hexadecimal, cast to unsigned as %X requires.
 */
#include "core/CallStatus.h"

#include <cstdio>

namespace nuvhost {

std::string CallStatus::Text(HRESULT status) {
  switch (status) {
    case S_OK:
      return "S_OK";
    case E_FAIL:
      return "E_FAIL";
    case E_NOTIMPL:
      return "E_NOTIMPL";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
      return text;
    }
  }
}

}  // namespace nuvhost
