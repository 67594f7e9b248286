#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "encode/FrameSink.h"
#include "model/Camera.h"

namespace nuvhost {

class RenderProcesses;
namespace render {
class Renderer;
}  // namespace render

// The frames of a recording drawn by several renderers at once. A frame comes as the camera it
// shows, in the bytes of a Token, which RunFrames and PoseFrames hold and pass on as they would
// pixels: they choose the redraws that become frames, and only those are drawn. Each is drawn
// by one of the renderers' processes (RenderProcesses), frame k by child k % count, with the
// viewer's renderer's look and grid and axes, and the pictures go on to `sink` in the order the
// frames came, with their delays; without processes, the viewer's renderer draws them on the
// calling thread. At most two frames per child are in flight, so that memory stays a few
// frames however long the run. The pictures are the same whatever the number of renderers.
class FrameRenderers : public encode::FrameSink {
 public:
  using Token = std::array<std::uint8_t, sizeof(model::Camera)>;
  static Token TokenOf(const model::Camera& camera);

  // The renderers the processors this process may run on keep busy: each draws on its own
  // thread while the software GL's rasteriser threads fill in its triangles, about
  // kProcessorsPerRenderer processors in all, or one where the GL rasterises on the drawing
  // thread (LP_NUM_THREADS=0).
  static constexpr int kProcessorsPerRenderer = 2;
  static constexpr int kMaxDefaultThreads = 16;
  static int Processors();
  static int DefaultThreads();
  // The rasteriser threads of each of `renderers` that share the processors so.
  static int Rasterisers(int renderers);

  // renderer: off screen, holding the scene; it, processes (or null) and sink outlive this.
  FrameRenderers(render::Renderer& renderer, RenderProcesses* processes, encode::FrameSink& sink);
  ~FrameRenderers() override;
  FrameRenderers(const FrameRenderers&) = delete;
  FrameRenderers& operator=(const FrameRenderers&) = delete;

  // token: the bytes of a Token.
  bool AddFrame(std::span<const std::uint8_t> token, int delayMs) override;
  // Passes on every frame, then completes the sink.
  bool Finish() override;
  std::string Error() const override;

 private:
  // The camera of a token; false with error_ said when it holds none.
  bool CameraOf(std::span<const std::uint8_t> token, model::Camera& camera);
  // Passes the oldest frame sent to a child on to the sink.
  bool PassOldest();

  render::Renderer& renderer_;
  RenderProcesses* processes_;
  encode::FrameSink& sink_;
  std::deque<int> delays_;  // of the frames sent, oldest first
  std::int64_t sent_ = 0;
  std::int64_t passed_ = 0;
  std::vector<std::uint8_t> frame_;
  std::string error_;
};

}  // namespace nuvhost
