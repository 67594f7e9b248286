// Image-based light by the split-sum approximation: the environment's diffuse light from nine
// spherical-harmonic coefficients, its specular reflection from a cube map prefiltered by
// roughness (a level for each quarter), scaled and biased by the BRDF's table; the shading
// model is glTF's metallic-roughness (GGX, Smith, Schlick). Directions come in eye space and
// are turned into the environment's frame.
// Highp as every sampler here: GLSL ES gives a cube sampler lowp, which would clip the light's
// bright values (desktop GLSL takes the word and ignores it).
uniform highp samplerCube uSpecularMap;
uniform sampler2D uBrdfTable;   // by (n.v, roughness): F0's scale and bias
uniform vec3 uDiffuseLight[9];  // the irradiance / pi
uniform mat3 uEnvironmentFromEye;
uniform float uSpecularLevels;  // the cube's last level, that of roughness 1
// The material's dielectric reflectance: at normal incidence (rgb, from its index of refraction
// and specular colour) and at grazing angles (a, its specular factor).
uniform vec4 uDielectric;

vec3 DiffuseLight(vec3 d) {
  vec3 c = uDiffuseLight[0] * 0.282095;
  c += uDiffuseLight[1] * (0.488603 * d.y) + uDiffuseLight[2] * (0.488603 * d.z) +
       uDiffuseLight[3] * (0.488603 * d.x);
  c += uDiffuseLight[4] * (1.092548 * d.x * d.y) + uDiffuseLight[5] * (1.092548 * d.y * d.z) +
       uDiffuseLight[6] * (0.315392 * (3.0 * d.z * d.z - 1.0)) +
       uDiffuseLight[7] * (1.092548 * d.x * d.z) + uDiffuseLight[8] * (0.546274 * (d.x * d.x - d.y * d.y));
  return max(c, vec3(0.0));
}

// The BRDF's scale and bias of the reflectance for a surface facing n (unit) seen from v (unit,
// towards the eye).
vec2 ScaleBias(vec3 n, vec3 v, float roughness) {
  return texture(uBrdfTable, vec2(clamp(dot(n, v), 1e-3, 1.0), roughness)).rg;
}

// The specular light a surface of this reflectance (at normal incidence in rgb, at grazing
// angles in a) and roughness gives back towards v facing n, the BRDF's scale and bias given.
vec3 EnvironmentSpecular(vec3 n, vec3 v, vec4 reflectance, float roughness, vec2 scaleBias) {
  vec3 reflected = uEnvironmentFromEye * reflect(-v, n);
  return textureLod(uSpecularMap, reflected, roughness * uSpecularLevels).rgb *
         (reflectance.rgb * scaleBias.x + reflectance.a * scaleBias.y);
}

// The diffuse light on a surface facing n (unit, eye space), for a white Lambertian surface.
vec3 EnvironmentDiffuse(vec3 n) {
  return DiffuseLight(uEnvironmentFromEye * n);
}

// The reflectance of a dielectric (the material's, 4% at normal incidence unless it says
// otherwise) or a metal (its base colour, and all of the light at grazing angles).
vec4 Reflectance(vec3 base, float metallic) {
  return mix(uDielectric, vec4(base, 1.0), metallic);
}

#ifdef NUV_CLEARCOAT
// The base's light `under` a clear lacquer of this strength and roughness over a surface facing
// n (its own normal, the base's normal map left out) seen from v: what the lacquer reflects
// (a dielectric of 4%) added, and what it reflects taken from what reaches the base (Schlick's
// Fresnel at n.v).
vec3 UnderCoat(vec3 under, vec3 n, vec3 v, float strength, float roughness) {
  float nv = clamp(dot(n, v), 0.0, 1.0);
  float fresnel = 0.04 + 0.96 * pow(1.0 - nv, 5.0);
  vec3 coat = EnvironmentSpecular(n, v, vec4(0.04, 0.04, 0.04, 1.0), roughness, ScaleBias(n, v, roughness));
  return under * (1.0 - strength * fresnel) + strength * coat;
}
#endif
