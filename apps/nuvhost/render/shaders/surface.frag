// A model's surface in its material (material.glsl): lit by the technical look's headlight
// (lights.glsl), or by the environment (NUV_ENVIRONMENT, environment.glsl), tone mapped and
// encoded once; with NUV_UNLIT in its base colour and emission as they are. Alpha: NUV_MASK
// cuts what is less opaque than the cutoff, NUV_BLEND gives the opacity for blending; else
// opaque. NUV_TRANSMIT (lit per pixel only) lets the share of the light behind that passes
// through the dielectric part show: the picture of the opaque surfaces drawn before it, taken
// where the eye's ray leaves the solid (refracted through its thickness; a thin wall does not
// bend it), blurred by the roughness (a coarser level of the picture's mipmaps), tinted by the
// base colour and by what the solid absorbs on the way, under what the surface reflects (its
// highlights whole, its diffuse light less what passes). Approximated: the picture behind is
// the frame's, tone mapped, and is added to the surface's tone-mapped light rather than in the
// scene's linear light; transmissive surfaces do not see each other; the ray leaves at once
// through a back wall of the solid's thickness, with no second refraction, and the blur is the
// mipmaps' box filter rather than the GGX lobe. The software GL runs both sides of a branch, so
// each case is a variant of its own.
#if defined(NUV_CORNER_LIGHT) && defined(NUV_TEXTURED)
in vec3 vDiffuse;
in vec3 vHighlight;
#elif defined(NUV_CORNER_LIGHT)
in vec3 vColour;  // sRGB, finished
#else
in vec3 vEyeNormal;
in vec3 vColour;
#if defined(NUV_ENVIRONMENT) && !defined(NUV_NORMAL_MAP)
in vec3 vDiffuse;
#ifndef NUV_METAL_ROUGH_MAP
in vec2 vScaleBias;
#endif
#endif
#endif
#ifdef NUV_EYE_POSITION
in vec3 vEyePosition;
#endif
#if defined(NUV_BLEND) || defined(NUV_MASK)
in float vAlpha;
#endif
#ifdef NUV_ENVIRONMENT
// The eye's ray through a pixel from the pixel's place: x and y of the ray at depth -1 are
// gl_FragCoord.xy * uViewRay.xy + uViewRay.zw (which spares the corners a varying).
uniform vec4 uViewRay;
#endif
#ifdef NUV_TEXTURED
in vec2 vUv;
#else
const vec2 vUv = vec2(0.0);
#endif
#if defined(NUV_TRANSMIT) && !defined(NUV_UNLIT)
// The opaque surfaces' picture as the frame held it before this surface (premultiplied,
// sRGB-encoded, mipmapped), the level of roughness 1, and the eye's projection onto it.
uniform sampler2D uBehind;
uniform float uBehindLevels;
uniform mat4 uProjection;
uniform float uThickness;  // eye space (the view only turns and moves)
uniform float uIor;
uniform vec3 uAbsorbed;  // what the solid lets through of white light over its thickness

// The light behind that reaches the eye through a surface facing n (unit) at p seen from v, its
// share `through` of the straight picture (premultiplied, in the tone-mapped linear light of the
// frame), and the picture's coverage there in alpha.
vec4 Transmitted(vec3 n, vec3 v, vec3 p, float roughness, vec3 tint, float through) {
#ifdef NUV_THICKNESS_MAP
  float thickness = uThickness * texture(uThicknessMap, Moved(uThicknessTransform, vUv)).g;
#else
  float thickness = uThickness;
#endif
  vec3 exit = p + normalize(refract(-v, n, 1.0 / uIor)) * thickness;
  vec4 clip = uProjection * vec4(exit, 1.0);
  vec2 at = clip.xy / max(clip.w, 1e-6) * 0.5 + 0.5;
  // The denser the solid, the more its roughness spreads what passes.
  float level = uBehindLevels * roughness * clamp(uIor * 2.0 - 2.0, 0.0, 1.0);
  vec4 behind = textureLod(uBehind, at, level);
  vec3 straight = behind.a > 0.0 ? LinearFromSrgb(behind.rgb / behind.a) : vec3(0.0);
  return vec4(through * tint * uAbsorbed * straight * behind.a, behind.a);
}
#endif

layout(location = 0) out vec4 fragColour;

void main() {
  vec4 base = BaseTexel(vUv);
#if defined(NUV_BLEND) || defined(NUV_MASK)
  base.a *= vAlpha;
#endif
#if defined(NUV_MASK)
  if (base.a < uAlphaCutoff) discard;
  float alpha = 1.0;
#elif defined(NUV_BLEND)
  float alpha = base.a;
#else
  float alpha = 1.0;
#endif
  // The share of what is behind that shows through.
#if defined(NUV_TRANSMIT) && !defined(NUV_UNLIT)
  float through = uTransmission;
#else
  float through = 0.0;
#endif
  vec3 shown;
#if defined(NUV_CORNER_LIGHT) && defined(NUV_TEXTURED)
  shown = SrgbFromLinear(ToneMap(vDiffuse * base.rgb + vHighlight + Emission(vUv)));
#elif defined(NUV_CORNER_LIGHT)
  shown = vColour;
#elif defined(NUV_UNLIT)
  // As authored: neither exposed nor tone mapped.
  shown = SrgbFromLinear(vColour * base.rgb + Emission(vUv));
#else
  // A corner without a normal faces the eye; a face seen from behind is lit on that side.
  float normalLength = length(vEyeNormal);
  vec3 n = normalLength > 0.0 ? vEyeNormal / normalLength : vec3(0.0, 0.0, 1.0);
  if (!gl_FrontFacing && normalLength > 0.0) n = -n;
#ifdef NUV_ENVIRONMENT
  vec3 v = normalize(vec3(-(gl_FragCoord.xy * uViewRay.xy + uViewRay.zw), 1.0));
  vec2 metalRough = MetalRough(vUv);
#ifdef NUV_TRANSMIT
  through *= 1.0 - metalRough.x;
#endif
  vec3 albedo = vColour * base.rgb;
#ifdef NUV_CLEARCOAT
  vec2 coat = Coat(vUv);
#ifdef NUV_EYE_POSITION
  vec3 coatNormal = CoatNormal(n, vEyePosition, vUv);
#else
  vec3 coatNormal = n;
#endif
#endif
#ifdef NUV_NORMAL_MAP
  n = MappedNormal(n, vEyePosition, vUv);
  vec3 diffuseLight = EnvironmentDiffuse(n);
#else
  vec3 diffuseLight = vDiffuse;
#endif
#if defined(NUV_NORMAL_MAP) || defined(NUV_METAL_ROUGH_MAP)
  vec2 scaleBias = ScaleBias(n, v, metalRough.y);
#else
  vec2 scaleBias = vScaleBias;
#endif
  vec3 colour = (albedo * ((1.0 - metalRough.x) * (1.0 - through)) * diffuseLight +
                 EnvironmentSpecular(n, v, Reflectance(albedo, metalRough.x), metalRough.y,
                                     scaleBias)) *
                    Occlusion(vUv) +
                Emission(vUv);
#ifdef NUV_CLEARCOAT
  colour = UnderCoat(colour, coatNormal, v, coat.x, coat.y);
#endif
#ifdef NUV_TRANSMIT
  vec4 passed = Transmitted(n, v, vEyePosition, metalRough.y, albedo, through);
#endif
#else
  vec3 albedo = vColour * base.rgb;
  vec3 diffuse, highlight;
  LightOn(n, diffuse, highlight);
  vec3 colour = albedo * (diffuse * (1.0 - through)) + highlight + Emission(vUv);
#ifdef NUV_CLEARCOAT
  vec2 coat = Coat(vUv);
  colour += coat.x * CoatOn(n, coat.y);
#endif
#ifdef NUV_TRANSMIT
  vec4 passed =
      Transmitted(n, normalize(-vEyePosition), vEyePosition, uRoughness, albedo, through);
#endif
#endif
#ifdef NUV_TRANSMIT
  // Over the picture behind, which it replaces: covered where that is, and where the surface
  // reflects.
  float cover = 1.0 - through + through * passed.a;
  vec3 total = ToneMap(colour) + passed.rgb;
  shown = SrgbFromLinear(cover > 0.0 ? total / cover : vec3(0.0));
  alpha *= cover;
#else
  shown = SrgbFromLinear(ToneMap(colour));
#endif
#endif
#if defined(NUV_BLEND) || defined(NUV_TRANSMIT)
  // Premultiplied, as blended surfaces are drawn.
  fragColour = vec4(shown * alpha, alpha);
#else
  fragColour = vec4(shown, alpha);
#endif
}
