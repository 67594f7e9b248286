// A point of a point cloud, a square of a size in pixels.
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aColour;  // sRGB

uniform mat4 uViewProjection;
uniform float uPointSize;  // pixels

out vec3 vColour;  // linear

void main() {
  vColour = LinearFromSrgb(aColour.rgb);
  gl_PointSize = uPointSize;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
