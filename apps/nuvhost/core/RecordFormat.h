#pragma once

#include <optional>
#include <string>

namespace nuvhost {

// What `record` writes, chosen by the output's name: a folder (a name ending in '/') takes
// numbered PNG frames; a file takes the format of its extension, in any case (.gif, .GIF); a
// name without an extension - standard output ("-"), a FIFO, a device - takes a GIF.
class RecordFormat {
 public:
  enum class Kind { Gif, Png, Mp4, WebM, WebP };

  // The format of `path`; throws a usage HostError naming the path for an extension that
  // record cannot write, or a single .png file unless onePng (a still or a sheet of frames,
  // which is then Png too).
  static Kind Of(const std::string& path, bool onePng = false);
  // The format named by --format (gif, mp4, webm, webp, png); nullopt for another word.
  static std::optional<Kind> Named(const std::string& name);
  // "gif", "mp4", ... as --format and file names spell it.
  static const char* Extension(Kind kind);
  // What messages call it: "a GIF", "an MP4 video", ...
  static const char* Describe(Kind kind);
  // Whether the format can keep an alpha channel (a transparent background).
  static bool HasAlpha(Kind kind);
};

}  // namespace nuvhost
