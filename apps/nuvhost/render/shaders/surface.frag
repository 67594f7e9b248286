// The technical look: two lights (key and fill) with Lambert diffuse and a modest Blinn-Phong
// highlight over a little ambient, in linear light, tone mapped and encoded once. Unlit, the
// base colour goes out as it is. Built with NUV_TEXTURED for a textured model and NUV_UNLIT for
// unlit shading: the software GL runs both sides of a branch, so each case has its own. The eye is taken as far off (the highlight's halfway vector
// is the same at every pixel), which keeps the software GL's cost per pixel at today's.
in vec3 vEyeNormal;
in vec3 vColour;
#ifdef NUV_TEXTURED
in vec2 vUv;

uniform sampler2D uBaseColour;  // sRGB, sampled as linear
#endif
uniform vec3 uLightDirection[2];  // eye space, towards each light
uniform vec3 uLightColour[2];
uniform vec3 uHalfway[2];  // eye space, between each light and the eye
uniform vec3 uAmbient;
uniform float uSpecular;

layout(location = 0) out vec4 fragColour;

void main() {
  vec3 base = vColour;
#ifdef NUV_TEXTURED
  base *= texture(uBaseColour, vUv).rgb;
#endif
#ifdef NUV_UNLIT
  fragColour = vec4(SrgbFromLinear(base), 1.0);
#else
  // Files' faces come wound either way: both sides are lit. A corner without a normal faces the
  // eye.
  float normalLength = length(vEyeNormal);
  vec3 n = normalLength > 0.0 ? vEyeNormal / normalLength : vec3(0.0, 0.0, 1.0);
  if (!gl_FrontFacing && normalLength > 0.0) n = -n;
  vec3 light = uAmbient * base;
  for (int i = 0; i < 2; ++i) {
    float diffuse = max(dot(n, uLightDirection[i]), 0.0);
    // A shininess of 32, by squaring.
    float highlight = diffuse > 0.0 ? max(dot(n, uHalfway[i]), 0.0) : 0.0;
    highlight *= highlight;
    highlight *= highlight;
    highlight *= highlight;
    highlight *= highlight;
    highlight *= highlight;
    light += uLightColour[i] * (base * diffuse + vec3(uSpecular * highlight));
  }
  fragColour = vec4(SrgbFromLinear(ToneMapNeutral(light)), 1.0);
#endif
}
