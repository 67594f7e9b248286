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
