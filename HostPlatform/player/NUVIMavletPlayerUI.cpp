/*
 * Answers the player UI interface id with the object itself and leaves other ids to
 * NUVBaseUnknown.
 */
#include "NUVIMavletPlayerUI.h"

const IID IID_NUVIMavletPlayerUI = {
    0x6b1d2f40, 0x93a7, 0x4c1e, {0x8d, 0x55, 0x2e, 0x0b, 0x71, 0xc4, 0x9f, 0x13}};

NUVBaseUnknown* NUVIMavletPlayerUI::FindInterface(const IID& iid) {
  if (iid == IID_NUVIMavletPlayerUI) return this;
  return NUVBaseUnknown::FindInterface(iid);
}
