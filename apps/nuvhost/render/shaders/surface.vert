// A model's corner: placed by the camera, its colour taken to linear light. With
// NUV_CORNER_LIGHT lit here, once a corner (by the technical look's headlight, or with
// NUV_ENVIRONMENT by the environment: a dense model's corners are finer than its pixels), which
// leaves a software GL, whose pixels are what cost, next to nothing to do per pixel: a corner
// whose surface samples no texture (NUV_TEXTURED) leaves finished, tone mapped and encoded.
// Without it, lit per pixel (lights.glsl, or environment.glsl with NUV_ENVIRONMENT, whose
// diffuse light, smooth as it is, still comes from the corners unless a normal map bends it).
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;  // sRGB
#ifdef NUV_TEXTURED
layout(location = 3) in vec2 aUv;
#endif
#ifdef NUV_TANGENTS
layout(location = 4) in vec4 aTangent;  // xyz, and the bitangent's side in w
#endif

uniform mat4 uView;  // world to eye
uniform mat4 uProjection;
#ifdef NUV_CORNER_LIGHT
uniform vec3 uEmissive;  // the material's, linear
#endif
#ifdef NUV_ENVIRONMENT
uniform float uMetallic;
uniform float uRoughness;
#endif
#if defined(NUV_CORNER_LIGHT) && defined(NUV_CLEARCOAT)
uniform float uClearcoat;  // a lacquer's strength, over the base
uniform float uClearcoatRoughness;
#endif

#if defined(NUV_CORNER_LIGHT) && defined(NUV_TEXTURED)
out vec3 vDiffuse;    // linear, the base colour lit
out vec3 vHighlight;  // linear
#elif defined(NUV_CORNER_LIGHT)
out vec3 vColour;  // sRGB, finished
#else
out vec3 vEyeNormal;
out vec3 vColour;  // linear
#if defined(NUV_ENVIRONMENT) && !defined(NUV_NORMAL_MAP)
out vec3 vDiffuse;  // the environment's diffuse light on the corner's side towards the eye
#ifndef NUV_METAL_ROUGH_MAP
out vec2 vScaleBias;  // the BRDF's, smooth enough to take from the corners
#endif
#endif
#endif
#ifdef NUV_EYE_POSITION
out vec3 vEyePosition;
#endif
#ifdef NUV_TANGENTS
out vec4 vEyeTangent;
#endif
#if defined(NUV_BLEND) || defined(NUV_MASK)
out float vAlpha;  // the corner's opacity, times the material's
#endif
#ifdef NUV_TEXTURED
out vec2 vUv;
#endif

void main() {
  vec4 eye = uView * vec4(aPosition, 1.0);
  // The view only turns and moves: its rotation turns normals too.
  vec3 normal = mat3(uView) * aNormal;
  vec3 colour = LinearFromSrgb(aColour.rgb);
#ifdef NUV_CORNER_LIGHT
  // Lit on the side that faces the eye, which is the side seen of all but the triangles at an
  // outline; a corner without a normal faces the eye.
  float normalLength = length(normal);
  vec3 n = normalLength > 0.0 ? normal / normalLength : vec3(0.0, 0.0, 1.0);
  if (dot(n, eye.xyz) > 0.0) n = -n;
  vec3 diffuse, highlight;
#ifdef NUV_ENVIRONMENT
  // The base colour as the texel's factor: a texture's colour is left out of the reflectance of
  // a metal lit at the corners.
  vec3 v = normalize(-eye.xyz);
  diffuse = (1.0 - uMetallic) * EnvironmentDiffuse(n);
  highlight = EnvironmentSpecular(n, v, Reflectance(colour, uMetallic), uRoughness,
                                  ScaleBias(n, v, uRoughness));
#ifdef NUV_CLEARCOAT
  // The lacquer takes its share of both: the base's colour is multiplied into diffuse later.
  float coatNv = clamp(dot(n, v), 0.0, 1.0);
  float coatKept = 1.0 - uClearcoat * (0.04 + 0.96 * pow(1.0 - coatNv, 5.0));
  diffuse *= coatKept;
  highlight = UnderCoat(highlight, n, v, uClearcoat, uClearcoatRoughness);
#endif
#else
  LightOn(n, diffuse, highlight);
#ifdef NUV_CLEARCOAT
  highlight += uClearcoat * CoatOn(n, uClearcoatRoughness);
#endif
#endif
#ifdef NUV_TEXTURED
  vDiffuse = colour * diffuse;
  vHighlight = highlight;
#else
  vColour = SrgbFromLinear(ToneMap(colour * diffuse + highlight + uEmissive));
#endif
#else
  vEyeNormal = normal;
  vColour = colour;
#if defined(NUV_ENVIRONMENT) && !defined(NUV_NORMAL_MAP)
  float normalLength = length(normal);
  vec3 n = normalLength > 0.0 ? normal / normalLength : vec3(0.0, 0.0, 1.0);
  if (dot(n, eye.xyz) > 0.0) n = -n;
  vDiffuse = EnvironmentDiffuse(n);
#ifndef NUV_METAL_ROUGH_MAP
  vScaleBias = ScaleBias(n, normalize(-eye.xyz), uRoughness);
#endif
#endif
#endif
#ifdef NUV_EYE_POSITION
  vEyePosition = eye.xyz;
#endif
#ifdef NUV_TANGENTS
  vEyeTangent = vec4(mat3(uView) * aTangent.xyz, aTangent.w);
#endif
#if defined(NUV_BLEND) || defined(NUV_MASK)
  vAlpha = aColour.a;
#endif
#ifdef NUV_TEXTURED
  vUv = aUv;
#endif
  gl_Position = uProjection * eye;
}
