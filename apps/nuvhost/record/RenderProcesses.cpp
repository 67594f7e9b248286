#include "record/RenderProcesses.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <type_traits>

#include "core/HostError.h"

namespace nuvhost {

namespace {

static_assert(std::is_trivially_copyable_v<RenderProcesses::Request>,
              "a request goes to the child as its bytes");

// The fd a child serves on.
constexpr int kChildSocket = 3;

bool SendAll(int fd, const void* data, std::size_t size) {
  const auto* at = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t sent = ::send(fd, at, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

// False at the end of the stream or on an error.
bool ReceiveAll(int fd, void* data, std::size_t size) {
  auto* at = static_cast<std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t got = ::recv(fd, at, size, MSG_WAITALL);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    at += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

// A child's answer to a frame: 0 and the pixels, or the length of an error and its text.
[[noreturn]] void Serve(const model::Scene& scene, int width, int height, int samples,
                        const render::Renderer::Look& look, int rasterisers) {
  // Ctrl+C and the like are for the recording, which stops; this ends when it closes.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(signal, SIG_IGN);
  std::signal(SIGPIPE, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  // The GL reads it when it first starts, which is here.
  if (rasterisers > 0 && std::getenv("LP_NUM_THREADS") == nullptr)
    ::setenv("LP_NUM_THREADS", std::to_string(rasterisers).c_str(), 1);
  render::Renderer renderer(width, height, samples);
  renderer.SetLook(look);
  renderer.SetScene(scene);
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) *
                                 static_cast<std::size_t>(height) * 4);
  // A first frame while the recording starts its session: the GL compiles its shaders then.
  std::string unused;
  renderer.Render(scene.StartCamera(static_cast<float>(width) / static_cast<float>(height)), rgba,
                  unused);
  RenderProcesses::Request request;
  render::Renderer::Look frameLook = look;
  while (ReceiveAll(kChildSocket, &request, sizeof request)) {
    static_cast<render::Renderer::LookValues&>(frameLook) = request.look;
    renderer.SetLook(frameLook);
    renderer.ShowGrid(request.grid);
    renderer.ShowAxes(request.axes);
    std::string error;
    if (!renderer.Ok())
      error = renderer.Error();
    else if (!renderer.Render(request.camera, rgba, error) && error.empty())
      error = "the frame was not drawn";
    const auto length = static_cast<std::uint32_t>(error.size());
    if (!SendAll(kChildSocket, &length, sizeof length) ||
        !SendAll(kChildSocket,
                 error.empty() ? rgba.data() : reinterpret_cast<const std::uint8_t*>(error.data()),
                 error.empty() ? rgba.size() : error.size()))
      break;
  }
  ::_exit(0);
}

}  // namespace

bool RenderProcesses::CanFork() {
  std::error_code ec;
  std::size_t threads = 0;
  for (std::filesystem::directory_iterator it("/proc/self/task", ec), end; !ec && it != end;
       it.increment(ec))
    ++threads;
  return !ec && threads == 1;
}

RenderProcesses::RenderProcesses(const model::Scene& scene, int count, int width, int height,
                                 int samples, const render::Renderer::Look& look, int rasterisers)
    : frameBytes_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
  for (int k = 0; k < count; ++k) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
      const std::string why = std::strerror(errno);
      EndChildren();
      throw HostError::Failure("cannot start the renderers' processes: " + why);
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The child keeps its own socket alone (not the other children's, whose ends would keep
      // them from ever seeing this side close, nor a recording's standard output, whose reader
      // waits for its end) and standard error.
      if (fds[1] != kChildSocket) ::dup2(fds[1], kChildSocket);
      ::close_range(kChildSocket + 1, ~0U, 0);
      const int nothing = ::open("/dev/null", O_RDWR | O_CLOEXEC);
      if (nothing >= 0) {
        ::dup2(nothing, STDIN_FILENO);
        ::dup2(nothing, STDOUT_FILENO);
        ::close(nothing);
      }
      Serve(scene, width, height, samples, look, rasterisers);
    }
    ::close(fds[1]);
    if (pid < 0) {
      const std::string why = std::strerror(errno);
      ::close(fds[0]);
      EndChildren();
      throw HostError::Failure("cannot start the renderers' processes: " + why);
    }
    children_.push_back({pid, fds[0]});
  }
}

RenderProcesses::~RenderProcesses() {
  EndChildren();
}

void RenderProcesses::EndChildren() {
  for (Child& child : children_) {
    ::close(child.socket);
    // Drawing a frame no one waits for any more: ended at once.
    ::kill(child.pid, SIGKILL);
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  children_.clear();
}

bool RenderProcesses::Send(int child, const Request& request) {
  if (SendAll(children_[static_cast<std::size_t>(child)].socket, &request, sizeof request))
    return true;
  error_ = "cannot render the view: a renderer's process is gone";
  return false;
}

bool RenderProcesses::Ready(int child) const {
  pollfd poll{children_[static_cast<std::size_t>(child)].socket, POLLIN, 0};
  return ::poll(&poll, 1, 0) == 1;
}

bool RenderProcesses::Receive(int child, std::vector<std::uint8_t>& rgba) {
  const int socket = children_[static_cast<std::size_t>(child)].socket;
  std::uint32_t length = 0;
  if (!ReceiveAll(socket, &length, sizeof length)) {
    error_ = "cannot render the view: a renderer's process ended before its frame";
    return false;
  }
  if (length > 0) {
    std::string why(length, '\0');
    ReceiveAll(socket, why.data(), why.size());
    error_ = "cannot render the view: " + why;
    return false;
  }
  rgba.resize(frameBytes_);
  if (!ReceiveAll(socket, rgba.data(), rgba.size())) {
    error_ = "cannot render the view: a renderer's process ended within its frame";
    return false;
  }
  return true;
}

}  // namespace nuvhost
