// A surface's material in the metallic-roughness model (model::Material), as the fragment
// stage reads it. Each map is a variant of its own (NUV_BASE_MAP, NUV_METAL_ROUGH_MAP,
// NUV_NORMAL_MAP, NUV_OCCLUSION_MAP, NUV_EMISSIVE_MAP, the lacquer's NUV_CLEARCOAT_MAP,
// NUV_CLEARCOAT_ROUGH_MAP and NUV_CLEARCOAT_NORMAL_MAP, the volume's NUV_THICKNESS_MAP), and so
// is a clear lacquer over the base (NUV_CLEARCOAT) and transmission (NUV_TRANSMIT), as a software
// GL runs both sides of a branch; each map moves the corner's coordinates by its own transform
// (the rows of a 3x3 matrix whose last row is not used). NUV_TANGENTS: the corners carry tangents
// for the normal maps.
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
#ifdef NUV_CLEARCOAT_MAP
uniform sampler2D uClearcoatMap;
uniform mat3 uClearcoatTransform;
#endif
#ifdef NUV_CLEARCOAT_ROUGH_MAP
uniform sampler2D uClearcoatRoughMap;
uniform mat3 uClearcoatRoughTransform;
#endif
#ifdef NUV_CLEARCOAT_NORMAL_MAP
uniform sampler2D uClearcoatNormalMap;
uniform mat3 uClearcoatNormalTransform;
uniform float uClearcoatNormalScale;
#endif
#ifdef NUV_THICKNESS_MAP
uniform sampler2D uThicknessMap;
uniform mat3 uThicknessTransform;
#endif
#ifdef NUV_TANGENTS
in vec4 vEyeTangent;  // the tangent (xyz) and the bitangent's side (w)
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

#if defined(NUV_NORMAL_MAP) || defined(NUV_CLEARCOAT_NORMAL_MAP)
// A normal map's normal about n (unit, eye space, turned to the eye on a face seen from behind)
// at the eye-space position p. The tangent frame is the corner's tangent where the mesh has one
// (NUV_TANGENTS, and a tangent that is not zero); else it comes from the screen-space
// derivatives of the position and of the coordinates.
vec3 MappedNormalBy(sampler2D map, mat3 transform, float scale, vec3 n, vec3 p, vec2 uv) {
  vec2 at = Moved(transform, uv);
  vec3 texel = texture(map, at).rgb * 2.0 - 1.0;
  texel.xy *= scale;
  vec3 dpx = dFdx(p), dpy = dFdy(p);
  vec2 duvx = dFdx(at), duvy = dFdy(at);
  vec3 dpyPerp = cross(dpy, n), dpxPerp = cross(n, dpx);
  vec3 t = dpyPerp * duvx.x + dpxPerp * duvy.x;
  vec3 b = dpyPerp * duvx.y + dpxPerp * duvy.y;
  float longest = max(dot(t, t), dot(b, b));
  float frame = longest > 0.0 ? inversesqrt(longest) : 0.0;
  t *= frame;
  b *= frame;
#ifdef NUV_TANGENTS
  vec3 given = vEyeTangent.xyz - n * dot(n, vEyeTangent.xyz);
  float givenLength = dot(given, given);
  if (givenLength > 1e-8) {
    // The bitangent from the side's normal; on a face seen from behind the tangent turns too.
    t = given * inversesqrt(givenLength);
    b = cross(n, t) * (vEyeTangent.w < 0.0 ? -1.0 : 1.0);
    if (!gl_FrontFacing) t = -t;
  }
#endif
  vec3 mapped = t * texel.x + b * texel.y + n * texel.z;
  float length2 = dot(mapped, mapped);
  return length2 > 0.0 ? mapped * inversesqrt(length2) : n;
}
#endif

// The base's normal about n at p (MappedNormalBy).
vec3 MappedNormal(vec3 n, vec3 p, vec2 uv) {
#ifdef NUV_NORMAL_MAP
  return MappedNormalBy(uNormalMap, uNormalTransform, uNormalScale, n, p, uv);
#else
  return n;
#endif
}

#ifdef NUV_CLEARCOAT
// The lacquer's strength in x and roughness in y, each its factor times its map's.
vec2 Coat(vec2 uv) {
  vec2 coat = vec2(uClearcoat, uClearcoatRoughness);
#ifdef NUV_CLEARCOAT_MAP
  coat.x *= texture(uClearcoatMap, Moved(uClearcoatTransform, uv)).r;
#endif
#ifdef NUV_CLEARCOAT_ROUGH_MAP
  coat.y *= texture(uClearcoatRoughMap, Moved(uClearcoatRoughTransform, uv)).g;
#endif
  return coat;
}

// The lacquer's own normal about the surface's n (its own map's, not the base's).
vec3 CoatNormal(vec3 n, vec3 p, vec2 uv) {
#ifdef NUV_CLEARCOAT_NORMAL_MAP
  return MappedNormalBy(uClearcoatNormalMap, uClearcoatNormalTransform, uClearcoatNormalScale, n,
                        p, uv);
#else
  return n;
#endif
}
#endif
