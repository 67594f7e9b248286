// A surface's material in the metallic-roughness model (model::Material), as the fragment
// stage reads it. Each map is a variant of its own (NUV_BASE_MAP, NUV_METAL_ROUGH_MAP,
// NUV_NORMAL_MAP, NUV_OCCLUSION_MAP, NUV_EMISSIVE_MAP), and so is a clear lacquer over the base
// (NUV_CLEARCOAT) and
// transmission (NUV_TRANSMIT), as a software GL runs both sides of a branch; each map moves the corner's coordinates by its own transform (the rows of a 3x3 matrix
// whose last row is not used).
uniform float uOpacity;
uniform float uAlphaCutoff;
uniform float uMetallic;
uniform float uRoughness;
uniform vec3 uEmissive;  // linear
uniform float uNormalScale;
uniform float uOcclusionStrength;
#ifdef NUV_TRANSMIT
uniform float uTransmission;  // of the dielectric part
#endif
#ifdef NUV_CLEARCOAT
uniform float uClearcoat;  // a lacquer's strength, over the base
uniform float uClearcoatRoughness;
#endif

#ifdef NUV_BASE_MAP
uniform sampler2D uBaseColourMap;  // sRGB, sampled as linear
#endif
#ifdef NUV_METAL_ROUGH_MAP
uniform sampler2D uMetalRoughMap;
uniform mat3 uMetalRoughTransform;
#endif
#ifdef NUV_NORMAL_MAP
uniform sampler2D uNormalMap;
uniform mat3 uNormalTransform;
#endif
#ifdef NUV_OCCLUSION_MAP
uniform sampler2D uOcclusionMap;
uniform mat3 uOcclusionTransform;
#endif
#ifdef NUV_EMISSIVE_MAP
uniform sampler2D uEmissiveMap;  // sRGB, sampled as linear
uniform mat3 uEmissiveTransform;
#endif

vec2 Moved(mat3 transform, vec2 uv) {
  return (transform * vec3(uv, 1.0)).xy;
}

// The base colour's texel (linear) with the material's opacity in alpha.
vec4 BaseTexel(vec2 uv) {
#ifdef NUV_BASE_MAP
  vec4 texel = texture(uBaseColourMap, uv);
  return vec4(texel.rgb, texel.a * uOpacity);
#else
  return vec4(1.0, 1.0, 1.0, uOpacity);
#endif
}

vec3 Emission(vec2 uv) {
#ifdef NUV_EMISSIVE_MAP
  return uEmissive * texture(uEmissiveMap, Moved(uEmissiveTransform, uv)).rgb;
#else
  return uEmissive;
#endif
}

// Metalness in x, roughness in y.
vec2 MetalRough(vec2 uv) {
#ifdef NUV_METAL_ROUGH_MAP
  vec4 texel = texture(uMetalRoughMap, Moved(uMetalRoughTransform, uv));
  return vec2(uMetallic * texel.b, uRoughness * texel.g);
#else
  return vec2(uMetallic, uRoughness);
#endif
}

float Occlusion(vec2 uv) {
#ifdef NUV_OCCLUSION_MAP
  float occluded = texture(uOcclusionMap, Moved(uOcclusionTransform, uv)).r;
  return 1.0 + uOcclusionStrength * (occluded - 1.0);
#else
  return 1.0;
#endif
}

// The normal map's normal about n (unit, eye space) at the eye-space position p: the tangent
// frame comes from the screen-space derivatives of the position and of the coordinates, as no
// corner carries a tangent.
vec3 MappedNormal(vec3 n, vec3 p, vec2 uv) {
#ifdef NUV_NORMAL_MAP
  vec2 at = Moved(uNormalTransform, uv);
  vec3 texel = texture(uNormalMap, at).rgb * 2.0 - 1.0;
  texel.xy *= uNormalScale;
  vec3 dpx = dFdx(p), dpy = dFdy(p);
  vec2 duvx = dFdx(at), duvy = dFdy(at);
  vec3 dpyPerp = cross(dpy, n), dpxPerp = cross(n, dpx);
  vec3 t = dpyPerp * duvx.x + dpxPerp * duvy.x;
  vec3 b = dpyPerp * duvx.y + dpxPerp * duvy.y;
  float longest = max(dot(t, t), dot(b, b));
  if (longest <= 0.0) return n;
  float scale = inversesqrt(longest);
  vec3 mapped = t * (texel.x * scale) + b * (texel.y * scale) + n * texel.z;
  float length2 = dot(mapped, mapped);
  return length2 > 0.0 ? mapped * inversesqrt(length2) : n;
#else
  return n;
#endif
}
