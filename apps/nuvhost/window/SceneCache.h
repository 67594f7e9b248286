#pragma once

#include <cstdint>
#include <vector>

#include "render/GlFunctions.h"

namespace nuvhost {

// The last picture of the 3D view, kept in a texture of the window's context, so that a frame
// in which only the UI changes (a hover, a tooltip, an edit in the panel) shows it again instead
// of drawing the scene anew.
class SceneCache {
 public:
  SceneCache() = default;
  ~SceneCache();
  SceneCache(const SceneCache&) = delete;
  SceneCache& operator=(const SceneCache&) = delete;

  // Copies the window's back buffer, width x height pixels, just drawn, into the texture (made
  // or resized as needed); false when the GL cannot (nothing is then kept).
  bool Capture(int width, int height);
  // The picture kept, RGB, rows bottom first (a multisampled window's resolved); empty when
  // none is kept.
  std::vector<std::uint8_t> ReadRgb();
  // Clears the window's back buffer before the picture is shown over it.
  void ClearWindow();
  // Forgets the picture: the next frame draws the scene.
  void Drop() { valid_ = false; }
  bool Valid(int width, int height) const { return valid_ && width == width_ && height == height_; }
  // The texture's GL name (rows bottom first).
  unsigned Texture() const { return texture_; }

 private:
  void Release();

  render::GlFunctions gl_;
  bool loaded_ = false;
  unsigned texture_ = 0;
  unsigned framebuffer_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool valid_ = false;
};

}  // namespace nuvhost
