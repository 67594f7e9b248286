// A grid line of a constant width in pixels at every distance, from the coordinate across the
// line and its screen-space derivative: every fifth line stronger, each family fading out where
// its lines would come closer than a few pixels (no moire far off), and all of it fading with
// the distance from the model, so that the grid has no edge: it reads as an endless plane.
// Colours are sRGB codes, as the frame is; the alpha is the line's cover, blended over what is
// behind.
in float vAcross;
in vec3 vAway;
flat in float vMajor;

uniform vec3 uMinorColour;
uniform vec3 uMajorColour;
uniform vec2 uFade;  // minor cells from the model at which the minor and the major lines are gone

layout(location = 0) out vec4 fragColour;

void main() {
  float perPixel = max(fwidth(vAcross), 1e-6);
  float pixels = abs(fract(vAcross - 0.5) - 0.5) / perPixel;
  float halfWidth = mix(0.5, 0.75, vMajor);
  float cover = clamp(halfWidth + 0.5 - pixels, 0.0, 1.0);
  // Gone before the spacing falls under about four pixels.
  cover *= 1.0 - smoothstep(0.08, 0.25, perPixel);
  float fade = mix(uFade.x, uFade.y, vMajor);
  cover *= (1.0 - smoothstep(0.15 * fade, fade, length(vAway))) * mix(0.55, 1.0, vMajor);
  if (cover <= 0.0) discard;
  fragColour = vec4(mix(uMinorColour, uMajorColour, vMajor), cover);
}
