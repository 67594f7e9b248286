#pragma once

#include <string>

// The GL's declarations, for the types of its entry points only: nothing here calls the GL by
// its global names, which in a process with both the off-screen GL and a window's would reach
// whichever library was loaded first.
#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES
#endif
#include <GL/gl.h>
#include <GL/glext.h>

namespace nuvhost::render {

// The GL entry points the scene drawer uses (shaders and vertex arrays: no fixed-function
// call, so that a core context serves), taken from the get-proc-address of the context
// they are for (the off-screen one, or a window's), so that each context is reached through
// its own library.
// clang-format off
#define NUV_GL_FUNCTIONS(X) \
  X(ActiveTexture) X(AttachShader) X(BindBuffer) X(BindFramebuffer) X(BindRenderbuffer) \
  X(BindTexture) X(BindVertexArray) X(BlitFramebuffer) X(BufferData) X(BufferSubData) \
  X(CheckFramebufferStatus) X(Clear) X(ClearColor) X(CompileShader) X(CreateProgram) \
  X(CreateShader) X(DeleteBuffers) X(DeleteFramebuffers) X(DeleteProgram) \
  X(DeleteRenderbuffers) X(DeleteShader) X(DeleteTextures) X(DeleteVertexArrays) X(DepthFunc) \
  X(Disable) X(DisableVertexAttribArray) X(DrawArrays) X(DrawElements) X(Enable) \
  X(EnableVertexAttribArray) X(Finish) X(FramebufferRenderbuffer) X(FramebufferTexture2D) \
  X(GenBuffers) X(GenFramebuffers) X(GenRenderbuffers) X(GenTextures) X(GenVertexArrays) \
  X(GetError) X(GetIntegerv) X(GetProgramInfoLog) X(GetProgramiv) X(GetShaderInfoLog) \
  X(GetShaderiv) X(GetString) X(GetUniformLocation) X(LinkProgram) X(PixelStorei) \
  X(PolygonOffset) X(ReadPixels) X(RenderbufferStorageMultisample) X(ShaderSource) \
  X(TexImage2D) X(TexParameteri) X(Uniform1f) X(Uniform1i) X(Uniform2f) X(Uniform3fv) \
  X(UniformMatrix4fv) X(UseProgram) X(VertexAttribPointer) X(Viewport) \
  X(BlendEquation) X(BlendFuncSeparate) X(DepthMask) X(Uniform2fv) X(Uniform4fv)
// Fences (GL 3.2), which a context may lack: drawing does without them.
#define NUV_GL_OPTIONAL_FUNCTIONS(X) X(ClientWaitSync) X(DeleteSync) X(FenceSync)
// clang-format on

struct GlFunctions {
  using ProcAddress = void* (*)(const char* name);

// NOLINTNEXTLINE(bugprone-macro-parentheses): a name, pasted into others
#define NUV_GL_MEMBER(name) decltype(&::gl##name) name = nullptr;
  NUV_GL_FUNCTIONS(NUV_GL_MEMBER)
  NUV_GL_OPTIONAL_FUNCTIONS(NUV_GL_MEMBER)
#undef NUV_GL_MEMBER

  // Takes every entry point from getProc. False, with the first one missing named in missing,
  // when the context does not have them all.
  // The optional ones are taken where getProc has them.
  bool Load(ProcAddress getProc, std::string& missing);
  // Whether the context current now has fences: their entry points, and a GL of 3.2 or later
  // or one with the sync extension (a library can give entry points its context cannot use).
  bool HasFences() const;
};

}  // namespace nuvhost::render
