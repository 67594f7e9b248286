#pragma once

namespace nuvtimes {
// Drops every measurement and makes reads possible again (with the clock's reset).
void Reset();
}  // namespace nuvtimes
