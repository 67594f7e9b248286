// The gizmo's colours as they are: sRGB codes, the frame's own encoding.
in vec4 vColour;

layout(location = 0) out vec4 fragColour;

void main() {
  fragColour = vColour;
}
