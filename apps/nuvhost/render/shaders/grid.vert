// The ground grid's lines, each a long quad on the ground plane widened here to a few pixels
// across on screen (core GLs draw no wide lines), so that only pixels near a line are shaded:
// grid.frag draws the line itself inside it. Each corner knows its line's other end and its
// side of it. What the fragment shader needs of the plane it gets here: the coordinate across
// the line in its family's cells at the widened corner (where one cell across the line falls on
// screen says how far the widening went in cells), and the place from the model in minor cells.
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aOther;     // the line's other end
layout(location = 2) in vec3 aCellStep;  // one cell of the line's family across it, in the world
layout(location = 3) in float aLine;     // the line's coordinate in those cells
layout(location = 4) in float aSide;     // pixels from the line's middle, to one side or the other
layout(location = 5) in float aMajor;    // 1 for every fifth line, else 0

uniform mat4 uViewProjection;
uniform vec2 uViewport;  // pixels
uniform float uNear;     // the near plane's distance, where the GL clips
uniform vec3 uCentre;    // the point of the ground under the model's centre
uniform float uCell;     // a minor cell's side, in world units

out float vAcross;
out vec3 vAway;
flat out float vMajor;

void main() {
  vMajor = aMajor;
  vec3 at = aPosition;
  vec4 here = uViewProjection * vec4(aPosition, 1.0);
  vec4 there = uViewProjection * vec4(aOther, 1.0);
  // An end behind the eye is taken along the line to the near plane, so that the line's
  // direction on screen is that of its visible part.
  if (here.w < uNear && there.w > uNear) {
    float t = (uNear - here.w) / (there.w - here.w);
    here = mix(here, there, t);
    at = mix(aPosition, aOther, t);
  }
  if (there.w < uNear && here.w > uNear) there = mix(there, here, (uNear - there.w) / (here.w - there.w));
  vec2 halfViewport = 0.5 * uViewport;
  vec2 onScreen = here.xy / here.w * halfViewport;
  vec2 along = there.xy / there.w * halfViewport - onScreen;
  float span = length(along);
  vec2 across = span > 0.0 ? vec2(-along.y, along.x) / span : vec2(0.0, 1.0);
  vec4 next = uViewProjection * vec4(at + aCellStep, 1.0);
  float moved = next.w > 0.0 ? dot(next.xy / next.w * halfViewport - onScreen, across) : 0.0;
  vAcross = aLine + (abs(moved) > 1e-4 ? aSide / moved : 0.0);
  vAway = (at - uCentre) / uCell;
  here.xy += across * aSide / halfViewport * here.w;
  gl_Position = here;
}
