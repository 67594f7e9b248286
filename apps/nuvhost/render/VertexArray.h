#pragma once

#include <cstddef>

namespace nuvhost::render {

struct GlFunctions;

// A vertex array with one buffer of corners, as the look's parts draw theirs (the axis gizmo,
// the contact shadow's square, the ground grid): made at its first upload, its attributes set
// once, and deleted with it in the context it was made in, which has to be current then.
class VertexArray {
 public:
  explicit VertexArray(const GlFunctions& gl) : gl_(gl) {}
  ~VertexArray();
  VertexArray(const VertexArray&) = delete;
  VertexArray& operator=(const VertexArray&) = delete;

  // The corners' bytes into the buffer (usage GL_STATIC_DRAW, GL_STREAM_DRAW...). The array and
  // its buffer are left bound for Attribute, and unbound by Unbind.
  void Upload(const void* corners, std::size_t bytes, unsigned usage);
  // Attribute `index` of the array, read from its buffer: `components` of `type` every `stride`
  // bytes from `offset` (normalised: integers read as 0 to 1, or -1 to 1).
  void Attribute(unsigned index, int components, unsigned type, bool normalised, std::size_t stride,
                 std::size_t offset) const;
  void Bind() const;
  void Unbind() const;
  bool Made() const { return array_ != 0; }

 private:
  const GlFunctions& gl_;
  unsigned array_ = 0;
  unsigned buffer_ = 0;
};

}  // namespace nuvhost::render
