// Tone mapping, after the exposure: the last step in linear light before the one encoding to
// sRGB. Khronos PBR Neutral by default; NUV_TONE_ACES, the filmic alternative; NUV_TONE_NONE,
// clipped as it is.
uniform float uExposure;  // 2^EV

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

// ACES's reference rendering and output transforms as Stephen Hill fitted them (through the
// transform's own colour space), brightened by 1 / 0.6 so that a mid grey lands about where
// the neutral mapper puts it.
vec3 ToneMapAces(vec3 c) {
  const mat3 kToAces = mat3(0.59719, 0.07600, 0.02840, 0.35458, 0.90834, 0.13383, 0.04823,
                            0.01566, 0.83777);
  const mat3 kFromAces = mat3(1.60475, -0.10208, -0.00327, -0.53108, 1.10813, -0.07276,
                              -0.07367, -0.00605, 1.07602);
  c = kToAces * (c / 0.6);
  c = (c * (c + 0.0245786) - 0.000090537) / (c * (0.983729 * c + 0.4329510) + 0.238081);
  return clamp(kFromAces * c, 0.0, 1.0);
}

vec3 ToneMap(vec3 c) {
  c *= uExposure;
#if defined(NUV_TONE_NONE)
  return c;
#elif defined(NUV_TONE_ACES)
  return ToneMapAces(c);
#else
  return ToneMapNeutral(c);
#endif
}
