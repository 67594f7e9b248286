// Colour arithmetic that every pass shares: the sRGB transfer both ways.
// Colours are lit and blended in linear light; only what is written out is encoded.

vec3 LinearFromSrgb(vec3 c) {
  return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
}

// The curve's power part as a sum of its argument's square, fourth and eighth roots (square roots
// are cheap where pow is not, on a software GL above all), fitted to within 0.02 of a code of
// 8 bits: every code comes back as itself.
vec3 SrgbFromLinear(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  vec3 root2 = sqrt(c), root4 = sqrt(root2), root8 = sqrt(root4);
  vec3 curve = 0.6445429 * root2 + 0.7099706 * root4 - 0.3360634 * root8 - 0.0184813 * c;
  return mix(c * 12.92, curve, step(0.0031308, c));
}
