// A model's corner: placed by the camera, its colour taken to linear light; the lighting is
// done per pixel (the software GL spreads pixels over its threads, vertices not).
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;  // sRGB
#ifdef NUV_TEXTURED
layout(location = 3) in vec2 aUv;
#endif

uniform mat4 uView;  // world to eye
uniform mat4 uProjection;

out vec3 vEyeNormal;
out vec3 vColour;  // linear
#ifdef NUV_TEXTURED
out vec2 vUv;
#endif

void main() {
  vec4 eye = uView * vec4(aPosition, 1.0);
  // The view only turns and moves: its rotation turns normals too.
  vEyeNormal = mat3(uView) * aNormal;
  vColour = LinearFromSrgb(aColour.rgb);
#ifdef NUV_TEXTURED
  vUv = aUv;
#endif
  gl_Position = uProjection * eye;
}
