#include "render/GlFunctions.h"

namespace nuvhost::render {

bool GlFunctions::Load(ProcAddress getProc, std::string& missing) {
// A name, pasted into others and assigned: no parentheses.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define NUV_GL_LOAD(name)                                       \
  name = reinterpret_cast<decltype(name)>(getProc("gl" #name)); \
  if (name == nullptr) {                                        \
    missing = "gl" #name;                                       \
    return false;                                               \
  }
  // NOLINTEND(bugprone-macro-parentheses)
  NUV_GL_FUNCTIONS(NUV_GL_LOAD)
#undef NUV_GL_LOAD
  return true;
}

}  // namespace nuvhost::render
