#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/Camera.h"
#include "model/Scene.h"
#include "render/Renderer.h"

namespace nuvhost {

// Renderers in child processes of their own, each with the scene this process read (forked:
// its pages shared until the child's GL takes its copy) and a software GL of its own, its own
// rasteriser threads included: Mesa's gives every context of a process one rasteriser, which
// draws one frame's triangles at a time, so that renderers on threads of one process wait for
// each other. Each child draws the frames it is sent, in turn, and sends them back; it ends when
// this side closes its socket, or is ended when this one goes. Signals of the terminal are left
// to this process.
class RenderProcesses {
 public:
  // What a frame is drawn with: the look but for the environment's file, which a run keeps
  // (the children have it from the look they were started with).
  struct Request {
    render::Renderer::LookValues look;
    model::Camera camera;
    bool grid = true;
    bool axes = true;
  };

  // Whether this process may fork renderers: it runs this thread alone, so that it holds no
  // GL (whose threads a child would not have) and no lock another thread holds.
  static bool CanFork();

  // Starts `count` children, each drawing `scene` at width x height with `samples`, seen first
  // with `look` (as the viewer's renderer took the scene), its GL rasterising on `rasterisers`
  // threads where LP_NUM_THREADS does not say (0: as the GL chooses). Throws a HostError
  // (failure) when a child cannot be started.
  RenderProcesses(const model::Scene& scene, int count, int width, int height, int samples,
                  const render::Renderer::Look& look, int rasterisers = 0);
  // Ends the children.
  ~RenderProcesses();
  RenderProcesses(const RenderProcesses&) = delete;
  RenderProcesses& operator=(const RenderProcesses&) = delete;

  int Count() const { return static_cast<int>(children_.size()); }
  // Sends child `child` a frame to draw; false with Error() when it cannot take it.
  bool Send(int child, const Request& request);
  // Whether the next frame of `child` has begun to come.
  bool Ready(int child) const;
  // The next frame `child` drew, in the order sent, into rgba; false with Error() when it
  // failed or the child is gone.
  bool Receive(int child, std::vector<std::uint8_t>& rgba);
  const std::string& Error() const { return error_; }

 private:
  struct Child {
    pid_t pid = -1;
    int socket = -1;
  };
  void EndChildren();

  std::vector<Child> children_;
  std::size_t frameBytes_;
  std::string error_;
};

}  // namespace nuvhost
