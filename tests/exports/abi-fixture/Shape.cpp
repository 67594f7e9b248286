// The library that the ABI check's own test compiles in variants (FIXTURE_* macros) against a
// baseline of the plain build: one exported class with its layout, two functions.
struct __attribute__((visibility("default"))) Shape {
  int width;
#ifdef FIXTURE_LAYOUT_CHANGED
  int depth;
#endif
  int Area() const;
};

int Shape::Area() const {
  return width * width;
}

__attribute__((visibility("default"))) int Perimeter(const Shape& shape) {
  return 4 * shape.width;
}

#ifndef FIXTURE_FUNCTION_REMOVED
__attribute__((visibility("default"))) int Diagonal(const Shape& shape) {
  return shape.width;
}
#endif

#ifdef FIXTURE_FUNCTION_ADDED
__attribute__((visibility("default"))) int Volume(const Shape& shape) {
  return shape.width;
}
#endif
