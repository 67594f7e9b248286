/*
 * Owns a vertex array and its buffer: Upload makes both on first use, fills the buffer and leaves
 * them bound, so Attribute has to come after it and before Unbind.
 */
#include "render/VertexArray.h"

#include "render/GlFunctions.h"

namespace nuvhost::render {

VertexArray::~VertexArray() {
  if (array_ != 0) gl_.DeleteVertexArrays(1, &array_);
  if (buffer_ != 0) gl_.DeleteBuffers(1, &buffer_);
}

void VertexArray::Upload(const void* corners, std::size_t bytes, unsigned usage) {
  // A later upload keeps both names, so attributes already set stay valid while BufferData
  // replaces the whole contents.
  if (array_ == 0) {
    gl_.GenVertexArrays(1, &array_);
    gl_.GenBuffers(1, &buffer_);
  }
  gl_.BindVertexArray(array_);
  gl_.BindBuffer(GL_ARRAY_BUFFER, buffer_);
  gl_.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), bytes > 0 ? corners : nullptr,
                 usage);
}

void VertexArray::Attribute(unsigned index, int components, unsigned type, bool normalised,
                            std::size_t stride, std::size_t offset) const {
  gl_.EnableVertexAttribArray(index);
  // The GL takes the offset into the bound buffer in its pointer argument.
  gl_.VertexAttribPointer(
      index, components, type, normalised ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride),
      reinterpret_cast<const void*>(offset));  // NOLINT(performance-no-int-to-ptr)
}

void VertexArray::Bind() const {
  gl_.BindVertexArray(array_);
}

void VertexArray::Unbind() const {
  gl_.BindVertexArray(0);
  // The array buffer binding is not part of the vertex array's state, so it is cleared separately.
  gl_.BindBuffer(GL_ARRAY_BUFFER, 0);
}

}  // namespace nuvhost::render
