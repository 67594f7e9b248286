/*
 * Picks the recording format from an output name or a format word, and answers questions about a
 * format from one table. Of isolates the extension, lower-cases it and looks it up through Named,
 * turning a miss into a usage error. The other lookups report a miss by their return value.
 */
#include "core/RecordFormat.h"

#include <algorithm>
#include <cctype>

#include "core/ErrorWords.h"
#include "core/HostError.h"

namespace nuvhost {

namespace {

// A new Kind needs a row here: without one Named cannot find it, Extension and Describe answer ""
// and HasAlpha answers false.
const struct {
  RecordFormat::Kind kind;
  const char* extension;
  const char* description;
  bool alpha;
} kFormats[] = {
    {RecordFormat::Kind::Gif, "gif", "a GIF", true},
    {RecordFormat::Kind::Png, "png", "PNG frames", true},
    {RecordFormat::Kind::Mp4, "mp4", "an MP4 video", false},
    {RecordFormat::Kind::WebM, "webm", "a WebM video", true},
    {RecordFormat::Kind::WebP, "webp", "an animated WebP", true},
};

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

RecordFormat::Kind RecordFormat::Of(const std::string& path, bool onePng) {
  if (!path.empty() && path.back() == '/') return Kind::Png;
  // Only the last path component is searched for a dot, so "out.d/clip" counts as having no
  // extension and gives a GIF.
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // ".hidden" and "name." have no extension.
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return Kind::Gif;
  const std::string extension = Lower(name.substr(dot + 1));
  if (extension == "png" && onePng) return Kind::Png;
  // This has to come before Named, which knows "png" from the table and would accept a single file
  // for a run of frames.
  if (extension == "png")
    throw HostError::Usage(ErrorWords::Cut(path) +
                           ": PNG frames go into a folder: end the output with '/' (one PNG "
                           "file holds --frames 1 or a --sheet)");
  const std::optional<Kind> kind = Named(extension);
  if (!kind)
    throw HostError::Usage(ErrorWords::Cut(path) + ": record cannot write " +
                           ErrorWords::Quoted("." + name.substr(dot + 1)) +
                           " files (it writes .gif, .mp4, .webm, .webp, or PNG frames into a "
                           "folder given with a final '/')");
  return *kind;
}

// The comparison is exact, so "GIF" finds nothing here; Of accepts it because it lower-cases the
// extension first.
std::optional<RecordFormat::Kind> RecordFormat::Named(const std::string& name) {
  for (const auto& format : kFormats)
    if (name == format.extension) return format.kind;
  return std::nullopt;
}

const char* RecordFormat::Extension(Kind kind) {
  for (const auto& format : kFormats)
    if (format.kind == kind) return format.extension;
  return "";
}

const char* RecordFormat::Describe(Kind kind) {
  for (const auto& format : kFormats)
    if (format.kind == kind) return format.description;
  return "";
}

bool RecordFormat::HasAlpha(Kind kind) {
  for (const auto& format : kFormats)
    if (format.kind == kind) return format.alpha;
  return false;
}

}  // namespace nuvhost
