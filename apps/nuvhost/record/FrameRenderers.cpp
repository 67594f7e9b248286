/*
 * Turns a stream of cameras into pictures for a sink, in the order the cameras came. AddFrame
 * either renders on the spot or sends the camera to a child process and queues its delay, and
 * PassOldest collects the pictures in the same rotation. The remainders of sent_ and passed_ by
 * the child count name the next child to send to and to receive from, while delays_ holds one
 * entry per frame in flight. Finish has to be called after the last frame to drain that queue
 * before it completes the sink.
 */
#include "record/FrameRenderers.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "record/RenderProcesses.h"
#include "render/Renderer.h"

namespace nuvhost {

FrameRenderers::Token FrameRenderers::TokenOf(const model::Camera& camera) {
  Token token{};
  std::memcpy(token.data(), &camera, sizeof camera);
  return token;
}

int FrameRenderers::Processors() {
  // The processors this process may run on (a batch job's share), else all the machine's.
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // The call fails, for one, where the kernel's processor mask is larger than cpu_set_t.
  // hardware_concurrency may then answer 0, so callers have to raise their result to at least 1.
  return ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
             ? CPU_COUNT(&allowed)
             : static_cast<int>(std::thread::hardware_concurrency());
}

int FrameRenderers::DefaultThreads() {
  int perRenderer = kProcessorsPerRenderer;
  if (const char* rasterisers = std::getenv("LP_NUM_THREADS")) {
    char* end = nullptr;
    const long count = std::strtol(rasterisers, &end, 10);
    // Text that is not a whole number, or is negative, leaves the default. 0 gives 1 processor per
    // renderer, 1 gives 2, and larger counts stay at 2.
    if (end != rasterisers && *end == '\0' && count >= 0)
      perRenderer = static_cast<int>(std::min<long>(count + 1, kProcessorsPerRenderer));
  }
  // With 12 processors at 2 each this is 6 renderers; 64 would give 32, cut to 16.
  return std::clamp(Processors() / perRenderer, 1, kMaxDefaultThreads);
}

int FrameRenderers::Rasterisers(int renderers) {
  // One processor of each share is left to the drawing thread: 16 processors for 4 renderers give
  // 16 / 4 - 1 = 3.
  return std::max(Processors() / std::max(renderers, 1) - 1, 1);
}

FrameRenderers::FrameRenderers(render::Renderer& renderer, RenderProcesses* processes,
                               encode::FrameSink& sink)
    : renderer_(renderer), processes_(processes), sink_(sink) {}

FrameRenderers::~FrameRenderers() = default;

bool FrameRenderers::CameraOf(std::span<const std::uint8_t> token, model::Camera& camera) {
  if (token.size() != sizeof(model::Camera)) {
    error_ = "cannot render the view: a frame came without its camera";
    return false;
  }
  std::memcpy(&camera, token.data(), sizeof camera);
  return true;
}

bool FrameRenderers::AddFrame(std::span<const std::uint8_t> token, int delayMs) {
  if (!error_.empty()) return false;
  model::Camera camera;
  if (!CameraOf(token, camera)) return false;
  if (processes_ == nullptr) {
    frame_.resize(static_cast<std::size_t>(renderer_.Width()) *
                  static_cast<std::size_t>(renderer_.Height()) * 4);
    std::string why;
    if (!renderer_.Render(camera, frame_, why)) {
      error_ = "cannot render the view: " + why;
      return false;
    }
    if (!sink_.AddFrame(frame_, delayMs)) {
      error_ = sink_.Error();
      return false;
    }
    return true;
  }
  // The frames done go on first; with two at every child, the oldest is waited for.
  const auto count = static_cast<std::size_t>(processes_->Count());
  while (!delays_.empty() &&
         (delays_.size() == 2 * count ||
          processes_->Ready(static_cast<int>(passed_ % static_cast<std::int64_t>(count))))) {
    if (!PassOldest()) return false;
  }
  // Sent as its bytes: its padding too, zero.
  RenderProcesses::Request request;
  std::memset(static_cast<void*>(&request), 0, sizeof request);
  request.look = renderer_.GetLook();
  request.camera = camera;
  request.grid = renderer_.GridShown();
  request.axes = renderer_.AxesShown();
  if (!processes_->Send(static_cast<int>(sent_ % static_cast<std::int64_t>(count)), request)) {
    error_ = processes_->Error();
    return false;
  }
  ++sent_;
  // Queued only once the send succeeded, so that the queue's length stays the number of frames in
  // flight.
  delays_.push_back(delayMs);
  return true;
}

bool FrameRenderers::PassOldest() {
  const auto count = static_cast<std::int64_t>(processes_->Count());
  if (!processes_->Receive(static_cast<int>(passed_ % count), frame_)) {
    error_ = processes_->Error();
    return false;
  }
  ++passed_;
  const int delay = delays_.front();
  delays_.pop_front();
  if (!sink_.AddFrame(frame_, delay)) {
    error_ = sink_.Error();
    return false;
  }
  return true;
}

bool FrameRenderers::Finish() {
  if (!error_.empty()) return false;
  while (!delays_.empty()) {
    if (!PassOldest()) return false;
  }
  if (!sink_.Finish()) {
    error_ = sink_.Error();
    return false;
  }
  return true;
}

std::string FrameRenderers::Error() const {
  return error_.empty() ? sink_.Error() : error_;
}

}  // namespace nuvhost
