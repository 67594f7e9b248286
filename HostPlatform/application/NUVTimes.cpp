/*
 * Measures elapsed time by handle, on the same clock that drives the time-outs. A handle comes
 * from NUVResetTimes, is read by NUVGetTimes as often as needed and lives until NUVReleaseTimes or
 * a reset of the clock. The host can make reads fail without touching the measurements.
 */
#include "NUVTimes.h"

#include <cstdint>
#include <vector>

#include "HostPlatform/application/NUVApplicationHost.h"
#include "HostPlatform/application/NUVTimesTable.h"

namespace {

struct Measurement {
  int handle;
  uint64_t start;
};

struct Table {
  std::vector<Measurement> live;
  int nextHandle = 1;
  bool readable = true;
  Table() { live.reserve(16); }
};

Table& TheTable() {
  static Table* table = new Table;
  return *table;
}

// The pointer holds only until a measurement is added or removed, as `live` is a vector.
Measurement* Find(int handle) {
  for (Measurement& m : TheTable().live)
    if (m.handle == handle) return &m;
  return nullptr;
}

}  // namespace

namespace nuvtimes {
void Reset() {
  // The handle counter goes on, so a handle from before the reset does not at once name a new
  // measurement.
  TheTable().live.clear();
  TheTable().readable = true;
}
}  // namespace nuvtimes

int NUVResetTimes(int handle) {
  Table& table = TheTable();
  const uint64_t now = NUVApplicationHost::Now();
  // -1 asks for a new measurement; another handle restarts its own, or gets -1 back if it is not
  // live.
  if (handle != -1) {
    Measurement* m = Find(handle);
    if (!m) return -1;
    m->start = now;
    return handle;
  }
  const int created = table.nextHandle++;
  if (table.nextHandle < 0) table.nextHandle = 1;  // handles stay positive: never -1
  table.live.push_back(Measurement{created, now});
  return created;
}

int NUVGetTimes(int handle, unsigned int& first, unsigned int& elapsedMs) {
  // On failure both outputs keep the values the caller gave them.
  if (handle == -1 || !TheTable().readable) return 1;
  const Measurement* m = Find(handle);
  if (!m) return 1;
  const uint64_t now = NUVApplicationHost::Now();
  // Only the low 32 bits are kept: 4294967301 ms reads as 5.
  first = static_cast<unsigned int>(now);
  // An unsigned 32-bit count: it wraps around like the host's millisecond counter.
  elapsedMs = static_cast<unsigned int>(now - m->start);
  return 0;
}

void NUVReleaseTimes(int handle) {
  auto& live = TheTable().live;
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (live[i].handle == handle) {
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void NUVApplicationHost::SetTimesReadable(bool readable) {
  TheTable().readable = readable;
}

int NUVApplicationHost::LiveMeasurements() {
  return static_cast<int>(TheTable().live.size());
}
