#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "model/ModelImport.h"
#include "model/Scene.h"

namespace nuvhost {

// A model read on a thread of its own, so that the window goes on drawing meanwhile: the thread
// only waits on the import's child process and keeps the scene it hands back for the window's
// thread to take. Cancelling ends that child (by its pid, in the import) and waits for the
// thread; so does dropping the load.
class BackgroundLoad {
 public:
  // Starts reading path within limits; done() is called on the reading thread once it ends,
  // to wake the window.
  BackgroundLoad(std::string path, model::ImportLimits limits, std::function<void()> done);
  ~BackgroundLoad();
  BackgroundLoad(const BackgroundLoad&) = delete;
  BackgroundLoad& operator=(const BackgroundLoad&) = delete;

  const std::string& Path() const { return path_; }
  bool Done() const { return done_.load(std::memory_order_acquire); }
  // Once Done: the scene read, or nothing with the error (one line naming the file).
  std::optional<model::Scene> Take(std::string& error);
  void Cancel();

 private:
  std::string path_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> done_{false};
  std::optional<model::Scene> scene_;
  std::string error_;
  std::thread thread_;
};

}  // namespace nuvhost
