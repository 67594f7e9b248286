// One direction of a separable Gaussian blur of nine taps, uStep apart (in texture coordinates):
// two passes each way soften the captured shadow into a penumbra.
in vec2 vUv;

uniform sampler2D uSource;
uniform vec2 uStep;

layout(location = 0) out vec4 fragColour;

void main() {
  // Binomial weights of 8 (sum 256), close to a Gaussian of two taps' deviation.
  float sum = texture(uSource, vUv).r * 70.0;
  sum += (texture(uSource, vUv + uStep).r + texture(uSource, vUv - uStep).r) * 56.0;
  sum += (texture(uSource, vUv + 2.0 * uStep).r + texture(uSource, vUv - 2.0 * uStep).r) * 28.0;
  sum += (texture(uSource, vUv + 3.0 * uStep).r + texture(uSource, vUv - 3.0 * uStep).r) * 8.0;
  sum += (texture(uSource, vUv + 4.0 * uStep).r + texture(uSource, vUv - 4.0 * uStep).r) * 1.0;
  fragColour = vec4(sum / 256.0, 0.0, 0.0, 1.0);
}
