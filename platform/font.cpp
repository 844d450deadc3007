#include "platform/font.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include <stb/stb_truetype.h>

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

std::shared_ptr<const Font> Font::Load(const std::string& path, float pixelHeight) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("font file '" + path + "' cannot be opened");
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  stbtt_fontinfo info;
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
  font->atlas_.assign(std::size_t(font->atlasW_) * font->atlasH_, 0);
  stbtt_pack_context pc;
  if (!stbtt_PackBegin(&pc, font->atlas_.data(), font->atlasW_, font->atlasH_, 0, 2, nullptr))
    throw std::runtime_error("font file '" + path + "': cannot start the glyph atlas");
  std::vector<stbtt_packedchar> packed(kLast - kFirst + 1);
  stbtt_pack_range range{};
  range.font_size = pixelHeight;
  range.first_unicode_codepoint_in_range = int(kFirst);
  range.num_chars = int(kLast - kFirst + 1);
  range.chardata_for_range = packed.data();
  const int ok = stbtt_PackFontRanges(&pc, data.data(), 0, &range, 1);
  stbtt_PackEnd(&pc);
  if (!ok) throw std::runtime_error("font file '" + path + "': glyphs do not fit the atlas");
  // A solid 4 x 4 block in the bottom-right corner, away from where packing starts.
  for (int y = font->atlasH_ - 4; y < font->atlasH_; ++y)
    for (int x = font->atlasW_ - 4; x < font->atlasW_; ++x) font->atlas_[std::size_t(y) * font->atlasW_ + x] = 255;

  font->glyphs_.resize(packed.size());
  for (std::size_t i = 0; i < packed.size(); ++i) {
    float px = 0, py = 0;
    stbtt_aligned_quad q;
    stbtt_GetPackedQuad(packed.data(), font->atlasW_, font->atlasH_, int(i), &px, &py, &q, 0);
    font->glyphs_[i] = Glyph{q.x0, q.y0, q.x1, q.y1, q.s0, q.t0, q.s1, q.t1, packed[i].xadvance};
  }
  return font;
}

const Font::Glyph& Font::GlyphOf(std::uint32_t cp) const {
  if (cp < kFirst || cp > kLast) cp = '?';
  return glyphs_[cp - kFirst];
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
