/*
 * Reads a file forward through one buffer in which begin_ to end_ marks the bytes not yet
 * consumed. Open must succeed first; then Fill tops up the buffer and NextLine cuts lines from it,
 * calling Fill when no line end is held. Both hand out views into the buffer, which a later refill
 * may overwrite.
 */
#include "model/FileChunks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nuvhost::model {

FileChunks::~FileChunks() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileChunks::Open(const std::string& path) {
  // Without blocking: a FIFO put in the file's place is refused below, not waited on.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat info;
  // Checks the opened descriptor, not the path, so the file tested is the one read.
  if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  size_ = static_cast<std::uint64_t>(info.st_size);
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  // Left uninitialised, as make_unique_for_overwrite would (which the web's C++ library lacks).
  buffer_.reset(new char[kBufferSize]);
  return true;
}

std::string_view FileChunks::Fill(std::size_t count) {
  if (count > kBufferSize) count = kBufferSize;
  if (end_ - begin_ < count && !ended_ && !failed_ && buffer_) {
    // Moving the unread bytes to the front makes room for the read; searched_ shifts with them.
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    searched_ = searched_ > begin_ ? searched_ - begin_ : 0;
    end_ -= begin_;
    begin_ = 0;
    while (end_ < count && !ended_) {
      const ssize_t got = ::read(fd_, buffer_.get() + end_, kBufferSize - end_);
      if (got < 0) {
        if (errno == EINTR) continue;
        failed_ = true;
        break;
      }
      if (got == 0) ended_ = true;
      end_ += static_cast<std::size_t>(got);
    }
  }
  return std::string_view(buffer_.get() + begin_, end_ - begin_);
}

bool FileChunks::NextLine(std::string_view& line) {
  // Consume moves begin_ alone, so the search mark may lag behind it.
  if (searched_ < begin_) searched_ = begin_;
  for (;;) {
    const char* base = buffer_ ? buffer_.get() : nullptr;
    if (searched_ < end_) {
      const void* found = std::memchr(base + searched_, '\n', end_ - searched_);
      if (found != nullptr) {
        const std::size_t at = static_cast<const char*>(found) - base;
        line = std::string_view(base + begin_, at - begin_);
        begin_ = searched_ = at + 1;
        return true;
      }
      searched_ = end_;
    }
    if (failed_) return false;
    if (ended_) {
      if (begin_ == end_) return false;
      line = std::string_view(base + begin_, end_ - begin_);
      begin_ = searched_ = end_;
      return true;
    }
    // Without this stop, Fill would cap the request below at the full buffer, read nothing, and
    // the loop would never end.
    if (end_ - begin_ == kBufferSize) {
      failed_ = true;
      return false;
    }
    Fill(end_ - begin_ + 1);
  }
}

}  // namespace nuvhost::model
