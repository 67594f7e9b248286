#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace nuvhost::encode {

// Where the bytes of one output go. A regular file (or a name that is free) is written to a
// temporary file of a unique name beside it, made afresh so that nothing planted under that name
// is followed, and takes the destination's place only at Commit, whole: a run that fails or is
// abandoned leaves the earlier file as it was, and runs writing the same destination at the same
// time each put one complete file in place. Anything else the path names - a character device,
// a FIFO, a socket, or "-" for standard output - is written to directly, as a stream, and never
// replaced. A symlink is followed to the file it names, which is the one replaced: the link
// stays a link. A regular file this process may not write (0444, another's) is not replaced,
// as a shell's redirection would not write it, though its folder allows the rename; root may.
// Errors name the path as given; after the first one every call fails.
class OutputFile {
 public:
  // What a path names.
  enum class Kind {
    Missing,  // nothing yet: a new regular file
    Regular,
    Stream,  // a character device, a FIFO, a socket, or standard output
    Folder,
    BlockDevice,  // not written: a recording is never a disk's content
    Unknown,      // the path cannot be looked at (error says why)
  };
  enum class Links { Follow, Replace };
  struct Target {
    Kind kind = Kind::Unknown;
    std::string path;  // the file the symlinks lead to (Follow), or the path itself (Replace)
    int error = 0;     // errno, for Unknown
  };
  // "-" is standard output. Replace: a symlink is taken as a regular file to replace.
  static Target Resolve(const std::string& path, Links links = Links::Follow);
  // "a FIFO", "a character device", ... for messages.
  static std::string Describe(Kind kind, const std::string& path);

  enum class Mode {
    // A whole output: symlinks are followed, and a path that names neither a regular file nor
    // a folder is written to as a stream.
    Output,
    // One file among others of an output (a frame in a folder): a symlink under its name is
    // replaced, not followed, and anything else but a regular file under it is an error.
    Member,
  };

  OutputFile() = default;
  // Without Commit, the temporary file is removed.
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Starts writing `path`.
  bool Open(const std::string& path, Mode mode = Mode::Output);
  bool Write(const void* data, std::size_t size);
  // Moves where the next Write goes (lseek's whence), for formats that fill in their header
  // once the rest is written; the new offset, or -1 for a stream, which cannot go back.
  off_t Seek(off_t offset, int whence);
  // Writes what is buffered; for a regular file, also syncs it to the disk, gives it the mode
  // of the file it replaces (a new one: 0666 less the umask) and puts it in place.
  bool Commit();
  // Removes the temporary file (a stream keeps what it was sent).
  void Discard();

  bool Ok() const { return error_.empty(); }
  const std::string& Error() const { return error_; }
  // Why the last write failed ("No space left on device"), for a caller's own message.
  const std::string& Reason() const { return reason_; }
  bool Streaming() const { return streaming_; }
  // The temporary file while one is open; empty for a stream.
  const std::string& TemporaryPath() const { return temporary_; }
  const std::string& Path() const { return path_; }

 private:
  bool Fail(const std::string& what, int error);
  bool OpenStream(const Target& target);
  bool WriteAll(const unsigned char* data, std::size_t size);
  bool Flush();

  std::string path_;
  std::string destination_;  // the file the symlinks of path_ lead to
  std::string temporary_;
  int fd_ = -1;
  bool ownsFd_ = false;
  bool streaming_ = false;
  bool member_ = false;
  std::vector<unsigned char> buffer_;
  std::string error_;
  std::string reason_;
};

}  // namespace nuvhost::encode
