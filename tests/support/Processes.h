#pragma once

#include <gtest/gtest.h>

// A case that needs several processes (fork) or device nodes: WebAssembly has neither, so the
// suites built for the web skip it there, saying so.
#ifdef __EMSCRIPTEN__
#define NUV_SKIP_WITHOUT_PROCESSES() \
  GTEST_SKIP() << "needs fork and several processes, which WebAssembly has not"
#else
#define NUV_SKIP_WITHOUT_PROCESSES() static_cast<void>(0)
#endif
