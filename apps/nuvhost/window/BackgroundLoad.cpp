/*
 * Loads a scene on its own thread, started by the constructor. The worker fills scene_ or error_,
 * and Take joins it before reading either.
 */
#include "window/BackgroundLoad.h"

#include <exception>
#include <utility>

#include "core/HostError.h"
#include "player/ViewScene.h"

namespace nuvhost {

BackgroundLoad::BackgroundLoad(std::string path, model::ImportLimits limits,
                               std::function<void()> done)
    : path_(std::move(path)) {
  // Replaces any cancelled callback the caller put in limits.
  limits.cancelled = [this] { return cancelled_.load(std::memory_order_relaxed); };
  // The window shows how long it takes: no progress line on the terminal besides.
  if (!limits.onProgress) limits.onProgress = [](const model::ImportProgress&) {};
  thread_ = std::thread([this, limits = std::move(limits), done = std::move(done)] {
    try {
      scene_ = ViewScene::Load(path_, limits);
    } catch (const HostError& error) {
      error_ = error.what();
    } catch (const std::exception& error) {
      error_ = path_ + ": " + error.what();
    }
    // Release order publishes scene_ and error_ to a thread that sees the flag with an acquire
    // load. The callback runs on the worker, so it must not call Take or Cancel, which join it.
    done_.store(true, std::memory_order_release);
    if (done) done();
  });
}

BackgroundLoad::~BackgroundLoad() {
  Cancel();
}

void BackgroundLoad::Cancel() {
  cancelled_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
}

std::optional<model::Scene> BackgroundLoad::Take(std::string& error) {
  if (thread_.joinable()) thread_.join();
  error = error_;
  return std::move(scene_);
}

}  // namespace nuvhost
