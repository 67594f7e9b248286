/*
 * Stores each reported state and index for the getters, after printing.
 */
#include "PrintingPlayerUI.h"

#include <cstdio>

HRESULT PrintingPlayerUI::SetPlayerState(int state, int /*reserved*/) {
  static const char* const kNames[] = {"?", "playing backward", "stopped", "playing forward"};
  // Out-of-range states, such as 7, print as "?".
  std::printf("player: state %d (%s)\n", state, kNames[state >= 1 && state <= 3 ? state : 0]);
  state_ = state;
  return S_OK;
}

HRESULT PrintingPlayerUI::SetPlayerIndex(int index, int /*reserved*/) {
  // Repeating 20 prints once; jumping from 19 to 21 prints nothing.
  if (index % 10 == 0 && index != index_) std::printf("player: index %d\n", index);
  index_ = index;
  return S_OK;
}
