// The ground grid's lines, each a long quad on the ground plane widened here to a few pixels
// across on screen (core GLs draw no wide lines), so that only pixels near a line are shaded:
// grid.frag draws the line itself inside it. Each corner knows its line's other end and its
// side of it, and carries its place on the plane in minor cells from a line near the model (small
// numbers however far the model is from the world's origin).
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aOther;
layout(location = 2) in vec2 aCell;
layout(location = 3) in vec2 aAcross;  // which of the cell's coordinates runs across the line
layout(location = 4) in float aSide;   // pixels from the line's middle, on one side or the other
layout(location = 5) in float aMajor;  // 1 for every fifth line, else 0

uniform mat4 uViewProjection;
uniform vec2 uViewport;  // pixels
uniform float uNear;     // the near plane's distance, where the GL clips

out vec2 vCell;
flat out vec2 vAcross;
flat out float vMajor;

void main() {
  vCell = aCell;
  vAcross = aAcross;
  vMajor = aMajor;
  vec4 here = uViewProjection * vec4(aPosition, 1.0);
  vec4 there = uViewProjection * vec4(aOther, 1.0);
  // An end behind the eye is taken along the line to the near plane, so that the line's
  // direction on screen is that of its visible part.
  if (here.w < uNear && there.w > uNear) here = mix(here, there, (uNear - here.w) / (there.w - here.w));
  if (there.w < uNear && here.w > uNear) there = mix(there, here, (uNear - there.w) / (here.w - there.w));
  vec2 halfViewport = 0.5 * uViewport;
  vec2 along = there.xy / there.w * halfViewport - here.xy / here.w * halfViewport;
  float span = length(along);
  vec2 across = span > 0.0 ? vec2(-along.y, along.x) / span : vec2(0.0, 1.0);
  here.xy += across * aSide / halfViewport * here.w;
  gl_Position = here;
}
