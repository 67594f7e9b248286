// A model's corner: placed by the camera, its colour taken to linear light. With
// NUV_CORNER_LIGHT (the technical look) lit here, once a corner, which leaves a software GL,
// whose pixels are what cost, next to nothing to do per pixel: an untextured corner leaves
// finished, tone mapped and encoded. Without it, lit per pixel. NUV_TEXTURED: with texture
// coordinates.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColour;  // sRGB
#ifdef NUV_TEXTURED
layout(location = 3) in vec2 aUv;
#endif

uniform mat4 uView;  // world to eye
uniform mat4 uProjection;

#if defined(NUV_CORNER_LIGHT) && defined(NUV_TEXTURED)
out vec3 vDiffuse;    // linear, the base colour lit
out vec3 vHighlight;  // linear
#elif defined(NUV_CORNER_LIGHT)
out vec3 vColour;  // sRGB, finished
#else
out vec3 vEyeNormal;
out vec3 vColour;  // linear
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
  LightOn(n, diffuse, highlight);
#ifdef NUV_TEXTURED
  vDiffuse = colour * diffuse;
  vHighlight = highlight;
#else
  vColour = SrgbFromLinear(ToneMapNeutral(colour * diffuse + highlight));
#endif
#else
  vEyeNormal = normal;
  vColour = colour;
#endif
#ifdef NUV_TEXTURED
  vUv = aUv;
#endif
  gl_Position = uProjection * eye;
}
