// The axis gizmo: flat shapes placed in pixels of the frame, drawn over everything.
layout(location = 0) in vec2 aPixel;
layout(location = 1) in vec4 aColour;  // sRGB codes

uniform vec2 uViewport;  // pixels

out vec4 vColour;

void main() {
  vColour = aColour;
  gl_Position = vec4(aPixel / uViewport * 2.0 - 1.0, 0.0, 1.0);
}
