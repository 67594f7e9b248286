#include "render/GlFunctions.h"

namespace nuvhost::render {

bool GlFunctions::Load(ProcAddress getProc, std::string& missing) {
#define NUV_GL_LOAD(name)                                       \
  name = reinterpret_cast<decltype(name)>(getProc("gl" #name)); \
  if (name == nullptr) {                                        \
    missing = "gl" #name;                                       \
    return false;                                               \
  }
  NUV_GL_FUNCTIONS(NUV_GL_LOAD)
#undef NUV_GL_LOAD
  return true;
}

}  // namespace nuvhost::render
