// The contact shadow: black, as opaque as the blurred capture is dark, fading to nothing
// towards the edges of its square, so that only the shadow of the ground shows. Its alpha goes
// into the frame's (ContactShadow says how), which lets it composite on a page.
in vec2 vUv;

uniform sampler2D uShadow;
uniform float uStrength;

layout(location = 0) out vec4 fragColour;

void main() {
  vec2 edge = smoothstep(0.0, 0.08, vUv) * smoothstep(0.0, 0.08, 1.0 - vUv);
  float alpha = texture(uShadow, vUv).r * uStrength * edge.x * edge.y;
  if (alpha <= 0.002) discard;
  fragColour = vec4(0.0, 0.0, 0.0, alpha);
}
