// The technical view's lights: a fill and a key with Lambert diffuse and a modest Blinn-Phong
// highlight over a little ambient, in linear light. The eye is taken as far off (the halfway
// vectors are the same everywhere), which keeps a software GL's cost per pixel low.
uniform vec3 uLightDirection[2];  // eye space, towards each light
uniform vec3 uHalfway[2];         // eye space, between each light and the eye
uniform vec3 uLightColour[2];
uniform vec3 uAmbient;
uniform float uSpecular;

// What falls on a surface facing n (unit, eye space): the light its base colour is multiplied
// by, and the highlight added to that.
void LightOn(vec3 n, out vec3 diffuse, out vec3 highlight) {
  diffuse = uAmbient;
  highlight = vec3(0.0);
  for (int i = 0; i < 2; ++i) {
    float facing = max(dot(n, uLightDirection[i]), 0.0);
    // A shininess of 32, by squaring.
    float shine = facing > 0.0 ? max(dot(n, uHalfway[i]), 0.0) : 0.0;
    shine *= shine;
    shine *= shine;
    shine *= shine;
    shine *= shine;
    shine *= shine;
    diffuse += uLightColour[i] * facing;
    highlight += uLightColour[i] * (uSpecular * shine);
  }
}

#ifdef NUV_CLEARCOAT
// A clear lacquer's highlight of this roughness on a surface facing n: a Blinn-Phong lobe as
// narrow as the roughness's GGX lobe (about 2 / roughness^4), whose reflectance of 4% at
// normal incidence is taken at its peak, so that its height grows as its width shrinks.
vec3 CoatOn(vec3 n, float roughness) {
  float a = max(roughness * roughness, 0.03);
  float shininess = min(2.0 / (a * a) - 2.0, 2048.0);
  vec3 highlight = vec3(0.0);
  for (int i = 0; i < 2; ++i) {
    float facing = max(dot(n, uLightDirection[i]), 0.0);
    float shine = facing > 0.0 ? pow(max(dot(n, uHalfway[i]), 0.0), shininess) : 0.0;
    highlight += uLightColour[i] * (0.04 * (shininess + 8.0) / 25.0 * shine);
  }
  return highlight;
}
#endif
