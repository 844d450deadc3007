// A TrueType font baked into one glyph atlas with stb_truetype, for the renderer's text.
//
// Implements: locating the font at run time (a configured path, else the BLAZE_FONT environment
// variable, else DejaVu Sans in the system font folders under $XDG_DATA_DIRS), baking the Latin-1
// glyphs into a single-channel atlas (all at once, or each when it is first laid out: the atlas
// comes out the same), and laying out a UTF-8 line as textured quads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Font {
 public:
  // One glyph quad: positions in pixels of the baked size (y up, baseline at 0) and atlas
  // coordinates in [0, 1].
  struct Quad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
  };

  // The font file to use: `configured` when not empty, else $BLAZE_FONT, else the first DejaVu
  // Sans found in the system font folders. Throws std::runtime_error saying where it looked.
  static std::string Locate(const std::string& configured = "");
  // When the glyphs are drawn into the atlas: all in Load, or each the first time a line that
  // holds it is laid out or measured (the place of every glyph is fixed in Load either way).
  enum class Baking { kAll, kOnDemand };
  // Loads the font at `pixelHeight` and places its glyphs. Throws std::runtime_error naming the
  // file.
  static std::shared_ptr<const Font> Load(const std::string& path, float pixelHeight = 96.0f,
                                          Baking baking = Baking::kAll);
  ~Font();

  // Bakes every glyph not baked yet (allocates; the atlas is then complete).
  void BakeAll() const;
  // Changes each time glyphs are baked into the atlas: the renderer uploads it again when it does.
  std::uint32_t atlasVersion() const { return atlasVersion_; }

  // Appends the quads of one line of UTF-8 text (characters outside Latin-1 show as '?').
  // Returns the advance width in baked pixels.
  float Layout(const std::string& utf8, std::vector<Quad>& out) const;
  // The advance width of a line in baked pixels.
  float Measure(const std::string& utf8) const;

  float pixelHeight() const { return pixelHeight_; }
  float ascent() const { return ascent_; }    // baked pixels above the baseline
  float descent() const { return descent_; }  // baked pixels below the baseline (negative)
  int atlasWidth() const { return atlasW_; }
  int atlasHeight() const { return atlasH_; }
  // Coverage, one byte per texel, rows from the top; a solid 4 x 4 block sits in the bottom-right corner (solidU,
  // solidV).
  const std::vector<std::uint8_t>& atlas() const { return atlas_; }
  const std::string& path() const { return path_; }
  // Atlas coordinates of a solid texel, sampled by untextured plates.
  float solidU() const { return (float(atlasW_) - 2.0f) / float(atlasW_); }
  float solidV() const { return (float(atlasH_) - 2.0f) / float(atlasH_); }

 private:
  struct Glyph {
    float x0, y0, x1, y1;  // baked quad relative to the pen, y down as stb gives it
    float u0, v0, u1, v1;
    float advance;
  };
  struct Baker;  // the font file and the packed places of the glyphs not baked yet
  Font();
  const Glyph& GlyphOf(std::uint32_t codepoint) const;
  void Bake(std::size_t index) const;

  std::string path_;
  float pixelHeight_ = 0, ascent_ = 0, descent_ = 0;
  int atlasW_ = 0, atlasH_ = 0;
  // The glyph cache: baking on demand changes these under a const Font, never what it shows.
  mutable std::vector<std::uint8_t> atlas_;
  mutable std::vector<Glyph> glyphs_;  // codepoints 32..255; index codepoint - 32
  mutable std::vector<bool> baked_;
  mutable std::uint32_t atlasVersion_ = 0;
  mutable std::unique_ptr<Baker> baker_;  // null once every glyph is baked
};

}  // namespace platform
