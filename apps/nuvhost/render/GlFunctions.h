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

// The GL entry points the scene drawer uses, taken from the get-proc-address of the context
// they are for (the off-screen one, or a window's), so that each context is reached through
// its own library.
// clang-format off
#define NUV_GL_FUNCTIONS(X) \
  X(Begin) X(BindBuffer) X(BindFramebuffer) X(BindRenderbuffer) X(BindTexture) \
  X(BlitFramebuffer) X(BufferData) X(BufferSubData) X(CallList) X(CheckFramebufferStatus) \
  X(Clear) X(ClearColor) X(Color3f) X(ColorMaterial) X(ColorPointer) X(DeleteBuffers) \
  X(DeleteFramebuffers) X(DeleteLists) X(DeleteRenderbuffers) X(DeleteTextures) X(DepthFunc) \
  X(Disable) X(DisableClientState) X(DrawArrays) X(DrawElements) X(Enable) X(EnableClientState) \
  X(End) X(EndList) X(Finish) X(FramebufferRenderbuffer) X(FramebufferTexture2D) X(GenBuffers) \
  X(GenFramebuffers) X(GenLists) X(GenRenderbuffers) X(GenTextures) X(GetError) X(GetIntegerv) \
  X(GetString) \
  X(LightModelfv) X(LightModeli) X(Lightfv) X(LineWidth) X(LoadIdentity) X(LoadMatrixf) \
  X(MatrixMode) X(NewList) X(Normal3f) X(NormalPointer) X(PixelStorei) X(PointSize) \
  X(PolygonOffset) X(ReadPixels) X(RenderbufferStorageMultisample) X(ShadeModel) \
  X(TexCoordPointer) X(TexEnvi) X(TexImage2D) X(TexParameteri) X(Vertex3f) X(VertexPointer) \
  X(Viewport)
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
