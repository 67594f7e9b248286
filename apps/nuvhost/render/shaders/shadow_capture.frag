// How dark the ground is under this point of the model: fully at the ground, falling off with
// the height to nothing at the shadow's reach. The capture keeps the darkest (a max blend).
in float vHeight;

layout(location = 0) out vec4 fragColour;

void main() {
  float near = 1.0 - clamp(vHeight, 0.0, 1.0);
  fragColour = vec4(near * near, 0.0, 0.0, 1.0);
}
