// The contact shadow's capture: the model seen from the ground looking up, orthographic, its
// height above the ground in the depth range from 0 at the ground to 1 at the shadow's reach.
layout(location = 0) in vec3 aPosition;

uniform mat4 uProjection;

out float vHeight;

void main() {
  gl_Position = uProjection * vec4(aPosition, 1.0);
  vHeight = gl_Position.z * 0.5 + 0.5;
}
