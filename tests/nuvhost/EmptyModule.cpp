// A library named like the turntable module that makes no dictionary entry.
extern "C" __attribute__((visibility("default"))) int nuvhostEmptyModule() {
  return 0;
}
