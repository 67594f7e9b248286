// Colour arithmetic that every pass shares: the sRGB transfer both ways and the tone mapper.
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

// Khronos PBR Neutral: colours pass as they are up to the highlights, which are compressed
// towards 1 and, the brighter they were, the more towards white, so that no channel clips and
// a white surface stays white. The small offset takes out the few per cent a dielectric's
// specular adds everywhere, keeping base colours as authored.
vec3 ToneMapNeutral(vec3 c) {
  const float kStart = 0.8 - 0.04;
  const float kDesaturation = 0.15;
  float lowest = min(c.r, min(c.g, c.b));
  c -= lowest < 0.08 ? lowest - 6.25 * lowest * lowest : 0.04;
  float peak = max(c.r, max(c.g, c.b));
  if (peak < kStart) return c;
  const float kRoom = 1.0 - kStart;
  float compressed = 1.0 - kRoom * kRoom / (peak + kRoom - kStart);
  c *= compressed / peak;
  float towardsWhite = 1.0 - 1.0 / (kDesaturation * (peak - compressed) + 1.0);
  return mix(c, vec3(compressed), towardsWhite);
}
