// A model's surface in the technical look (lights.glsl), tone mapped and encoded once; with
// NUV_UNLIT in its base colour (vertex colour times texture) as it is. The software GL runs both
// sides of a branch, so each case is a variant of its own (surface.vert says which).
#if defined(NUV_CORNER_LIGHT) && defined(NUV_TEXTURED)
in vec3 vDiffuse;
in vec3 vHighlight;
#elif defined(NUV_CORNER_LIGHT)
in vec3 vColour;  // sRGB, finished
#else
in vec3 vEyeNormal;
in vec3 vColour;
#endif
#ifdef NUV_TEXTURED
in vec2 vUv;

uniform sampler2D uBaseColour;  // sRGB, sampled as linear
#endif

layout(location = 0) out vec4 fragColour;

void main() {
#ifdef NUV_TEXTURED
  vec3 texel = texture(uBaseColour, vUv).rgb;
#else
  vec3 texel = vec3(1.0);
#endif
#if defined(NUV_CORNER_LIGHT) && defined(NUV_TEXTURED)
  fragColour = vec4(SrgbFromLinear(ToneMapNeutral(vDiffuse * texel + vHighlight)), 1.0);
#elif defined(NUV_CORNER_LIGHT)
  fragColour = vec4(vColour, 1.0);
#elif defined(NUV_UNLIT)
  fragColour = vec4(SrgbFromLinear(vColour * texel), 1.0);
#else
  // A corner without a normal faces the eye; a face seen from behind is lit on that side.
  float normalLength = length(vEyeNormal);
  vec3 n = normalLength > 0.0 ? vEyeNormal / normalLength : vec3(0.0, 0.0, 1.0);
  if (!gl_FrontFacing && normalLength > 0.0) n = -n;
  vec3 diffuse, highlight;
  LightOn(n, diffuse, highlight);
  fragColour = vec4(SrgbFromLinear(ToneMapNeutral(vColour * texel * diffuse + highlight)), 1.0);
#endif
}
