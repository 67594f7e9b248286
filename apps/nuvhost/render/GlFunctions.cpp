/*
 * Fills a table of GL function pointers from one context's get-proc-address and tells whether that
 * context can use fences. HasFences asks the GL through the loaded GetString, so Load comes first.
 */
#include "render/GlFunctions.h"

#include <cstdio>
#include <cstring>

namespace nuvhost::render {

// Stops at the first required name that getProc lacks; the members after it keep the values they
// had.
bool GlFunctions::Load(ProcAddress getProc, std::string& missing) {
// A name, pasted into others and assigned: no parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define NUV_GL_LOAD(name)                                       \
  name = reinterpret_cast<decltype(name)>(getProc("gl" #name)); \
  if (name == nullptr) {                                        \
    missing = "gl" #name;                                       \
    return false;                                               \
  }
// A null is accepted here and left for HasFences to find.
#define NUV_GL_LOAD_OPTIONAL(name) name = reinterpret_cast<decltype(name)>(getProc("gl" #name));
  // NOLINTEND(bugprone-macro-parentheses)
  NUV_GL_FUNCTIONS(NUV_GL_LOAD)
  NUV_GL_OPTIONAL_FUNCTIONS(NUV_GL_LOAD_OPTIONAL)
#undef NUV_GL_LOAD_OPTIONAL
#undef NUV_GL_LOAD
  return true;
}

bool GlFunctions::HasFences() const {
  if (FenceSync == nullptr || ClientWaitSync == nullptr || DeleteSync == nullptr) return false;
  int major = 0, minor = 0;
  const auto* version = reinterpret_cast<const char*>(GetString(GL_VERSION));
  if (version != nullptr && std::sscanf(version, "%d.%d", &major, &minor) == 2 &&
      (major > 3 || (major == 3 && minor >= 2)))
    return true;
  // A version such as 3.1 gets here, while 3.2 or 4.6 has already returned true.
  const auto* extensions = reinterpret_cast<const char*>(GetString(GL_EXTENSIONS));
  // Whole names only: the list is separated by spaces.
  for (const char* at = extensions; at != nullptr && (at = std::strstr(at, "GL_ARB_sync"));
       at += 11) {
    // The name is 11 characters long, so at[11] is the character just after it.
    if ((at == extensions || at[-1] == ' ') && (at[11] == ' ' || at[11] == '\0')) return true;
  }
  return false;
}

}  // namespace nuvhost::render
