#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nuvhost::model {

// A file read from start to end through a buffer of fixed size with read(), never mapped: the
// memory it takes stays the buffer's whatever the file's size.
class FileChunks {
 public:
  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;

  FileChunks() = default;
  ~FileChunks();
  FileChunks(const FileChunks&) = delete;
  FileChunks& operator=(const FileChunks&) = delete;

  // Opens a regular file; false when it cannot.
  bool Open(const std::string& path);
  // The file's size when it was opened.
  std::uint64_t Size() const { return size_; }

  // The bytes held from the current place on: at least `count` of them (at most kBufferSize),
  // fewer only at the end of the file or after a read error.
  std::string_view Fill(std::size_t count);
  // Moves the current place on by `count` of the bytes Fill gave.
  void Consume(std::size_t count) { begin_ += count; }
  // The next line, without its '\n' (the last one may have none); false at the end of the file,
  // on a read error, or for a line longer than the buffer.
  bool NextLine(std::string_view& line);
  // A read error, or a line longer than the buffer, stopped the reading.
  bool Failed() const { return failed_; }

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  // Where the search for the next line's end goes on from.
  std::size_t searched_ = 0;
  bool ended_ = false, failed_ = false;
};

}  // namespace nuvhost::model
