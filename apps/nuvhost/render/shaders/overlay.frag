// Unlit colour, interpolated in linear light and encoded once.
in vec3 vColour;

layout(location = 0) out vec4 fragColour;

void main() {
  fragColour = vec4(SrgbFromLinear(vColour), 1.0);
}
