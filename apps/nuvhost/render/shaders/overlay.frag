// Unlit colour, interpolated in linear light and encoded once. With NUV_SOLID (the ground, the
// grid, the axes: one colour a primitive) the colour comes as it was given, its encoding in
// linear light being itself, which spares a software GL the encoding at every pixel of the
// ground.
in vec3 vColour;

layout(location = 0) out vec4 fragColour;

void main() {
#ifdef NUV_SOLID
  fragColour = vec4(vColour, 1.0);
#else
  fragColour = vec4(SrgbFromLinear(vColour), 1.0);
#endif
}
