// A model's segments, drawn unlit. A segment comes as a quad of four corners, each knowing the
// segment's other end and its side of it, and is widened here to a width in pixels (core GLs
// draw no wide lines). A surface's corner has side 0 and is only placed.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aOther;
layout(location = 2) in vec4 aColour;  // sRGB
layout(location = 3) in float aSide;   // -1 or 1

uniform mat4 uViewProjection;
uniform vec2 uViewport;  // pixels
uniform float uNear;     // the near plane's distance, where the GL clips
uniform float uWidth;    // pixels

out vec3 vColour;  // linear

void main() {
  vec4 here = uViewProjection * vec4(aPosition, 1.0);
  vColour = LinearFromSrgb(aColour.rgb);
  if (aSide == 0.0) {
    gl_Position = here;
    return;
  }
  vec4 there = uViewProjection * vec4(aOther, 1.0);
  // An end behind the eye is taken along the segment to the near plane, so that the segment's
  // direction on screen is that of its visible part.
  if (here.w < uNear && there.w > uNear) here = mix(here, there, (uNear - here.w) / (there.w - here.w));
  if (there.w < uNear && here.w > uNear) there = mix(there, here, (uNear - there.w) / (here.w - there.w));
  vec2 halfViewport = 0.5 * uViewport;
  vec2 along = there.xy / there.w * halfViewport - here.xy / here.w * halfViewport;
  float span = length(along);
  vec2 across = span > 0.0 ? vec2(-along.y, along.x) / span : vec2(0.0, 1.0);
  here.xy += across * (aSide * 0.5 * uWidth) / halfViewport * here.w;
  gl_Position = here;
}
