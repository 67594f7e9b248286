/*
 * Keeps a copy of the window's drawn pixels in a texture with a framebuffer around it. Capture
 * loads the GL functions on first use, builds the pair when the size changes and blits the back
 * buffer into it; ReadRgb reads the copy back through the same framebuffer. All of it, destruction
 * after a capture included, needs the window's context current.
 */
#include "window/SceneCache.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <string>

namespace nuvhost {

namespace {

void* ProcAddress(const char* name) {
  return reinterpret_cast<void*>(glfwGetProcAddress(name));
}

}  // namespace

SceneCache::~SceneCache() {
  Release();
}

void SceneCache::Release() {
  // Until the functions are loaded there is nothing to delete and nothing to call.
  if (!loaded_) return;
  if (framebuffer_ != 0) gl_.DeleteFramebuffers(1, &framebuffer_);
  if (texture_ != 0) gl_.DeleteTextures(1, &texture_);
  framebuffer_ = texture_ = 0;
  width_ = height_ = 0;
  valid_ = false;
}

std::vector<std::uint8_t> SceneCache::ReadRgb() {
  std::vector<std::uint8_t> rgb;
  if (!valid_) return rgb;
  rgb.resize(static_cast<std::size_t>(width_) * height_ * 3);
  // Takes an error left by earlier GL calls, so that the check below does not blame this read for
  // it.
  gl_.GetError();
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  // Rows are packed tightly to fit rgb: at width 5 a row is 15 bytes, which the default alignment
  // of 4 would pad to 16, past the buffer's end.
  gl_.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl_.ReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  if (gl_.GetError() != GL_NO_ERROR) rgb.clear();
  return rgb;
}

void SceneCache::ClearWindow() {
  if (!loaded_) return;
  gl_.ClearColor(0, 0, 0, 1);
  gl_.Clear(GL_COLOR_BUFFER_BIT);
}

bool SceneCache::Capture(int width, int height) {
  // Cleared first, so that every early return leaves no picture marked as kept.
  valid_ = false;
  if (width <= 0 || height <= 0) return false;
  if (!loaded_) {
    std::string missing;
    if (!gl_.Load(ProcAddress, missing)) return false;
    loaded_ = true;
  }
  gl_.GetError();
  // An unchanged size reuses the texture and framebuffer, so most captures cost only the blit.
  if (texture_ == 0 || width != width_ || height != height_) {
    Release();
    gl_.GenTextures(1, &texture_);
    gl_.BindTexture(GL_TEXTURE_2D, texture_);
    // Shown pixel for pixel.
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   nullptr);
    gl_.BindTexture(GL_TEXTURE_2D, 0);
    gl_.GenFramebuffers(1, &framebuffer_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_, 0);
    const bool complete = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
      Release();
      return false;
    }
    // The size is recorded only once the framebuffer is complete; after a failure it stays 0 and
    // the next Capture builds anew.
    width_ = width;
    height_ = height;
  }
  // A blit, not a copy of the texture: it also resolves a multisampled window.
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
  gl_.BlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
  valid_ = gl_.GetError() == GL_NO_ERROR;
  return valid_;
}

}  // namespace nuvhost
