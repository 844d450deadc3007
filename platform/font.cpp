#include "platform/font.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

// The rectangle packer's header first: the truetype packer then uses it, and its rectangles are
// a public type (stb_impl.cpp builds both the same way).
// clang-format off
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
// clang-format on

namespace platform {

namespace {

constexpr std::uint32_t kFirst = 32, kLast = 255;

bool Readable(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return f.good();
}

std::vector<std::string> SystemFontCandidates() {
  std::string dirs = "/usr/local/share:/usr/share";
  if (const char* xdg = std::getenv("XDG_DATA_DIRS"); xdg && *xdg) dirs = xdg;
  std::vector<std::string> out;
  std::stringstream ss(dirs);
  std::string d;
  while (std::getline(ss, d, ':'))
    if (!d.empty()) {
      out.push_back(d + "/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
      out.push_back(d + "/fonts/truetype/dejavu/DejaVuSans.ttf");
    }
  return out;
}

// Decodes one UTF-8 sequence; malformed bytes decode as '?'.
std::uint32_t NextCodepoint(const std::string& s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i++]);
  if (b < 0x80) return b;
  int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
  if (extra < 0) return '?';
  std::uint32_t cp = b & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return '?';
    cp = (cp << 6) | (static_cast<unsigned char>(s[i++]) & 0x3F);
  }
  return cp;
}

}  // namespace

std::string Font::Locate(const std::string& configured) {
  if (!configured.empty()) {
    if (!Readable(configured)) throw std::runtime_error("font file '" + configured + "' (configured) cannot be read");
    return configured;
  }
  if (const char* env = std::getenv("BLAZE_FONT"); env && *env) {
    if (!Readable(env))
      throw std::runtime_error(std::string("font file '") + env + "' (from BLAZE_FONT) cannot be read");
    return env;
  }
  const auto candidates = SystemFontCandidates();
  for (const auto& c : candidates)
    if (Readable(c)) return c;
  std::string msg =
      "no font found: install the Debian package fonts-dejavu-core or set BLAZE_FONT to a .ttf file; looked for";
  for (const auto& c : candidates) msg += " " + c;
  throw std::runtime_error(msg);
}

// The font file and stb's packing state, kept while glyphs wait to be baked: each glyph is drawn
// into the place the packing gave it, by the same call that bakes them all at once.
struct Font::Baker {
  std::vector<unsigned char> data;
  stbtt_fontinfo info{};
  stbtt_pack_context pack{};
  std::vector<stbrp_rect> rects;
  std::vector<stbtt_packedchar> packed;
  // The first codepoint the font lacks: those after it share its glyph (their boxes are empty).
  std::size_t missing = SIZE_MAX;
  ~Baker() { stbtt_PackEnd(&pack); }
};

Font::Font() = default;
Font::~Font() = default;

std::shared_ptr<const Font> Font::Load(const std::string& path, float pixelHeight, Baking baking) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("font file '" + path + "' cannot be opened");
  auto baker = std::make_unique<Baker>();
  // Read whole: a character at a time took most of the load in the browser.
  f.seekg(0, std::ios::end);
  const std::streamoff size = f.tellg();
  f.seekg(0, std::ios::beg);
  baker->data.resize(size > 0 ? std::size_t(size) : 0);
  if (size > 0 && !f.read(reinterpret_cast<char*>(baker->data.data()), size))
    throw std::runtime_error("font file '" + path + "' cannot be read");
  const std::vector<unsigned char>& data = baker->data;
  stbtt_fontinfo& info = baker->info;
  if (data.size() < 12 || !stbtt_InitFont(&info, data.data(), stbtt_GetFontOffsetForIndex(data.data(), 0)))
    throw std::runtime_error("font file '" + path + "' is not a TrueType font");

  auto font = std::shared_ptr<Font>(new Font());
  font->path_ = path;
  font->pixelHeight_ = pixelHeight;
  const float scale = stbtt_ScaleForPixelHeight(&info, pixelHeight);
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  font->ascent_ = float(asc) * scale;
  font->descent_ = float(desc) * scale;

  font->atlasW_ = 2048;
  font->atlasH_ = 1024;
  {
    // Zeroed in one go and copied as a block: filling the vector a byte at a time is slow where
    // the code is built for size (the browser's).
    const std::size_t texels = std::size_t(font->atlasW_) * font->atlasH_;
    const auto zeros = std::make_unique<std::uint8_t[]>(texels);
    font->atlas_.assign(zeros.get(), zeros.get() + texels);
  }
  stbtt_pack_context& pc = baker->pack;
  if (!stbtt_PackBegin(&pc, font->atlas_.data(), font->atlasW_, font->atlasH_, 0, 2, nullptr))
    throw std::runtime_error("font file '" + path + "': cannot start the glyph atlas");
  // What stbtt_PackFontRanges does, with the drawing left for later: every glyph's box, then
  // their places.
  const std::size_t count = kLast - kFirst + 1;
  baker->packed.assign(count, stbtt_packedchar{});
  baker->rects.assign(count, stbrp_rect{});
  stbtt_pack_range range{};
  range.font_size = pixelHeight;
  range.first_unicode_codepoint_in_range = int(kFirst);
  range.num_chars = int(count);
  range.chardata_for_range = baker->packed.data();
  info.userdata = pc.user_allocator_context;
  const int n = stbtt_PackFontRangesGatherRects(&pc, &info, &range, 1, baker->rects.data());
  stbtt_PackFontRangesPackRects(&pc, baker->rects.data(), n);
  for (std::size_t i = 0; i < count && baker->missing == SIZE_MAX; ++i)
    if (stbtt_FindGlyphIndex(&info, int(kFirst + i)) == 0) baker->missing = i;
  for (const stbrp_rect& r : baker->rects)
    if (!r.was_packed) throw std::runtime_error("font file '" + path + "': glyphs do not fit the atlas");
  // A solid 4 x 4 block in the bottom-right corner, away from where packing starts.
  for (int y = font->atlasH_ - 4; y < font->atlasH_; ++y)
    for (int x = font->atlasW_ - 4; x < font->atlasW_; ++x) font->atlas_[std::size_t(y) * font->atlasW_ + x] = 255;

  font->glyphs_.assign(count, Glyph{});
  font->baked_.assign(count, false);
  font->baker_ = std::move(baker);
  if (baking == Baking::kAll) font->BakeAll();
  return font;
}

void Font::Bake(std::size_t i) const {
  Baker& b = *baker_;
  stbtt_pack_range range{};
  range.font_size = pixelHeight_;
  range.first_unicode_codepoint_in_range = int(kFirst + i);
  range.num_chars = 1;
  range.chardata_for_range = &b.packed[i];
  range.h_oversample = (unsigned char)b.pack.h_oversample;
  range.v_oversample = (unsigned char)b.pack.v_oversample;
  const stbrp_rect& r = b.rects[i];
  if (r.w == 0 && r.h == 0 && b.missing < i) {
    if (!baked_[b.missing]) Bake(b.missing);
    b.packed[i] = b.packed[b.missing];
  } else {
    stbtt_PackFontRangesRenderIntoRects(&b.pack, &b.info, &range, 1, &b.rects[i]);
  }
  float px = 0, py = 0;
  stbtt_aligned_quad q;
  stbtt_GetPackedQuad(b.packed.data(), atlasW_, atlasH_, int(i), &px, &py, &q, 0);
  glyphs_[i] = Glyph{q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, b.packed[i].xadvance};
  baked_[i] = true;
  ++atlasVersion_;
}

void Font::BakeAll() const {
  if (!baker_) return;
  for (std::size_t i = 0; i < glyphs_.size(); ++i)
    if (!baked_[i]) Bake(i);
  baker_.reset();
}

const Font::Glyph& Font::GlyphOf(std::uint32_t cp) const {
  if (cp < kFirst || cp > kLast) cp = '?';
  const std::size_t i = cp - kFirst;
  if (!baked_[i]) Bake(i);
  return glyphs_[i];
}

float Font::Layout(const std::string& utf8, std::vector<Quad>& out) const {
  float pen = 0;
  for (std::size_t i = 0; i < utf8.size();) {
    const Glyph& g = GlyphOf(NextCodepoint(utf8, i));
    if (g.x1 > g.x0) out.push_back(Quad{pen + g.x0, -g.y1, pen + g.x1, -g.y0, g.u0, g.v1, g.u1, g.v0});
    pen += g.advance;
  }
  return pen;
}

float Font::Measure(const std::string& utf8) const {
  float pen = 0;
  for (std::size_t i = 0; i < utf8.size();) pen += GlyphOf(NextCodepoint(utf8, i)).advance;
  return pen;
}

}  // namespace platform
