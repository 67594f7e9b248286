// A model's surface in its material (material.glsl): lit by the technical look's headlight
// (lights.glsl), or by the environment (NUV_ENVIRONMENT, environment.glsl), tone mapped and
// encoded once; with NUV_UNLIT in its base colour and emission as they are. Alpha: NUV_MASK
// cuts what is less opaque than the cutoff, NUV_BLEND gives the opacity for blending; else
// opaque. NUV_TRANSMIT lets the share of the light behind that passes through the dielectric
// part show: what the surface reflects (its highlights whole, its diffuse light less what passes)
// goes over what is drawn behind, premultiplied, which keeps that share of it. Approximated: the
// light through is neither refracted nor tinted by the base colour (a blend over the picture can
// only scale it), and it is added in the frame's encoded values, not in linear light. The
// software GL runs both sides of a branch, so each case is a variant of its own.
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
#ifdef NUV_NORMAL_MAP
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
  // The share of what is behind that shows through (the corners' light has it taken out of the
  // diffuse light already).
#if defined(NUV_TRANSMIT) && defined(NUV_CORNER_LIGHT) && defined(NUV_ENVIRONMENT)
  float through = uTransmission * (1.0 - uMetallic);
#elif defined(NUV_TRANSMIT) && !defined(NUV_UNLIT)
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
  vec3 coatNormal = n;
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
  colour = UnderCoat(colour, coatNormal, v, uClearcoat, uClearcoatRoughness);
#endif
#else
  vec3 diffuse, highlight;
  LightOn(n, diffuse, highlight);
  vec3 colour = vColour * base.rgb * (diffuse * (1.0 - through)) + highlight + Emission(vUv);
#ifdef NUV_CLEARCOAT
  colour += uClearcoat * CoatOn(n, uClearcoatRoughness);
#endif
#endif
  shown = SrgbFromLinear(ToneMap(colour));
#endif
#if defined(NUV_BLEND) || defined(NUV_TRANSMIT)
  // Premultiplied, as blended surfaces are drawn.
  fragColour = vec4(shown * alpha, alpha * (1.0 - through));
#else
  fragColour = vec4(shown, alpha);
#endif
}
