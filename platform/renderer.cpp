#include "platform/renderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include "platform/gl_api.h"

#include "platform/camera.h"
#include "platform/effects.h"
#include "platform/font.h"
#include "platform/mesh.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace platform {

namespace {

constexpr int kShapeCount = 5;
constexpr float kPi = 3.14159265358979f;

// ---- shaders: the common subset of GLSL 330 and GLSL ES 300 -------------------------------

const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aM0;
layout(location = 3) in vec4 aM1;
layout(location = 4) in vec4 aM2;
layout(location = 5) in vec4 aM3;
layout(location = 6) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vWorld;
out vec4 vColor;
void main() {
  mat4 m = mat4(aM0, aM1, aM2, aM3);
  vec4 w = m * vec4(aPos, 1.0);
  vWorld = w.xyz;
  vNormal = transpose(inverse(mat3(m))) * aNormal;
  vColor = aColor;
  gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(
in vec3 vNormal;
in vec3 vWorld;
in vec4 vColor;
uniform vec3 uLightDir;
uniform vec3 uEye;
uniform vec3 uFogColor;
uniform vec2 uFog;
layout(location = 0) out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  vec3 v = normalize(uEye - vWorld);
  // Seen from behind (the far side of a quad): light the side that faces the eye.
  if (dot(n, v) < 0.0) n = -n;
  vec3 l = -uLightDir;
  // The sun through a soft two-step ramp, so that faces read as lit or in shade.
  float ndl = max(dot(n, l), 0.0);
  float diffuse = mix(ndl, smoothstep(0.05, 0.35, ndl) * 0.8 + 0.2 * ndl, 0.6);
  // Hemisphere: a cool sky from above, a warm bounce from the ground below.
  vec3 hemi = mix(vec3(0.30, 0.29, 0.27), vec3(0.58, 0.62, 0.68), 0.5 + 0.5 * n.y);
  float highlight = pow(max(dot(reflect(-l, n), v), 0.0), 24.0) * 0.22;
  // A rim of light along the silhouette sets figures off the track.
  float rim = pow(1.0 - max(dot(n, v), 0.0), 3.0) * 0.35;
  vec3 lit = vColor.rgb * (hemi + 0.62 * diffuse) + vec3(highlight) + vec3(rim) * (0.4 + 0.6 * vColor.rgb);
  vec3 glow = vColor.rgb * 1.15 + vec3(0.08);
  vec3 c = mix(lit, glow, clamp(vColor.a, 0.0, 1.0));
  float d = length(uEye - vWorld);
  float fog = clamp((d - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  fragColor = vec4(mix(c, uFogColor, fog * 0.7), 1.0);
}
)";

// Blob shadows: a unit quad on the floor, scaled per instance.
const char* kShadowVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aDisc;
layout(location = 2) in float aAlpha;
uniform mat4 uViewProj;
uniform float uFloorY;
out vec2 vCorner;
out float vAlpha;
void main() {
  vCorner = aCorner;
  vAlpha = aAlpha;
  gl_Position = uViewProj * vec4(aDisc.x + aCorner.x * aDisc.z, uFloorY, aDisc.y + aCorner.y * aDisc.w, 1.0);
}
)";

const char* kShadowFs = R"(
in vec2 vCorner;
in float vAlpha;
layout(location = 0) out vec4 fragColor;
void main() {
  float r = length(vCorner);
  float a = vAlpha * (1.0 - smoothstep(0.45, 1.0, r));
  fragColor = vec4(0.0, 0.0, 0.0, a);
}
)";

// Particles: camera-facing quads.
const char* kParticleVs = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCentre;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vCorner = aCorner;
  vColor = aColor;
  vec3 p = aCentre.xyz + (uRight * aCorner.x + uUp * aCorner.y) * (0.5 * aCentre.w);
  gl_Position = uViewProj * vec4(p, 1.0);
}
)";

const char* kParticleFs = R"(
in vec2 vCorner;
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() {
  float r = length(vCorner);
  float a = vColor.a * (1.0 - smoothstep(0.35, 1.0, r));
  fragColor = vec4(vColor.rgb * (1.0 + 0.6 * (1.0 - r)), a);
}
)";

// Trails: a triangle list built on the CPU, already camera-facing.
const char* kTrailVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kTrailFs = R"(
in vec4 vColor;
layout(location = 0) out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// UI and labels: glyphs sample the atlas; plates sample its solid texel and may be rounded.
const char* kSpriteVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
layout(location = 4) in float aRadius;
uniform mat4 uView;
uniform mat4 uProj;
uniform float uDepthPull;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
out float vRadius;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  vRadius = aRadius;
  vec4 v = uView * vec4(aPos, 1.0);
  v.z -= uDepthPull;
  gl_Position = uProj * v;
}
)";

const char* kSpriteFs = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
in float vRadius;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 fragColor;
void main() {
  float a = texture(uAtlas, vUv).r;
  if (vRadius > 0.0) {
    vec2 q = abs(vShape.xy) - vShape.zw;
    float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - vRadius;
    a *= clamp(0.5 - d, 0.0, 1.0);
  }
  fragColor = vec4(vColor.rgb, vColor.a * a);
}
)";

GLuint Compile(GLenum type, const char* body, bool gles) {
  const std::string src =
      std::string(gles ? "#version 300 es\nprecision highp float;\n" : "#version 330 core\n") + body;
  GLuint s = glCreateShader(type);
  const char* p = src.c_str();
  glShaderSource(s, 1, &p, nullptr);
  glCompileShader(s);
  return s;
}

// A program being compiled and linked. Every program is started before any is asked how it went:
// a status query waits for its compile, and asking after each one in turn keeps the driver (the
// browser's, on its own process) from compiling the rest meanwhile.
struct PendingProgram {
  GLuint program, vs, fs;
  const char* name;
};

PendingProgram StartLink(const char* vs, const char* fs, bool gles, const char* name) {
  PendingProgram p{glCreateProgram(), Compile(GL_VERTEX_SHADER, vs, gles), Compile(GL_FRAGMENT_SHADER, fs, gles), name};
  glAttachShader(p.program, p.vs);
  glAttachShader(p.program, p.fs);
  glLinkProgram(p.program);
  return p;
}

// The linked program, or a throw saying which shader or program failed and why.
GLuint FinishLink(const PendingProgram& p) {
  GLint ok = 0;
  glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
  std::string failure;
  if (!ok) {
    char log[2048];
    for (GLuint s : {p.vs, p.fs}) {
      GLint compiled = 0;
      glGetShaderiv(s, GL_COMPILE_STATUS, &compiled);
      if (compiled || !failure.empty()) continue;
      glGetShaderInfoLog(s, sizeof log, nullptr, log);
      failure = std::string("renderer: the ") + p.name + (s == p.vs ? " vertex" : " fragment") +
                " shader does not compile: " + log;
    }
    if (failure.empty()) {
      glGetProgramInfoLog(p.program, sizeof log, nullptr, log);
      failure = std::string("renderer: the ") + p.name + " program does not link: " + log;
    }
  }
  glDeleteShader(p.vs);
  glDeleteShader(p.fs);
  if (!ok) {
    glDeleteProgram(p.program);
    throw std::runtime_error(failure);
  }
  return p.program;
}

// ---- shape geometry ------------------------------------------------------------------------

struct Vertex {
  Vec3 pos;
  Vec3 normal;
};

struct Geometry {
  std::vector<Vertex> vertices;
  std::vector<std::uint16_t> indices;
  void Quad(Vertex a, Vertex b, Vertex c, Vertex d) {
    const auto base = std::uint16_t(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    indices.insert(indices.end(), {base, std::uint16_t(base + 1), std::uint16_t(base + 2), base,
                                   std::uint16_t(base + 2), std::uint16_t(base + 3)});
  }
};

Geometry MakeBox() {
  Geometry g;
  for (int axis = 0; axis < 3; ++axis)
    for (int sign = -1; sign <= 1; sign += 2) {
      Vec3 n(0);
      n[axis] = float(sign);
      Vec3 u(0), v(0);
      u[(axis + 1) % 3] = 0.5f;
      v[(axis + 2) % 3] = 0.5f;
      const Vec3 c = n * 0.5f;
      g.Quad({c - u - v, n}, {c + u - v, n}, {c + u + v, n}, {c - u + v, n});
    }
  return g;
}

// A surface of revolution about y from a profile of (radius, y, normal radial, normal y).
Geometry Revolve(const std::vector<glm::vec4>& profile, int segments) {
  Geometry g;
  const int rings = int(profile.size());
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      const float a = 2.0f * kPi * float(s) / float(segments);
      const float ca = std::cos(a), sa = std::sin(a);
      const glm::vec4 p = profile[r];
      g.vertices.push_back(
          {Vec3(p.x * ca, p.y, p.x * sa), glm::normalize(Vec3(p.z * ca, p.w, p.z * sa) + Vec3(1e-6f))});
    }
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const auto i0 = std::uint16_t(r * (segments + 1) + s), i1 = std::uint16_t(i0 + 1);
      const auto j0 = std::uint16_t(i0 + segments + 1), j1 = std::uint16_t(j0 + 1);
      g.indices.insert(g.indices.end(), {i0, j0, i1, i1, j0, j1});
    }
  return g;
}

Geometry MakeSphere() {
  std::vector<glm::vec4> prof;
  const int rings = 14;
  for (int i = 0; i <= rings; ++i) {
    const float t = -kPi / 2 + kPi * float(i) / float(rings);
    prof.push_back({0.5f * std::cos(t), 0.5f * std::sin(t), std::cos(t), std::sin(t)});
  }
  return Revolve(prof, 20);
}

Geometry MakeCylinder() {
  return Revolve({{0, -0.5f, 0, -1},
                  {0.5f, -0.5f, 0, -1},
                  {0.5f, -0.5f, 1, 0},
                  {0.5f, 0.5f, 1, 0},
                  {0.5f, 0.5f, 0, 1},
                  {0, 0.5f, 0, 1}},
                 24);
}

// Height 1 with its caps, diameter 1: a body of half height 0.25 and caps of 0.25 in y.
Geometry MakeCapsule() {
  std::vector<glm::vec4> prof;
  const int cap = 7;
  for (int i = 0; i <= cap; ++i) {
    const float t = -kPi / 2 + (kPi / 2) * float(i) / float(cap);
    prof.push_back({0.5f * std::cos(t), -0.25f + 0.25f * std::sin(t), std::cos(t), std::sin(t) * 2.0f});
  }
  for (int i = 0; i <= cap; ++i) {
    const float t = (kPi / 2) * float(i) / float(cap);
    prof.push_back({0.5f * std::cos(t), 0.25f + 0.25f * std::sin(t), std::cos(t), std::sin(t) * 2.0f});
  }
  return Revolve(prof, 20);
}

Geometry MakeQuad() {
  Geometry g;
  const Vec3 n(0, 0, -1);
  g.Quad({{-0.5f, -0.5f, 0}, n}, {{0.5f, -0.5f, 0}, n}, {{0.5f, 0.5f, 0}, n}, {{-0.5f, 0.5f, 0}, n});
  return g;
}

struct MeshInstance {
  glm::mat4 model;
  glm::vec4 color;  // rgb, emissive
};

struct ShadowInstance {
  glm::vec4 disc;  // x, z, half extent x, half extent z
  float alpha;
};

struct ParticleInstance {
  glm::vec4 centre;  // xyz, size
  glm::vec4 color;
};

struct ColorVertex {
  Vec3 pos;
  glm::vec4 color;
};

struct SpriteVertex {
  Vec3 pos;
  Vec2 uv;
  glm::vec4 color;
  glm::vec4 shape;  // offset from the plate's centre, inner half size (pixels)
  float radius;     // corner radius; <= 0 for glyphs
};

void InstanceAttrib(GLuint index, int components, GLsizei stride, std::size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
  glVertexAttribDivisor(index, 1);
}

void VertexAttrib(GLuint index, int components, GLsizei stride, std::size_t offset) {
  glEnableVertexAttribArray(index);
  glVertexAttribPointer(index, components, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(offset));
}

template <class T>
void Upload(GLuint buffer, const std::vector<T>& data) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(T)), data.empty() ? nullptr : data.data(),
               GL_STREAM_DRAW);
}

}  // namespace

struct Renderer::Impl {
  bool gles = false;
  std::shared_ptr<const Font> font;
  GLuint meshProg = 0, shadowProg = 0, particleProg = 0, trailProg = 0, spriteProg = 0;
  GLuint shapeVao[kShapeCount] = {}, shapeVbo[kShapeCount] = {}, shapeIbo[kShapeCount] = {};
  GLsizei shapeIndexCount[kShapeCount] = {};
  GLuint meshInstances = 0;
  GLuint cornerVbo = 0;  // a unit quad's corners in [-1, 1], shared by shadows and particles
  GLuint shadowVao = 0, shadowInstances = 0;
  GLuint particleVao = 0, particleInstances = 0;
  GLuint trailVao = 0, trailVbo = 0;
  GLuint spriteVao = 0, spriteVbo = 0;
  GLuint atlas = 0;
  bool atlasUploaded = false;
  std::uint32_t atlasVersion = 0;  // the font's, as last uploaded
  int drawCalls = 0;
  // Uniform locations, looked up once at start.
  struct {
    GLint viewProj, lightDir, eye, fogColor, fog;
  } meshU{};
  struct {
    GLint viewProj, floorY;
  } shadowU{};
  struct {
    GLint viewProj;
  } trailU{};
  struct {
    GLint viewProj, right, up;
  } particleU{};
  struct {
    GLint atlas, view, proj, depthPull;
  } spriteU{};

  // Per-frame scratch, reused from frame to frame.
  std::vector<MeshInstance> meshes[kShapeCount];
  std::vector<MeshInstance> allMeshes;
  std::vector<ShadowInstance> shadows;
  std::vector<ParticleInstance> particles;
  std::vector<ColorVertex> trail;
  std::vector<SpriteVertex> labels, screen;
  std::vector<Font::Quad> glyphs;
  // World-space labels of the frame before the overlap pass, and those it shows.
  struct PendingLabel {
    const Transform* space;
    Ui::ScreenRect r;
    const Text* text;
    Vec2 scale;
    float depth;
    LabelBox box;
  };
  std::vector<PendingLabel> pending;
  std::vector<LabelBox> shown, leftOut;
  // The boxes of the frame's screen texts and plates (those smaller than half the screen), in
  // frame pixels: no world label draws across one.
  std::vector<LabelBox> screenBoxes;
  glm::mat4 viewProj{1.0f};
  float frameW = 1, frameH = 1;
  int triangles = 0;

  // Set-up, in order.
  void Init();
  void LinkPrograms();
  void MakeShapes();
  void MakeBatchArrays();
  void MakeAtlas();
  void SyncAtlas();
  void ReserveScratch();
  void Release();

  // Collecting a frame: every active object's meshes, shadows, particles, trails and UI.
  void Collect(World& world, const glm::mat4& view, RenderStats& stats);
  void CollectMesh(const GameObject& o, const MeshRenderer& m);
  void CollectParticles(const ParticleEffect& e);
  void CollectTrail(const GameObject& o, const Trail& t, Vec3 eye);
  struct UiParts {
    const Text* text = nullptr;
    const UiImage* image = nullptr;
    const Button* button = nullptr;
    const UiRect* rect = nullptr;
  };
  void CollectUi(const GameObject& o, const UiParts& parts, Ui& ui, const Input& input);

  // Drawing a collected frame, in this order.
  void BeginFrame(int width, int height, Vec3 background);
  void DrawSky(Vec3 horizon, float horizonY);
  void DrawMeshes(const glm::mat4& viewProj, Vec3 eye, Vec3 background);
  void DrawShadows(const glm::mat4& viewProj);
  void DrawTrails(const glm::mat4& viewProj);
  void DrawParticles(const glm::mat4& viewProj, const glm::mat4& invView);
  void DrawLabels(const glm::mat4& view, const glm::mat4& proj);
  void DrawScreenUi(const Input& input);
  // One draw of sprite triangles through the bound sprite program.
  void DrawSprites(const std::vector<SpriteVertex>& vertices, const glm::mat4& view, const glm::mat4& proj,
                   float depthPull);

  void AddPlate(std::vector<SpriteVertex>& out, const Transform* space, Ui::ScreenRect r, glm::vec4 color,
                UiImage::Style style, float pixel);
  void AddText(std::vector<SpriteVertex>& out, const Transform* space, Ui::ScreenRect r, const Text& text, Vec2 scale,
               float alpha);
  void AddWorldLabel(const Transform& space, Ui::ScreenRect r, const Text& text, Vec2 scale, float alpha);
  void ResolveLabels(RenderStats& stats);
  void DrawCall(long long triangleCount = 0) {
    ++drawCalls;
    triangles += int(triangleCount);
  }
};

void Renderer::Impl::Init() {
  LinkPrograms();
  MakeShapes();
  MakeBatchArrays();
  MakeAtlas();
  ReserveScratch();
}

// The five programs and their uniform locations, looked up once.
void Renderer::Impl::LinkPrograms() {
  const PendingProgram pending[] = {
      StartLink(kMeshVs, kMeshFs, gles, "mesh"), StartLink(kShadowVs, kShadowFs, gles, "shadow"),
      StartLink(kParticleVs, kParticleFs, gles, "particle"), StartLink(kTrailVs, kTrailFs, gles, "trail"),
      StartLink(kSpriteVs, kSpriteFs, gles, "sprite")};
  GLuint* programs[] = {&meshProg, &shadowProg, &particleProg, &trailProg, &spriteProg};
  std::size_t done = 0;
  try {
    for (; done < std::size(pending); ++done) *programs[done] = FinishLink(pending[done]);
  } catch (...) {
    for (std::size_t i = done + 1; i < std::size(pending); ++i) {  // the failed one has gone already
      glDeleteProgram(pending[i].program);
      glDeleteShader(pending[i].vs);
      glDeleteShader(pending[i].fs);
    }
    throw;
  }
  auto at = [](GLuint prog, const char* name) { return glGetUniformLocation(prog, name); };
  meshU = {at(meshProg, "uViewProj"), at(meshProg, "uLightDir"), at(meshProg, "uEye"), at(meshProg, "uFogColor"),
           at(meshProg, "uFog")};
  shadowU = {at(shadowProg, "uViewProj"), at(shadowProg, "uFloorY")};
  trailU = {at(trailProg, "uViewProj")};
  particleU = {at(particleProg, "uViewProj"), at(particleProg, "uRight"), at(particleProg, "uUp")};
  spriteU = {at(spriteProg, "uAtlas"), at(spriteProg, "uView"), at(spriteProg, "uProj"), at(spriteProg, "uDepthPull")};
}

// One vertex and index buffer per shape, and the instance buffer they share.
void Renderer::Impl::MakeShapes() {
  glGenBuffers(1, &meshInstances);
  const Geometry shapes[kShapeCount] = {MakeBox(), MakeSphere(), MakeCylinder(), MakeCapsule(), MakeQuad()};
  for (int i = 0; i < kShapeCount; ++i) {
    glGenVertexArrays(1, &shapeVao[i]);
    glBindVertexArray(shapeVao[i]);
    glGenBuffers(1, &shapeVbo[i]);
    glBindBuffer(GL_ARRAY_BUFFER, shapeVbo[i]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(shapes[i].vertices.size() * sizeof(Vertex)), shapes[i].vertices.data(),
                 GL_STATIC_DRAW);
    VertexAttrib(0, 3, sizeof(Vertex), offsetof(Vertex, pos));
    VertexAttrib(1, 3, sizeof(Vertex), offsetof(Vertex, normal));
    glGenBuffers(1, &shapeIbo[i]);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, shapeIbo[i]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(shapes[i].indices.size() * 2), shapes[i].indices.data(),
                 GL_STATIC_DRAW);
    shapeIndexCount[i] = GLsizei(shapes[i].indices.size());
  }
}

// The vertex arrays of the batched draws: shadows, particles, trails and sprites.
void Renderer::Impl::MakeBatchArrays() {
  const float corners[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
  glGenBuffers(1, &cornerVbo);
  glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);

  // Shadows and particles: the shared corners per vertex, their own buffer per instance.
  auto cornerQuads = [this](GLuint& vao, GLuint& instances) {
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, cornerVbo);
    VertexAttrib(0, 2, 8, 0);
    glGenBuffers(1, &instances);
    glBindBuffer(GL_ARRAY_BUFFER, instances);
  };
  cornerQuads(shadowVao, shadowInstances);
  InstanceAttrib(1, 4, sizeof(ShadowInstance), offsetof(ShadowInstance, disc));
  InstanceAttrib(2, 1, sizeof(ShadowInstance), offsetof(ShadowInstance, alpha));
  cornerQuads(particleVao, particleInstances);
  InstanceAttrib(1, 4, sizeof(ParticleInstance), offsetof(ParticleInstance, centre));
  InstanceAttrib(2, 4, sizeof(ParticleInstance), offsetof(ParticleInstance, color));

  glGenVertexArrays(1, &trailVao);
  glBindVertexArray(trailVao);
  glGenBuffers(1, &trailVbo);
  glBindBuffer(GL_ARRAY_BUFFER, trailVbo);
  VertexAttrib(0, 3, sizeof(ColorVertex), offsetof(ColorVertex, pos));
  VertexAttrib(1, 4, sizeof(ColorVertex), offsetof(ColorVertex, color));

  glGenVertexArrays(1, &spriteVao);
  glBindVertexArray(spriteVao);
  glGenBuffers(1, &spriteVbo);
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
  VertexAttrib(0, 3, sizeof(SpriteVertex), offsetof(SpriteVertex, pos));
  VertexAttrib(1, 2, sizeof(SpriteVertex), offsetof(SpriteVertex, uv));
  VertexAttrib(2, 4, sizeof(SpriteVertex), offsetof(SpriteVertex, color));
  VertexAttrib(3, 4, sizeof(SpriteVertex), offsetof(SpriteVertex, shape));
  VertexAttrib(4, 1, sizeof(SpriteVertex), offsetof(SpriteVertex, radius));
  glBindVertexArray(0);
}

// The font atlas, one channel, mipmapped; its texels come with the first frame (SyncAtlas).
void Renderer::Impl::MakeAtlas() {
  glGenTextures(1, &atlas);
  glBindTexture(GL_TEXTURE_2D, atlas);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Uploads the atlas when glyphs have been baked into it since the last upload (a font baked on
// demand: the first frame's glyphs, then the rest once).
void Renderer::Impl::SyncAtlas() {
  if (atlasUploaded && atlasVersion == font->atlasVersion()) return;
  glBindTexture(GL_TEXTURE_2D, atlas);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (!atlasUploaded)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font->atlasWidth(), font->atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font->atlas().data());
  else
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, font->atlasWidth(), font->atlasHeight(), GL_RED, GL_UNSIGNED_BYTE,
                    font->atlas().data());
  glGenerateMipmap(GL_TEXTURE_2D);
  atlasUploaded = true;
  atlasVersion = font->atlasVersion();
}

// Room for a busy frame, so that drawing allocates nothing once a level runs.
void Renderer::Impl::ReserveScratch() {
  for (auto& m : meshes) m.reserve(1024);
  allMeshes.reserve(4096);
  shadows.reserve(256);
  particles.reserve(4096);
  trail.reserve(4096);
  labels.reserve(4096);
  screen.reserve(8192);
  glyphs.reserve(256);
  pending.reserve(256);
  shown.reserve(256);
  leftOut.reserve(256);
  screenBoxes.reserve(256);
}

void Renderer::Impl::Release() {
  for (int i = 0; i < kShapeCount; ++i) {
    glDeleteVertexArrays(1, &shapeVao[i]);
    glDeleteBuffers(1, &shapeVbo[i]);
    glDeleteBuffers(1, &shapeIbo[i]);
  }
  const GLuint buffers[] = {meshInstances, cornerVbo, shadowInstances, particleInstances, trailVbo, spriteVbo};
  glDeleteBuffers(GLsizei(std::size(buffers)), buffers);
  const GLuint vaos[] = {shadowVao, particleVao, trailVao, spriteVao};
  glDeleteVertexArrays(GLsizei(std::size(vaos)), vaos);
  glDeleteTextures(1, &atlas);
  for (GLuint p : {meshProg, shadowProg, particleProg, trailProg, spriteProg}) glDeleteProgram(p);
}

// A plate: two triangles of the rectangle `r` in the space's x-y plane (screen pixels when
// `space` is null). `pixel` is the size of one output pixel in r's units, for the edge's smoothing.
void Renderer::Impl::AddPlate(std::vector<SpriteVertex>& out, const Transform* space, Ui::ScreenRect r, glm::vec4 color,
                              UiImage::Style style, float pixel) {
  const float hw = r.w * 0.5f, hh = r.h * 0.5f;
  float radius = 0;
  if (style == UiImage::Style::Circle) radius = std::min(hw, hh);
  if (style == UiImage::Style::Rounded) radius = std::min({hw, hh, std::max(hw, hh) * 0.18f, 40.0f * pixel});
  // The shader works in output pixels, so the shape is given in them.
  const float k = 1.0f / std::max(pixel, 1e-6f);
  const float u = font->solidU(), v = font->solidV();
  const Vec2 c{r.x + hw, r.y + hh};
  auto vert = [&](float dx, float dy) {
    const Vec3 local{c.x + dx, c.y + dy, 0};
    const Vec3 p = space ? space->TransformPoint(local) : local;
    return SpriteVertex{
        p, {u, v}, color, {dx * k, dy * k, (hw - radius) * k, (hh - radius) * k}, radius > 0 ? radius * k : -1.0f};
  };
  const SpriteVertex a = vert(-hw, -hh), b = vert(hw, -hh), cc = vert(hw, hh), d = vert(-hw, hh);
  out.insert(out.end(), {a, b, cc, a, cc, d});
}

// A line of text centred in `r`; `scale` turns the text's font size into r's units on each axis
// (a rect's scale stretches its text with it; a negative one mirrors it).
void Renderer::Impl::AddText(std::vector<SpriteVertex>& out, const Transform* space, Ui::ScreenRect r, const Text& text,
                             Vec2 scale, float alpha) {
  if (text.text().empty()) return;
  glyphs.clear();
  const float width = font->Layout(text.text(), glyphs);
  const Vec2 s = text.fontSize * scale / font->pixelHeight();
  const float x0 = r.x + r.w * 0.5f - width * s.x * 0.5f;
  const float y0 = r.y + r.h * 0.5f - (font->ascent() + font->descent()) * s.y * 0.5f;
  const glm::vec4 none{0, 0, 0, 0};
  // A soft dark copy under the text keeps it readable over the bright scene; an outlined text
  // has eight copies of its rim colour round it first, which read on any background.
  const Vec2 off = text.fontSize * glm::abs(scale) * 0.045f;
  const Vec2 rim = text.fontSize * glm::abs(scale) * text.outline;
  static constexpr float kRing[8][2] = {{1, 0},       {-1, 0},       {0, 1},        {0, -1},
                                        {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
  const int rimPasses = text.outline > 0 ? 8 : 0;
  for (int pass = -rimPasses; pass < 2; ++pass) {
    glm::vec4 color = pass == 0 ? glm::vec4(0, 0, 0, 0.45f * alpha) : glm::vec4(text.color, alpha);
    float dx = pass == 0 ? off.x : 0.0f, dy = pass == 0 ? -off.y : 0.0f;
    if (pass < 0) {
      color = glm::vec4(text.outlineColor, alpha);
      dx = kRing[pass + 8][0] * rim.x, dy = kRing[pass + 8][1] * rim.y;
    } else if (pass == 0 && rimPasses > 0) {
      dx *= 1.6f, dy *= 1.6f;
    }
    for (const Font::Quad& q : glyphs) {
      auto vert = [&](float x, float y, float uu, float vv) {
        const Vec3 local{x0 + x * s.x + dx, y0 + y * s.y + dy, 0};
        return SpriteVertex{space ? space->TransformPoint(local) : local, {uu, vv}, color, none, -1.0f};
      };
      const SpriteVertex a = vert(q.x0, q.y0, q.u0, q.v0), b = vert(q.x1, q.y0, q.u1, q.v0);
      const SpriteVertex c = vert(q.x1, q.y1, q.u1, q.v1), d = vert(q.x0, q.y1, q.u0, q.v1);
      out.insert(out.end(), {a, b, c, a, c, d});
    }
  }
}

namespace {

// The layout of a UI rect inside a world-space canvas, in canvas units (see renderer.h); the
// same rule as on screen, the canvas object's own Transform being the space itself.
Ui::Layout WorldLayout(const UiRect& rect) {
  UiRect* parent = nullptr;
  for (Transform* t = rect.transform().parent(); t && !parent; t = t->parent()) {
    parent = t->gameObject().GetComponent<UiRect>();
    if (t->gameObject().GetComponent<Canvas>()) break;
  }
  if (rect.gameObject().GetComponent<Canvas>() != nullptr) {
    Ui::Layout root;
    root.lo = -rect.pivot * rect.size;
    root.size = rect.size;
    return root;
  }
  // With no root rect, the canvas origin is a rect of no size.
  return Ui::LayOutIn(parent ? WorldLayout(*parent) : Ui::Layout{}, rect);
}

const Vec3 kTrailFallback{1.0f, 0.55f, 0.15f};
const Vec3 kButtonPlate{0.98f, 0.62f, 0.12f};

}  // namespace

void Renderer::Impl::Collect(World& world, const glm::mat4& view, RenderStats& stats) {
  for (auto& m : meshes) m.clear();
  shadows.clear();
  particles.clear();
  trail.clear();
  labels.clear();
  screen.clear();
  pending.clear();
  shown.clear();
  leftOut.clear();
  screenBoxes.clear();

  struct Ctx {
    Impl* self;
    Ui* ui;
    Vec3 eye;
    RenderStats* stats;
    const Input* input;
  } ctx{this, &world.ui(), glm::vec3(glm::inverse(view)[3]), &stats, &world.input()};

  world.scene().ForEachObject([c = &ctx](GameObject& o) {
    if (!o.activeInHierarchy()) return;
    UiParts parts;
    for (const auto& comp : o.components()) {
      Component* raw = comp.get();
      if (!raw->enabled()) continue;
      if (auto* m = ComponentCast<MeshRenderer>(raw)) {
        c->self->CollectMesh(o, *m);
      } else if (auto* e = ComponentCast<ParticleEffect>(raw)) {
        c->self->CollectParticles(*e);
      } else if (auto* t = ComponentCast<Trail>(raw)) {
        c->self->CollectTrail(o, *t, c->eye);
      } else if (auto* tx = ComponentCast<Text>(raw)) {
        parts.text = tx;
      } else if (auto* im = ComponentCast<UiImage>(raw)) {
        parts.image = im;
      } else if (auto* b = ComponentCast<Button>(raw)) {
        parts.button = b;
      } else if (auto* r = ComponentCast<UiRect>(raw)) {
        parts.rect = r;
      }
    }
    if (parts.text || parts.image || parts.button) c->self->CollectUi(o, parts, *c->ui, *c->input);
  });
  ResolveLabels(stats);

  allMeshes.clear();
  for (const auto& m : meshes) {
    stats.meshInstances += int(m.size());
    allMeshes.insert(allMeshes.end(), m.begin(), m.end());
  }
  stats.shadows = int(shadows.size());
  stats.particles = int(particles.size());
  stats.uiQuads = int(screen.size() / 6);
}

// An instance of the mesh's shape, and its blob shadow when it casts one.
void Renderer::Impl::CollectMesh(const GameObject& o, const MeshRenderer& m) {
  const int shape = std::clamp(int(m.shape), 0, kShapeCount - 1);
  const glm::mat4 model = glm::scale(o.transform().localToWorld(), m.size);
  meshes[shape].push_back({model, glm::vec4(m.color, m.emissive)});
  if (!m.castsShadow) return;
  const Vec3 p = o.transform().position();
  const Vec3 size = glm::abs(o.transform().lossyScale() * m.size);
  const float fade = std::clamp(1.0f - p.y / 6.0f, 0.15f, 1.0f);
  shadows.push_back({glm::vec4(p.x, p.z, std::max(size.x, 0.2f) * 0.8f, std::max(size.z, 0.2f) * 0.8f), 0.5f * fade});
}

// Every live particle, shrinking and fading with its age.
void Renderer::Impl::CollectParticles(const ParticleEffect& e) {
  const Particle* ps = e.particles();
  for (int i = 0; i < e.particleCount(); ++i) {
    const float life = ps[i].lifetime > 0 ? std::clamp(ps[i].age / ps[i].lifetime, 0.0f, 1.0f) : 1.0f;
    particles.push_back(
        {glm::vec4(ps[i].position, ps[i].size * (1.0f - 0.4f * life)), glm::vec4(e.color, 1.0f - life * life)});
  }
}

// A ribbon through the trail's points, facing the eye, in the colour of the object's mesh.
void Renderer::Impl::CollectTrail(const GameObject& o, const Trail& t, Vec3 eye) {
  const auto* mr = o.GetComponent<MeshRenderer>();
  const Vec3 col = mr ? mr->color : kTrailFallback;
  for (int i = 0; i + 1 < t.pointCount(); ++i) {
    const TrailPoint& a = t.point(i);
    const TrailPoint& b = t.point(i + 1);
    const Vec3 dir = b.position - a.position;
    auto side = [&](const TrailPoint& p) {
      Vec3 s = glm::cross(dir, eye - p.position);
      const float len = glm::length(s);
      return len > 1e-6f ? s * (0.5f * t.WidthAt(p.age) / len) : Vec3(0);
    };
    const Vec3 sa = side(a), sb = side(b);
    const float fa = t.time > 0 ? std::clamp(1.0f - a.age / t.time, 0.0f, 1.0f) : 0.0f;
    const float fb = t.time > 0 ? std::clamp(1.0f - b.age / t.time, 0.0f, 1.0f) : 0.0f;
    const glm::vec4 ca{col, 0.8f * fa}, cb{col, 0.8f * fb};
    const ColorVertex v0{a.position - sa, ca}, v1{a.position + sa, ca}, v2{b.position + sb, cb},
        v3{b.position - sb, cb};
    trail.insert(trail.end(), {v0, v1, v2, v0, v2, v3});
  }
}

// A UI object's plate and text: on its world-space canvas as a label, else on the screen.
void Renderer::Impl::CollectUi(const GameObject& o, const UiParts& parts, Ui& ui, const Input& input) {
  const Canvas* canvas = Ui::CanvasOf(o);
  if (!canvas || !canvas->isActiveAndEnabled()) return;
  const float alpha = Ui::OpacityOf(o);
  if (alpha <= 0.0f) return;
  const UiImage* image = parts.image;

  if (canvas->worldCamera) {
    const Transform& space = canvas->transform();
    const Ui::Layout layout = parts.rect ? WorldLayout(*parts.rect) : Ui::Layout{};
    if (layout.empty()) return;
    const Ui::ScreenRect r = layout.rect();
    const float pixel = 0.02f / std::max(space.lossyScale().x, 1e-6f);
    if (image) AddPlate(labels, &space, r, glm::vec4(image->color, image->alpha * alpha), image->style, pixel);
    if (parts.text) AddWorldLabel(space, r, *parts.text, layout.scale, alpha);
    return;
  }
  if (!parts.rect) return;
  const Ui::Layout layout = ui.LayoutOf(*parts.rect);
  if (layout.empty()) return;
  const Ui::ScreenRect r = layout.rect();
  const float fx = frameW / float(std::max(input.screenWidth(), 1)),
              fy = frameH / float(std::max(input.screenHeight(), 1));
  const bool small = r.w * r.h < 0.5f * float(input.screenWidth()) * float(input.screenHeight());
  if (image) {
    AddPlate(screen, nullptr, r, glm::vec4(image->color, image->alpha * alpha), image->style, 1.0f);
    // A backdrop over the whole screen leaves the scene to be seen; a panel or a bar does not.
    if (small && image->alpha > 0)
      screenBoxes.push_back({r.x * fx, r.y * fy, r.w * fx, r.h * fy, alpha, &o, image->rank});
  } else if (parts.button && small) {
    // A control with no plate of its own gets the default one (full-screen tap areas stay clear).
    AddPlate(screen, nullptr, r, glm::vec4(kButtonPlate, alpha), UiImage::Style::Rounded, 1.0f);
  }
  if (parts.text && !parts.text->text().empty()) {
    AddText(screen, nullptr, r, *parts.text, layout.scale, alpha);
    // The glyphs' box as AddText lays them out, mapped from the world's screen onto the frame.
    const Vec2 s = parts.text->fontSize * glm::abs(layout.scale) / font->pixelHeight();
    const float w = font->Measure(parts.text->text()) * s.x, h = (font->ascent() - font->descent()) * s.y;
    const Vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
    screenBoxes.push_back({(c.x - w * 0.5f) * fx, (c.y - h * 0.5f) * fy, w * fx, h * fy, alpha, &o, parts.text->rank});
  }
}

namespace {

// Labels fade out between these distances from the eye (world units), and below this height on
// screen (pixels), where they could no longer be read.
constexpr float kLabelFadeNear = 24.0f, kLabelFadeFar = 34.0f;
constexpr float kLabelMinHeight = 9.0f;
// A label closer to the eye than this has passed the runner, whom the camera follows a few units
// behind: it fades over the last unit rather than sweeping past the lens, huge.
constexpr float kLabelPassedNear = 2.5f, kLabelPassedFar = 3.5f;
// Room kept between two labels' boxes on screen, in pixels.
constexpr float kLabelGap = 2.0f;
// A label fades out over this part of the frame's width before its box reaches an edge, so none
// is ever cut by the edge.
constexpr float kLabelEdgeFade = 0.05f;
// A label fainter than this is drawn but claims no room: a fading label never blanks another.
constexpr float kLabelClaims = 0.5f;

}  // namespace

// A world label's text, shrunk to its rectangle's width, with its box on screen; drawn or left
// out by ResolveLabels once the frame's labels are known.
void Renderer::Impl::AddWorldLabel(const Transform& space, Ui::ScreenRect r, const Text& text, Vec2 scale,
                                   float alpha) {
  if (text.text().empty()) return;
  const float measured = font->Measure(text.text());
  const float width = measured * std::abs(text.fontSize * scale.x / font->pixelHeight());
  if (width > r.w && width > 0) scale *= r.w / width;
  const Vec2 s = text.fontSize * glm::abs(scale) / font->pixelHeight();
  const float hw = measured * s.x * 0.5f, hh = (font->ascent() - font->descent()) * s.y * 0.5f;
  const Vec2 c{r.x + r.w * 0.5f, r.y + r.h * 0.5f};
  LabelBox box;
  float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
  for (int i = 0; i < 4; ++i) {
    const Vec3 local{c.x + ((i & 1) ? hw : -hw), c.y + ((i & 2) ? hh : -hh), 0};
    const glm::vec4 clip = viewProj * glm::vec4(space.TransformPoint(local), 1.0f);
    if (clip.w <= 1e-4f) return;  // behind the eye
    const float px = (clip.x / clip.w * 0.5f + 0.5f) * frameW, py = (clip.y / clip.w * 0.5f + 0.5f) * frameH;
    lo[0] = std::min(lo[0], px), hi[0] = std::max(hi[0], px);
    lo[1] = std::min(lo[1], py), hi[1] = std::max(hi[1], py);
  }
  box = {lo[0], lo[1], hi[0] - lo[0], hi[1] - lo[1], alpha, &text.gameObject(), text.rank};
  const glm::vec4 centre = viewProj * glm::vec4(space.TransformPoint(Vec3(c, 0)), 1.0f);
  pending.push_back({&space, r, &text, scale, centre.w, box});
}

// Highest rank first, nearest first within a rank: each label is drawn unless its box meets one
// already drawn (so a lower rank gives way to a higher one, never the reverse); far, tiny and
// passing labels fade, and so do labels nearing the frame's edge.
void Renderer::Impl::ResolveLabels(RenderStats& stats) {
  std::sort(pending.begin(), pending.end(), [](const PendingLabel& a, const PendingLabel& b) {
    return a.box.rank != b.box.rank ? a.box.rank > b.box.rank : a.depth < b.depth;
  });
  const float edgeFade = kLabelEdgeFade * frameW;
  for (PendingLabel& p : pending) {
    LabelBox& b = p.box;
    const float far = std::clamp((kLabelFadeFar - p.depth) / (kLabelFadeFar - kLabelFadeNear), 0.0f, 1.0f);
    const float tiny = std::clamp((b.h - kLabelMinHeight) / kLabelMinHeight, 0.0f, 1.0f);
    const float passed = std::clamp((p.depth - kLabelPassedNear) / (kLabelPassedFar - kLabelPassedNear), 0.0f, 1.0f);
    const float inside = std::min({b.x, b.y, frameW - (b.x + b.w), frameH - (b.y + b.h)});
    const float edge = std::clamp(inside / edgeFade, 0.0f, 1.0f);
    b.alpha *= std::min({far, tiny, passed, edge});
    auto meets = [&b](const LabelBox& o) {
      return b.x < o.x + o.w + kLabelGap && o.x < b.x + b.w + kLabelGap && b.y < o.y + o.h + kLabelGap &&
             o.y < b.y + b.h + kLabelGap;
    };
    const GameObject* cover = nullptr;
    for (const LabelBox& o : shown)
      if (!cover && o.alpha >= kLabelClaims && meets(o)) cover = o.owner;
    // Screen text and plates lie over the scene: a label under them would only garble them. A
    // ranked screen text (a pop-up) yields to the labels above its rank.
    for (const LabelBox& o : screenBoxes)
      if (!cover && (o.rank == 0 || o.rank >= b.rank) && meets(o)) cover = o.owner;
    if (b.alpha <= 0.01f || cover) {
      ++stats.labelsHidden;
      leftOut.push_back(b);
      leftOut.back().coveredBy = cover;
      continue;
    }
    shown.push_back(b);
    AddText(labels, p.space, p.r, *p.text, p.scale, b.alpha);
    ++stats.labels;
  }
}

namespace {

struct CameraSetup {
  glm::mat4 view{1.0f}, proj{1.0f};
  Vec3 background{0.55f, 0.75f, 0.95f};
};

// The main camera's view (left-handed: z forward) and the matching left-handed projection.
CameraSetup SetUpCamera(const World& world, int width, int height) {
  CameraSetup s;
  const Camera* camera = const_cast<World&>(world).scene().mainCamera();
  float fov = 60.0f, nearClip = 0.1f, farClip = 200.0f;
  if (camera && camera->gameObject().activeInHierarchy()) {
    const Transform& t = camera->transform();
    const Quat turn = t.rotation() * QuatFromEuler(camera->framingEuler);
    s.view = glm::inverse(glm::translate(glm::mat4(1.0f), t.position() + camera->framingOffset) * glm::mat4_cast(turn));
    fov = camera->framingFov > 0 ? camera->framingFov : camera->fieldOfView;
    nearClip = camera->nearClip;
    farClip = camera->farClip;
    s.background = camera->background;
  } else {
    const Vec3 eye(0, 4, -4);
    s.view = glm::lookAtLH(eye, eye + QuatFromEuler(Vec3(30, 0, 0)) * Vec3(0, 0, 1), Vec3(0, 1, 0));
  }
  s.proj = glm::perspectiveLH_NO(glm::radians(std::clamp(fov, 1.0f, 179.0f)),
                                 float(std::max(width, 1)) / float(std::max(height, 1)), nearClip, farClip);
  return s;
}

}  // namespace

Vec3 Renderer::WorldToScreen(const World& world, Vec3 point, int width, int height) {
  return ProjectionOf(world, width, height)(point);
}

ScreenProjection Renderer::ProjectionOf(const World& world, int width, int height) {
  const CameraSetup cam = SetUpCamera(world, width, height);
  ScreenProjection p;
  p.viewProj_ = cam.proj * cam.view;
  p.width_ = float(width);
  p.height_ = float(height);
  return p;
}

Vec3 ScreenProjection::operator()(Vec3 point) const {
  const glm::vec4 clip = viewProj_ * glm::vec4(point, 1.0f);
  const Vec3 ndc = Vec3(clip) / clip.w;
  return {(ndc.x * 0.5f + 0.5f) * width_, (ndc.y * 0.5f + 0.5f) * height_, ndc.z * 0.5f + 0.5f};
}

Vec3 Renderer::WorldRectCentre(const UiRect& rect) {
  const Canvas* canvas = Ui::CanvasOf(rect.gameObject());
  if (!canvas) return rect.transform().position();
  const Ui::ScreenRect r = WorldLayout(rect).rect();
  return canvas->transform().TransformPoint(Vec3(r.x + r.w * 0.5f, r.y + r.h * 0.5f, 0));
}

Renderer::Renderer(bool gles, std::shared_ptr<const Font> font) : impl_(std::make_unique<Impl>()) {
  if (!font) throw std::runtime_error("renderer: no font");
  impl_->gles = gles;
  impl_->font = std::move(font);
  impl_->Init();
}

Renderer::~Renderer() { impl_->Release(); }

void Renderer::Draw(World& world, int width, int height, int targetWidth, int targetHeight) {
  Impl& d = *impl_;
  stats_ = RenderStats{};
  d.drawCalls = 0;
  width = std::max(width, 1);
  height = std::max(height, 1);

  const CameraSetup cam = SetUpCamera(world, width, height);
  const glm::mat4 viewProj = cam.proj * cam.view;
  const glm::mat4 invView = glm::inverse(cam.view);
  const Vec3 eye = Vec3(invView[3]);
  d.viewProj = viewProj;
  d.frameW = float(width);
  d.frameH = float(height);
  d.triangles = 0;

  d.Collect(world, cam.view, stats_);
  d.SyncAtlas();
  d.BeginFrame(targetWidth > 0 ? targetWidth : width, targetHeight > 0 ? targetHeight : height, cam.background);
  // Where the horizon crosses the frame: a point far ahead at the eye's height.
  const Vec3 ahead = Vec3(invView[2]);
  const Vec3 level =
      glm::length(Vec3(ahead.x, 0, ahead.z)) > 1e-4f ? glm::normalize(Vec3(ahead.x, 0, ahead.z)) : Vec3(0, 0, 1);
  const glm::vec4 far = viewProj * glm::vec4(eye + level * 1000.0f, 1.0f);
  d.DrawSky(cam.background, far.w > 0 ? std::clamp(far.y / far.w, -1.0f, 1.0f) : -1.0f);
  d.DrawMeshes(viewProj, eye, cam.background);
  // Everything after the meshes blends over them and leaves the depth buffer as it is.
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  d.DrawShadows(viewProj);
  d.DrawTrails(viewProj);
  d.DrawParticles(viewProj, invView);
  d.DrawLabels(cam.view, cam.proj);
  d.DrawScreenUi(world.input());

  glBindVertexArray(0);
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  stats_.drawCalls = d.drawCalls;
  stats_.triangles = d.triangles;
  // One byte a texel, and a third more for the mipmaps.
  stats_.textureBytes = static_cast<long long>(d.font->atlasWidth()) * d.font->atlasHeight() * 4 / 3;
}

void Renderer::LayOut(World& world, int width, int height) {
  Impl& d = *impl_;
  stats_ = RenderStats{};
  width = std::max(width, 1);
  height = std::max(height, 1);
  const CameraSetup cam = SetUpCamera(world, width, height);
  d.viewProj = cam.proj * cam.view;
  d.frameW = float(width);
  d.frameH = float(height);
  d.Collect(world, cam.view, stats_);
}

const std::vector<LabelBox>& Renderer::labelBoxes() const { return impl_->shown; }
const std::vector<LabelBox>& Renderer::labelsLeftOut() const { return impl_->leftOut; }

void Renderer::Impl::BeginFrame(int width, int height, Vec3 background) {
  glViewport(0, 0, width, height);
  glClearColor(background.x, background.y, background.z, 1.0f);
  glClearDepthf(1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
}

// A sky gradient behind everything: deeper blue at the top of the frame, the fog colour at the
// horizon and below, so that far meshes fade into it.
void Renderer::Impl::DrawSky(Vec3 horizon, float h) {
  glUseProgram(spriteProg);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas);
  glUniform1i(spriteU.atlas, 0);
  const glm::mat4 identity(1.0f);
  glUniformMatrix4fv(spriteU.view, 1, GL_FALSE, glm::value_ptr(identity));
  glUniformMatrix4fv(spriteU.proj, 1, GL_FALSE, glm::value_ptr(identity));
  glUniform1f(spriteU.depthPull, 0.0f);
  const glm::vec2 uv{font->solidU(), font->solidV()};
  const glm::vec4 top{horizon * Vec3(0.45f, 0.62f, 0.9f), 1.0f}, low{horizon, 1.0f};
  const glm::vec4 none{0, 0, 0, 0};
  auto v = [&](float x, float y, glm::vec4 c) { return SpriteVertex{Vec3(x, y, 0), uv, c, none, -1.0f}; };
  // The gradient spans from the horizon up a frame's height; above the frame's top it is cut.
  const float span = 2.0f;
  const glm::vec4 atTop = glm::mix(low, top, std::clamp((1.0f - h) / span, 0.0f, 1.0f));
  const SpriteVertex quad[12] = {v(-1, h, low),  v(1, h, low),    v(1, 1, atTop), v(-1, h, low),
                                 v(1, 1, atTop), v(-1, 1, atTop), v(-1, -1, low), v(1, -1, low),
                                 v(1, h, low),   v(-1, -1, low),  v(1, h, low),   v(-1, h, low)};
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glBindVertexArray(spriteVao);
  glBindBuffer(GL_ARRAY_BUFFER, spriteVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STREAM_DRAW);
  glDrawArrays(GL_TRIANGLES, 0, 12);
  DrawCall(4);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
}

// One instanced draw per shape in use, lit by a sun with a soft ramp, a hemisphere of sky and
// ground light and a rim along the silhouettes, and fogged with distance.
void Renderer::Impl::DrawMeshes(const glm::mat4& viewProj, Vec3 eye, Vec3 background) {
  if (allMeshes.empty()) return;
  glUseProgram(meshProg);
  glUniformMatrix4fv(meshU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  const Vec3 light = glm::normalize(Vec3(-0.35f, -1.0f, 0.55f));
  glUniform3fv(meshU.lightDir, 1, glm::value_ptr(light));
  glUniform3fv(meshU.eye, 1, glm::value_ptr(eye));
  glUniform3fv(meshU.fogColor, 1, glm::value_ptr(background));
  glUniform2f(meshU.fog, 45.0f, 140.0f);
  Upload(meshInstances, allMeshes);
  std::size_t base = 0;
  for (int s = 0; s < kShapeCount; ++s) {
    const std::size_t n = meshes[s].size();
    if (n == 0) continue;
    glBindVertexArray(shapeVao[s]);
    glBindBuffer(GL_ARRAY_BUFFER, meshInstances);
    const std::size_t off = base * sizeof(MeshInstance);
    for (int col = 0; col < 4; ++col)
      InstanceAttrib(GLuint(2 + col), 4, sizeof(MeshInstance), off + sizeof(glm::vec4) * col);
    InstanceAttrib(6, 4, sizeof(MeshInstance), off + offsetof(MeshInstance, color));
    glDrawElementsInstanced(GL_TRIANGLES, shapeIndexCount[s], GL_UNSIGNED_SHORT, nullptr, GLsizei(n));
    DrawCall(static_cast<long long>(shapeIndexCount[s] / 3) * static_cast<long long>(n));
    base += n;
  }
}

void Renderer::Impl::DrawShadows(const glm::mat4& viewProj) {
  if (shadows.empty()) return;
  glUseProgram(shadowProg);
  glUniformMatrix4fv(shadowU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1f(shadowU.floorY, 0.02f);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(-1.0f, -4.0f);
  glBindVertexArray(shadowVao);
  Upload(shadowInstances, shadows);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(shadows.size()));
  DrawCall(2 * static_cast<long long>(shadows.size()));
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::Impl::DrawTrails(const glm::mat4& viewProj) {
  if (trail.empty()) return;
  glUseProgram(trailProg);
  glUniformMatrix4fv(trailU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glBindVertexArray(trailVao);
  Upload(trailVbo, trail);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(trail.size()));
  DrawCall(static_cast<long long>(trail.size() / 3));
}

// Camera-facing quads: the view's right and up axes span each one.
void Renderer::Impl::DrawParticles(const glm::mat4& viewProj, const glm::mat4& invView) {
  if (particles.empty()) return;
  glUseProgram(particleProg);
  glUniformMatrix4fv(particleU.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  const Vec3 right = Vec3(invView[0]), up = Vec3(invView[1]);
  glUniform3fv(particleU.right, 1, glm::value_ptr(right));
  glUniform3fv(particleU.up, 1, glm::value_ptr(up));
  glBindVertexArray(particleVao);
  Upload(particleInstances, particles);
  glDrawArraysInstanced(GL_TRIANGLES, 0, 6, GLsizei(particles.size()));
  DrawCall(2 * static_cast<long long>(particles.size()));
}

// World-space labels through the sprite program; it stays bound for the screen UI.
void Renderer::Impl::DrawLabels(const glm::mat4& view, const glm::mat4& proj) {
  glUseProgram(spriteProg);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlas);
  glUniform1i(spriteU.atlas, 0);
  glBindVertexArray(spriteVao);
  if (labels.empty()) return;
  // Labels sit on or in their props: pulled towards the camera so the prop does not hide them,
  // while a figure standing in front still does.
  DrawSprites(labels, view, proj, 0.35f);
}

void Renderer::Impl::DrawSprites(const std::vector<SpriteVertex>& vertices, const glm::mat4& view,
                                 const glm::mat4& proj, float depthPull) {
  glUniformMatrix4fv(spriteU.view, 1, GL_FALSE, glm::value_ptr(view));
  glUniformMatrix4fv(spriteU.proj, 1, GL_FALSE, glm::value_ptr(proj));
  glUniform1f(spriteU.depthPull, depthPull);
  Upload(spriteVbo, vertices);
  glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices.size()));
  DrawCall(static_cast<long long>(vertices.size() / 3));
}

// The screen UI over everything, with the sprite program DrawLabels bound.
void Renderer::Impl::DrawScreenUi(const Input& input) {
  if (screen.empty()) return;
  glDisable(GL_DEPTH_TEST);
  // UI rects are in the world's screen pixels; they map onto the whole frame.
  const glm::mat4 ortho = glm::ortho(0.0f, float(std::max(input.screenWidth(), 1)), 0.0f,
                                     float(std::max(input.screenHeight(), 1)), -1.0f, 1.0f);
  DrawSprites(screen, glm::mat4(1.0f), ortho, 0.0f);
}

std::vector<std::uint8_t> Renderer::ReadPixels(int width, int height) {
  std::vector<std::uint8_t> px(std::size_t(width) * std::size_t(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  // GL gives rows from the bottom; images store them from the top.
  const std::size_t row = std::size_t(width) * 4;
  for (int y = 0; y < height / 2; ++y)
    std::swap_ranges(px.begin() + std::ptrdiff_t(y * row), px.begin() + std::ptrdiff_t((y + 1) * row),
                     px.begin() + std::ptrdiff_t((height - 1 - y) * row));
  return px;
}

}  // namespace platform
