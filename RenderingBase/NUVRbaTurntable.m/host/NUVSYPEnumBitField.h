#pragma once

// A set of the values of the enumeration E whose values are single bits.
//
// Header-only: nothing to provide.
template <class E>
class NUVSYPEnumBitField {
 public:
  NUVSYPEnumBitField() = default;
  explicit NUVSYPEnumBitField(unsigned int bits) : bits_(bits) {}
  NUVSYPEnumBitField(E value) : bits_(static_cast<unsigned int>(value)) {}  // NOLINT

  NUVSYPEnumBitField& Add(E value) {
    bits_ |= static_cast<unsigned int>(value);
    return *this;
  }
  NUVSYPEnumBitField& Remove(E value) {
    bits_ &= ~static_cast<unsigned int>(value);
    return *this;
  }
  bool Contains(E value) const {
    const unsigned int bit = static_cast<unsigned int>(value);
    return bit != 0 && (bits_ & bit) == bit;
  }
  bool IsEmpty() const { return bits_ == 0; }
  unsigned int GetValue() const { return bits_; }

  NUVSYPEnumBitField operator|(NUVSYPEnumBitField other) const {
    return NUVSYPEnumBitField(bits_ | other.bits_);
  }
  bool operator==(const NUVSYPEnumBitField& other) const { return bits_ == other.bits_; }

 private:
  unsigned int bits_ = 0;
};
