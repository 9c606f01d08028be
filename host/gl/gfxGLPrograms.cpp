/*
 * Holds the GLSL sources and turns them into linked programs. gfxBuildProgram picks a vertex and
 * fragment pair by kind, puts the text from Defines in front, compiles both stages and links them;
 * gfxFindUniforms then looks up the locations in the result. Terrain, background, water and object
 * share the world pair and differ through the KIND macros and the uniforms, while sky and map have
 * pairs of their own. A GL context must be current for both calls.
 */
#include "gfxGLPrograms.h"

#include <vector>

namespace {

// A mesh is moved by uOffset but not turned or scaled, which is why its normals pass through
// unchanged. The offset already makes positions relative to the viewer, so uView has to turn them
// without subtracting the viewer's position again.
const char* const worldVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aTexCoord;
uniform mat4 uProjection;
uniform mat4 uView;
uniform vec3 uOffset;
out vec3 vPosition;  // relative to the viewer
out vec3 vNormal;
out vec2 vTexCoord;
void main() {
  vPosition = aPosition + uOffset;
  vNormal = aNormal;
  vTexCoord = aTexCoord;
  gl_Position = uProjection * uView * vec4(vPosition, 1.0);
}
)";

// The texel and the light are combined, then highlights and fog are added. A zero normal falls
// back to straight up, and back faces flip theirs so that both sides are lit. Fog is linear: from
// 1000 to 3000, a distance of 2000 gives 0.5; the inversion term can raise that but not lower it,
// and the divisors are kept at 1 or more. Water writes an alpha of 1 because its texture's alpha
// is the mask; its sky reflection is nil seen head-on and grows towards grazing angles. The other
// kinds discard fragments whose alpha is below uAlphaCut.
const char* const worldFragment = R"(
in vec3 vPosition;
in vec3 vNormal;
in vec2 vTexCoord;
out vec4 fragColor;
uniform sampler2D uTexture;
uniform int uHasTexture, uColorMode, uAlphaMode;
uniform float uAlphaCut;
uniform vec3 uAmbient, uDiffuse, uSpecular;
uniform float uSpecularPower, uSpecularLevel, uOpacity, uReflectivity, uBump;
uniform int uLighting, uSpecularOn, uFog, uWaterLevel;
uniform float uTime;
uniform vec3 uSunDirection, uSunColor, uAmbientLight, uFogColor, uSkyColor;
uniform float uFogStart, uFogEnd, uInversionHeight, uInversionAmount;
uniform vec3 uViewer;  // the viewer's world position

vec4 TextureColor(vec2 at) { return uHasTexture == 1 ? texture(uTexture, at) : vec4(1.0); }
float Luminance(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }

vec3 SurfaceNormal() {
  float length2 = dot(vNormal, vNormal);
  vec3 n = length2 > 1e-12 ? vNormal * inversesqrt(length2) : vec3(0.0, 0.0, 1.0);
  return gl_FrontFacing ? n : -n;
}

// The light falling on the surface: the material's colours under the sun and the sky.
vec3 Light(vec3 n) {
  if (uLighting == 0) return uDiffuse;
  return uAmbient * uAmbientLight + uDiffuse * uSunColor * max(dot(n, uSunDirection), 0.0);
}

vec3 Combine(vec3 texel, vec3 light) {
  if (uColorMode == 1) return texel;
  if (uColorMode == 2) return light;
  if (uColorMode == 3) return min(texel + light, vec3(1.0));
  return texel * light;
}

float Alpha(float texel) {
  if (uAlphaMode == 1) return uOpacity;
  if (uAlphaMode == 2) return texel;
  return texel * uOpacity;
}

vec3 Specular(vec3 n) {
  if (uSpecularOn == 0 || uLighting == 0) return vec3(0.0);
  vec3 toViewer = normalize(-vPosition);
  vec3 halfway = normalize(uSunDirection + toViewer);
  return uSpecular * uSpecularLevel * pow(max(dot(n, halfway), 0.0), max(uSpecularPower, 1.0));
}

// Distance fog, thickened below the inversion height.
vec3 Fogged(vec3 colour) {
  if (uFog == 0) return colour;
  float distance = length(vPosition);
  float f = clamp((distance - uFogStart) / max(uFogEnd - uFogStart, 1.0), 0.0, 1.0);
  float height = vPosition.z + uViewer.z;
  float below = uInversionHeight > 0.0 ? clamp((uInversionHeight - height) / uInversionHeight, 0.0, 1.0) : 0.0;
  f = max(f, uInversionAmount * below * clamp(distance / max(uFogEnd, 1.0), 0.0, 1.0));
  return mix(colour, uFogColor, f);
}

void main() {
  vec4 texel = TextureColor(vTexCoord);
  vec3 n = SurfaceNormal();
#if KIND_TERRAIN
  // The bump amount tilts the normal along the texture's brightness slopes.
  if (uBump > 0.0 && uHasTexture == 1) {
    vec2 step = 1.0 / vec2(textureSize(uTexture, 0));
    float here = Luminance(texel.rgb);
    float du = Luminance(TextureColor(vTexCoord + vec2(step.x, 0.0)).rgb) - here;
    float dv = Luminance(TextureColor(vTexCoord + vec2(0.0, step.y)).rgb) - here;
    n = normalize(n - uBump * 4.0 * vec3(du, -dv, 0.0));
  }
#endif
#if KIND_WATER
  // The texture's alpha is the water mask: water where it is 1.
  float water = uHasTexture == 1 ? texel.a : 1.0;
  if (uWaterLevel >= 2) {
    vec2 p = (vPosition.xy + uViewer.xy) * 0.04;
    vec2 wave = vec2(sin(p.x * 1.7 + uTime * 1.3) + sin(p.y * 2.3 - uTime * 0.9),
                     cos(p.y * 1.9 + uTime * 1.1) + cos(p.x * 2.9 - uTime * 0.7));
    n = normalize(n + water * 0.06 * vec3(wave, 0.0));
  }
  vec3 colour = Combine(texel.rgb, Light(n));
  vec3 toViewer = normalize(-vPosition);
  float fresnel = pow(1.0 - max(dot(n, toViewer), 0.0), 4.0);
  colour = mix(colour, uSkyColor, clamp(uReflectivity * fresnel, 0.0, 1.0) * water);
  if (uWaterLevel >= 1) colour += Specular(n) * water;
  fragColor = vec4(Fogged(colour), 1.0);
#else
  vec3 colour = Combine(texel.rgb, Light(n)) + Specular(n);
  float alpha = Alpha(texel.a);
  if (alpha < uAlphaCut) discard;
  fragColor = vec4(Fogged(colour), alpha);
#endif
}
)";

// Needs no vertex attributes, just a draw of three vertices: IDs 0, 1 and 2 give (-1,-1), (3,-1)
// and (-1,3), a triangle that covers the whole screen. Its depth is that of the far plane.
const char* const skyVertex = R"(
out vec2 vScreen;
void main() {
  // One triangle over the whole screen.
  vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vScreen = corner * 2.0 - 1.0;
  gl_Position = vec4(vScreen, 1.0, 1.0);
}
)";

// Each pixel is taken back through the inverse matrix to a point on the far plane, whose direction
// picks the colour. At or below the horizon that is the fog colour, so the sky meets fogged ground
// without a seam; at an up value of 0.04 it is half fog and half sky. The power of 800 draws the
// sun's small disc, the power of 12 its wide glow.
const char* const skyFragment = R"(
in vec2 vScreen;
out vec4 fragColor;
uniform mat4 uInverseViewProjection;
uniform vec3 uSunDirection, uSunColor, uFogColor, uSkyColor, uZenithColor;
void main() {
  vec4 far = uInverseViewProjection * vec4(vScreen, 1.0, 1.0);
  vec3 direction = normalize(far.xyz / far.w);
  float up = max(direction.z, 0.0);
  vec3 colour = mix(uFogColor, uSkyColor, smoothstep(0.0, 0.08, up));
  colour = mix(colour, uZenithColor, smoothstep(0.08, 1.0, up));
  float sun = max(dot(direction, uSunDirection), 0.0);
  colour += uSunColor * (pow(sun, 800.0) * 0.8 + pow(sun, 12.0) * 0.12);
  fragColor = vec4(min(colour, vec3(1.0)), 1.0);
}
)";

// Turns pixels into clip coordinates: on a 1280 wide screen x = 320 gives -0.5. The y axis is
// flipped, so row 0 lands at +1, the top.
const char* const mapVertex = R"(
layout(location = 0) in vec2 aScreen;  // pixels, from the top left
layout(location = 1) in vec2 aTexCoord;
uniform vec2 uScreenSize;
out vec2 vTexCoord;
void main() {
  vTexCoord = aTexCoord;
  gl_Position = vec4(aScreen.x / uScreenSize.x * 2.0 - 1.0, 1.0 - aScreen.y / uScreenSize.y * 2.0, 0.0, 1.0);
}
)";

const char* const mapFragment = R"(
in vec2 vTexCoord;
out vec4 fragColor;
uniform sampler2D uTexture;
void main() { fragColor = vec4(texture(uTexture, vTexCoord).rgb, 1.0); }
)";

GLuint Compile(GLenum stage, const std::string& source, std::string* problem) {
  const GLuint shader = glCreateShader(stage);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint compiled = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
  if (compiled) return shader;
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  // The reported length includes the closing zero. At least one zeroed byte is kept, so the text
  // is terminated even when the log is empty.
  std::vector<char> log(static_cast<size_t>(length > 0 ? length : 1));
  glGetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
  *problem = std::string("a shader did not compile: ") + log.data();
  glDeleteShader(shader);
  return 0;
}

// GLSL wants the version line before anything else, so this text has to come first. Both macros
// are defined for every kind, as 0 or 1, which the #if tests in the world source rely on. Line
// numbers in a compile log count these three lines too.
std::string Defines(gfxGLProgramKind kind) {
  std::string text = "#version 330 core\n";
  text += std::string("#define KIND_TERRAIN ") + (kind == gfxGLProgramKind::terrain ? "1" : "0") + "\n";
  text += std::string("#define KIND_WATER ") + (kind == gfxGLProgramKind::water ? "1" : "0") + "\n";
  return text;
}

}  // namespace

// The caller owns the program returned. A failure writes through problem, so it must not be null.
GLuint gfxBuildProgram(gfxGLProgramKind kind, std::string* problem) {
  const char* vertex = worldVertex;
  const char* fragment = worldFragment;
  if (kind == gfxGLProgramKind::sky) vertex = skyVertex, fragment = skyFragment;
  if (kind == gfxGLProgramKind::map) vertex = mapVertex, fragment = mapFragment;
  const std::string head = Defines(kind);
  const GLuint vertexShader = Compile(GL_VERTEX_SHADER, head + vertex, problem);
  if (!vertexShader) return 0;
  const GLuint fragmentShader = Compile(GL_FRAGMENT_SHADER, head + fragment, problem);
  if (!fragmentShader) {
    // The vertex stage compiled on its own and would leak if it were not deleted here.
    glDeleteShader(vertexShader);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertexShader);
  glAttachShader(program, fragmentShader);
  glLinkProgram(program);
  // GL keeps a deleted shader alive while it is attached, so detaching first lets the deletes
  // below free both; the linked program no longer needs them.
  glDetachShader(program, vertexShader);
  glDetachShader(program, fragmentShader);
  glDeleteShader(vertexShader);
  glDeleteShader(fragmentShader);
  GLint linked = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked) return program;
  char log[1024] = {};
  glGetProgramInfoLog(program, sizeof(log), nullptr, log);
  *problem = std::string("a program did not link: ") + log;
  glDeleteProgram(program);
  return 0;
}

gfxGLUniforms gfxFindUniforms(GLuint program) {
  // The names must match the GLSL text exactly: a misspelt one gives -1 without an error, and GL
  // silently ignores values set at -1.
  const auto at = [program](const char* name) { return glGetUniformLocation(program, name); };
  // Not initialised here, so a field added to the struct needs its own line below.
  gfxGLUniforms u;
  u.projection = at("uProjection");
  u.view = at("uView");
  u.offset = at("uOffset");
  u.texture = at("uTexture");
  u.hasTexture = at("uHasTexture");
  u.colorMode = at("uColorMode");
  u.alphaMode = at("uAlphaMode");
  u.alphaCut = at("uAlphaCut");
  u.ambient = at("uAmbient");
  u.diffuse = at("uDiffuse");
  u.specular = at("uSpecular");
  u.specularPower = at("uSpecularPower");
  u.specularLevel = at("uSpecularLevel");
  u.opacity = at("uOpacity");
  u.reflectivity = at("uReflectivity");
  u.bump = at("uBump");
  u.lighting = at("uLighting");
  u.specularOn = at("uSpecularOn");
  u.fog = at("uFog");
  u.waterLevel = at("uWaterLevel");
  u.time = at("uTime");
  u.sunDirection = at("uSunDirection");
  u.sunColor = at("uSunColor");
  u.ambientLight = at("uAmbientLight");
  u.fogColor = at("uFogColor");
  u.skyColor = at("uSkyColor");
  u.zenithColor = at("uZenithColor");
  u.fogStart = at("uFogStart");
  u.fogEnd = at("uFogEnd");
  u.viewer = at("uViewer");
  u.inversionHeight = at("uInversionHeight");
  u.inversionAmount = at("uInversionAmount");
  u.inverseViewProjection = at("uInverseViewProjection");
  u.screenSize = at("uScreenSize");
  return u;
}
