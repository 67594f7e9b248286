/*
 * Turns GLSL pieces into a linked GL program, or into null and one line of error. FromFiles looks
 * the names up in ShaderSources and hands the texts to Build, which compiles the vertex stage,
 * then the fragment stage, and links the two. Compile joins the prelude, the defines and the
 * pieces into one shader and keeps a table of where each piece starts, so that a line number in
 * the log can be turned back into a file and its own line. Shaders and programs made on a failed
 * path are deleted before the return.
 */
#include "render/ShaderProgram.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "render/GlFunctions.h"
#include "render/ShaderSources.h"

namespace nuvhost::render {

namespace {

// The first line of a GL's log, without its end.
std::string FirstLine(const std::string& log) {
  const std::size_t end = log.find_first_of("\r\n");
  // With no line end in the log, end is npos and substr takes all of it.
  std::string line = log.substr(0, end);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
  return line.empty() ? "no log" : line;
}

}  // namespace

std::string_view ShaderProgram::Prelude(Dialect dialect) {
  // Highp throughout: the software GL computes in single precision anyway, and a lowp sampler
  // would cut linear texture values short in the darks.
  return dialect == Dialect::Gl33Core ? "#version 330 core\n"
                                      : "#version 300 es\n"
                                        "precision highp float;\n"
                                        "precision highp int;\n"
                                        "precision highp sampler2D;\n";
}

unsigned ShaderProgram::Compile(const GlFunctions& gl, Dialect dialect, std::string_view defines,
                                unsigned stage, const std::vector<Piece>& pieces,
                                std::string& error) {
  // One source string a piece, after the prelude; the GL numbers lines through them all, and
  // each piece's first line says which piece a line of the log is in.
  std::vector<std::string> texts;
  texts.emplace_back(Prelude(dialect));
  texts.back().append(defines);
  std::vector<unsigned> firstLines;
  unsigned line = 1 + static_cast<unsigned>(std::count(texts[0].begin(), texts[0].end(), '\n'));
  for (const Piece& piece : pieces) {
    firstLines.push_back(line);
    texts.emplace_back(piece.text);
    // Without a closing newline the next piece would carry on this one's last line, where a
    // directive or a line comment would swallow its start.
    if (texts.back().empty() || texts.back().back() != '\n') texts.back().push_back('\n');
    line += static_cast<unsigned>(std::count(texts.back().begin(), texts.back().end(), '\n'));
  }
  std::vector<const char*> strings;
  strings.reserve(texts.size());
  // The pointers are taken only once texts is complete, since growing the vector could move the
  // strings.
  for (const std::string& text : texts) strings.push_back(text.c_str());
  const GLuint shader = gl.CreateShader(stage);
  gl.ShaderSource(shader, static_cast<GLsizei>(strings.size()), strings.data(), nullptr);
  gl.CompileShader(shader);
  GLint compiled = GL_FALSE;
  gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled == GL_TRUE) return shader;
  GLint length = 0;
  gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // At least one byte, so that a reported length of 0 still gives a buffer; FirstLine cuts nulls
  // left at the line's end.
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  gl.DeleteShader(shader);
  // The piece and line the log's first line names, as Mesa ("0:14(3): error: ...") or others
  // ("ERROR: 0:14: ...") write it; the stage's own file where it names none.
  const std::string first = FirstLine(log);
  unsigned string = 0, at = 0;
  int consumed = 0;
  std::string where(pieces.back().name);
  std::string message = first;
  if (std::sscanf(first.c_str(), "%u:%u%n", &string, &at, &consumed) == 2 ||
      std::sscanf(first.c_str(), "ERROR: %u:%u%n", &string, &at, &consumed) == 2) {
    const auto piece = std::upper_bound(firstLines.begin(), firstLines.end(), at);
    if (piece != firstLines.begin()) {
      const std::size_t index = static_cast<std::size_t>(piece - firstLines.begin()) - 1;
      where = std::string(pieces[index].name) + ":" + std::to_string(at - firstLines[index] + 1);
      // The column, if any, and the colon after the place.
      std::size_t rest = static_cast<std::size_t>(consumed);
      // For "0:14(3): error: x", consumed is 4, at the bracket; this moves on to 7, the next step
      // passes the colon, and the message becomes "error: x".
      if (rest < first.size() && first[rest] == '(') rest = first.find(')', rest) + 1;
      if (rest < first.size() && first[rest] == ':') ++rest;
      message = first.substr(std::min(rest, first.size()));
      while (!message.empty() && message.front() == ' ') message.erase(message.begin());
    }
  }
  error = where + ": does not compile: " + message;
  return 0;
}

std::unique_ptr<ShaderProgram> ShaderProgram::Build(const GlFunctions& gl, Dialect dialect,
                                                    const std::vector<Piece>& vertex,
                                                    const std::vector<Piece>& fragment,
                                                    std::string& error, std::string_view defines) {
  if (vertex.empty() || fragment.empty()) {
    error = "a shader stage has no file";
    return nullptr;
  }
  const GLuint vertexShader = Compile(gl, dialect, defines, GL_VERTEX_SHADER, vertex, error);
  if (vertexShader == 0) return nullptr;
  const GLuint fragmentShader = Compile(gl, dialect, defines, GL_FRAGMENT_SHADER, fragment, error);
  if (fragmentShader == 0) {
    // No program holds the vertex shader yet, so it has to be deleted here.
    gl.DeleteShader(vertexShader);
    return nullptr;
  }
  const GLuint program = gl.CreateProgram();
  gl.AttachShader(program, vertexShader);
  gl.AttachShader(program, fragmentShader);
  gl.LinkProgram(program);
  // The program keeps what it linked.
  gl.DeleteShader(vertexShader);
  gl.DeleteShader(fragmentShader);
  GLint linked = GL_FALSE;
  gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
  // The constructor is private, which rules out std::make_unique.
  if (linked == GL_TRUE) return std::unique_ptr<ShaderProgram>(new ShaderProgram(gl, program));
  GLint length = 0;
  gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
  gl.GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
  gl.DeleteProgram(program);
  error = std::string(vertex.back().name) + " with " + std::string(fragment.back().name) +
          ": do not link: " + FirstLine(log);
  return nullptr;
}

std::unique_ptr<ShaderProgram> ShaderProgram::FromFiles(
    const GlFunctions& gl, Dialect dialect, std::initializer_list<std::string_view> vertex,
    std::initializer_list<std::string_view> fragment, std::string& error,
    std::string_view defines) {
  auto pieces = [&](std::initializer_list<std::string_view> names, std::vector<Piece>& out) {
    for (const std::string_view name : names) {
      const std::string_view text = ShaderSources::Find(name);
      // An empty text counts as a missing file.
      if (text.empty()) {
        error = std::string(name) + ": no such shader file is built in";
        return false;
      }
      out.push_back({name, text});
    }
    return true;
  };
  std::vector<Piece> v, f;
  // The fragment names are looked up only if all the vertex names were found, so error keeps the
  // first missing one.
  if (!pieces(vertex, v) || !pieces(fragment, f)) return nullptr;
  return Build(gl, dialect, v, f, error, defines);
}

ShaderProgram::~ShaderProgram() {
  if (program_ != 0) gl_.DeleteProgram(program_);
}

void ShaderProgram::Use() const {
  gl_.UseProgram(program_);
}

int ShaderProgram::Uniform(const char* name) const {
  return gl_.GetUniformLocation(program_, name);
}

}  // namespace nuvhost::render
