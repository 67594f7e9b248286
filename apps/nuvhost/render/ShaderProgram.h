#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nuvhost::render {

struct GlFunctions;

// A linked vertex and fragment shader, each stage made of pieces (shared functions first, the
// stage's own file last) after a version line for its GL: the same GLSL is written for the
// common ground of GL 3.3 core and GL ES 3.0 (WebGL2). Deletes its program with it, in the
// context it was made in, which has to be current then.
class ShaderProgram {
 public:
  enum class Dialect { Gl33Core, Es300 };
  // The dialect of the GL this build draws with: GLSL ES 3.00 for WebGL2 (NUV_RENDER_GLES, the
  // web page's build), else GLSL 3.30 core.
#ifdef NUV_RENDER_GLES
  static constexpr Dialect kBuild = Dialect::Es300;
#else
  static constexpr Dialect kBuild = Dialect::Gl33Core;
#endif
  // A piece of a stage: the file name it is known by (in errors) and its text.
  struct Piece {
    std::string_view name;
    std::string_view text;
  };

  // The prelude each dialect takes before the pieces: its version line, and for ES the
  // precision every stage has to state.
  static std::string_view Prelude(Dialect dialect);
  // Null on failure, with one line in error naming the file that failed and the first line of
  // the GL's log, or the stage that did not link. Both stages take `defines` (#define lines)
  // after the prelude: the variants of one source.
  static std::unique_ptr<ShaderProgram> Build(const GlFunctions& gl, Dialect dialect,
                                              const std::vector<Piece>& vertex,
                                              const std::vector<Piece>& fragment,
                                              std::string& error, std::string_view defines = {});
  // The same from the embedded shader files of these names (ShaderSources).
  static std::unique_ptr<ShaderProgram> FromFiles(const GlFunctions& gl, Dialect dialect,
                                                  std::initializer_list<std::string_view> vertex,
                                                  std::initializer_list<std::string_view> fragment,
                                                  std::string& error,
                                                  std::string_view defines = {});
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  unsigned Id() const {
    return program_;
  }
  void Use() const;
  // -1 for a name the program does not use (the GL ignores setting it).
  int Uniform(const char* name) const;

 private:
  ShaderProgram(const GlFunctions& gl, unsigned program) : gl_(gl), program_(program) {}
  static unsigned Compile(const GlFunctions& gl, Dialect dialect, std::string_view defines,
                          unsigned stage, const std::vector<Piece>& pieces, std::string& error);

  const GlFunctions& gl_;
  unsigned program_ = 0;
};

}  // namespace nuvhost::render
