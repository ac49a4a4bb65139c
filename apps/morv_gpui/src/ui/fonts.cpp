#include "ui/fonts.hpp"

#include <atomic>
#include <cmath>
#include <iterator>
#include <limits>
#include <thread>

#include "morv_core/log.hpp"
#include "ui/font_file.hpp"
#include "ui/font_metrics.hpp"
#include "ui/glyph_strip.hpp"

namespace morv_native::ui {
namespace {

constexpr std::string_view kLog = "morv_native::ui";

const std::filesystem::path kMonaco = "/System/Library/Fonts/Monaco.ttf";
const std::filesystem::path kHiragino = "/System/Library/Fonts/Hiragino Sans GB.ttc";
const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::filesystem::path kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::filesystem::path kDejaVuMonoOblique =
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Oblique.ttf";
const std::filesystem::path kWqyCjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const std::filesystem::path kNotoEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

// The UI fonts cover Latin, Greek, Cyrillic, general punctuation to
// dingbats (arrows, box drawing, block elements, geometric shapes, symbols)
// and the replacement character. Only what the first frame needs is in the
// atlas as built: Latin-1 and the few other characters of the program's own
// texts. The rest is rasterised apart and joins it a moment later, as a
// glyph from it, in a name or a file, is rare on the first frame and would
// only be shown then. Zero-terminated pairs; ImGui keeps the pointer.
const ImWchar kFirstRanges[] = {
    0x0020, 0x00FF,  // Latin-1
    0x03C0, 0x03C0,  // the Pi agent's mark
    0x2019, 0x2019,  // apostrophe
    0x2026, 0x2026,  // ellipsis
    0x2192, 0x2192,  // rename arrow
    0x2197, 0x2197,  // external link
    0x2212, 0x2212,  // minus
    0xFFFD, 0xFFFD,  // replacement
    0,
};
const ImWchar kLaterRanges[] = {
    0x0100, 0x024F,  // Latin Extended
    0x0370, 0x03FF,  // Greek
    0x0400, 0x04FF,  // Cyrillic
    0x2000, 0x27BF,  // punctuation, arrows, technical, box drawing, blocks, shapes, dingbats
    0,
};

// The terminal's ImGui font only measures cells and writes the pane's
// waiting text: its glyphs come from the terminal's own cache.
const ImWchar kTerminalRanges[] = {
    0x0020, 0x007E,  // ASCII
    0x2026, 0x2026,  // ellipsis
    0xFFFD, 0xFFFD,  // replacement
    0,
};

// CJK faces are merged into every size of the proportional and monospace
// families, as names the user gave (titles, branches, paths) and the lines
// of a diff come in any of them; but only once rasterised apart from the
// atlas, which so many glyphs would make too slow to build for the first
// frame. Both families fall back to the same CJK face, so the glyphs of a
// size that both have are drawn once (see `GlyphStrip`).
// The terminal's cells come from its own glyph cache, which takes them from
// the CJK face when a screen first shows them.
bool wants_cjk(Family family) { return family != Family::Terminal; }

// The common CJK set: the ideographs of everyday simplified Chinese and of
// Japanese (its kanji in common and personal-name use, such as 語), kana,
// CJK punctuation and full-width forms. Made once; ImGui keeps the pointer.
const ImWchar* cjk_ranges() {
  static const ImVector<ImWchar> ranges = [] {
    ImFontAtlas atlas;
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(atlas.GetGlyphRangesChineseSimplifiedCommon());
    builder.AddRanges(atlas.GetGlyphRangesJapanese());
    ImVector<ImWchar> built;
    builder.BuildRanges(&built);
    return built;
  }();
  return ranges.Data;
}

const std::vector<float>& sizes_of(Family family) {
  static const std::vector<float> proportional{10, 11, 12, 13, 15};
  static const std::vector<float> monospace{11, 12, 13};
  static const std::vector<float> terminal{Fonts::kTerminalPoints};
  switch (family) {
    case Family::Proportional:
      return proportional;
    case Family::Monospace:
      return monospace;
    case Family::Terminal:
      return terminal;
  }
  return terminal;
}

// How many times taller the atlas grows when the deferred glyphs join it.
// The first frames' texture holds only their own glyphs, a small part of
// the whole, which a software renderer would otherwise clear and copy in
// full before the first picture.
constexpr int kAtlasGrowth = 16;

// CJK glyphs are many and dense: no horizontal oversampling for them keeps
// their part of the atlas small.
int oversample_of(const FontFace& face) { return face.cjk ? 1 : 2; }

// ImGui's size (ascent minus descent) of `face` at `points` per em.
float size_pixels(const FontFace& face, float points, float scale) {
  return points * scale * imgui_size_per_em(face.file);
}

// Adds `face` at `points` to `atlas`, from the bytes of its file: as a font
// of its own, or merged into `into`.
ImFont* add_face(ImFontAtlas& atlas, ImFont* into, const FontFace& face, const FontFile& file,
                 Family family, float points, float scale) {
  if (file.empty()) return nullptr;
  ImFontConfig config;
  config.MergeMode = into != nullptr;
  config.DstFont = into;
  config.OversampleH = oversample_of(face);
  config.PixelSnapH = false;
  // Each face is sized by its own em, so merged glyphs match in size.
  config.SizePixels = size_pixels(face, points, scale);
  const ImWchar* ranges = family == Family::Terminal ? kTerminalRanges : kFirstRanges;
  // ImGui copies bytes it is not to own and frees those it owns. Handed the
  // mapping as its own, then told it is not, it neither copies nor frees
  // it: every size of a face reads the one mapping, which only reads.
  ImFont* font =
      atlas.AddFontFromMemoryTTF(const_cast<unsigned char*>(file.data()),
                                 static_cast<int>(file.size()), config.SizePixels, &config, ranges);
  atlas.ConfigData.back().FontDataOwnedByAtlas = false;
  return font;
}

}  // namespace

// The glyphs being rasterised, and the fonts they will join.
struct Fonts::DeferredGlyphs {
  std::vector<ImFont*> into;
  std::vector<StripRequest> requests;
  std::unique_ptr<GlyphStrip> strip;
  bool started = false;
  std::atomic<bool> done{false};
  std::thread thread;

  ~DeferredGlyphs() {
    if (thread.joinable()) thread.join();
  }
};

Fonts::Fonts() = default;
Fonts::Fonts(Fonts&&) noexcept = default;
Fonts& Fonts::operator=(Fonts&&) noexcept = default;
Fonts::~Fonts() = default;

ImFont* Fonts::add_family(ImFontAtlas& atlas, const std::vector<FontFace>& faces, Family family,
                          float points) {
  ImFont* font = nullptr;
  const auto defer = [&](const FontFace& face, const ImWchar* ranges) {
    if (!deferred_) deferred_ = std::make_unique<DeferredGlyphs>();
    deferred_->into.push_back(font);
    deferred_->requests.push_back(
        {face.file, size_pixels(face, points, scale_), ranges, oversample_of(face)});
  };
  for (const FontFace& face : faces) {
    if (face.cjk && (font == nullptr || !wants_cjk(family))) continue;
    if (face.cjk) {
      defer(face, cjk_ranges());
      continue;
    }
    auto [file, opened] = font_files_.try_emplace(face.file);
    if (opened) file->second = FontFile::open(face.file);
    ImFont* added = add_face(atlas, font, face, file->second, family, points, scale_);
    if (font == nullptr) font = added;
    // In the order of the faces, so that each code point comes from the
    // first face that has it, as when they are merged in one build.
    if (family != Family::Terminal) defer(face, kLaterRanges);
  }
  return font;
}

void Fonts::start_deferred(std::function<void()> on_ready) {
  DeferredGlyphs* d = deferred_.get();
  if (d == nullptr || d->started) return;
  d->started = true;
  auto body = [d, on_ready = std::move(on_ready)] {
    d->strip->rasterise();
    d->done.store(true, std::memory_order_release);
    if (on_ready) on_ready();
  };
  auto started = threads_->start("morv-glyphs", body);
  if (started) {
    d->thread = std::move(*started);
    return;
  }
  morv_core::log::warn(kLog, "rasterising the deferred glyphs on the loading thread",
                       {{"error", started.error()}});
  body();
}

bool Fonts::has_deferred() const { return deferred_ != nullptr && deferred_->started; }

void Fonts::release_sources(ImFontAtlas& atlas) {
  atlas.ClearInputData();
  font_files_.clear();
}

bool Fonts::join_deferred(ImFontAtlas& atlas, bool wait) {
  if (!has_deferred()) return false;
  if (!wait && !deferred_->done.load(std::memory_order_acquire)) return false;
  if (deferred_->thread.joinable()) deferred_->thread.join();
  const DeferredGlyphs& d = *deferred_;
  const bool joined = d.strip->height() > 0 && merge_strip(atlas, *d.strip, kAtlasGrowth, d.into);
  if (!joined && d.strip->height() > 0)
    morv_core::log::warn(kLog, "the deferred glyphs do not fit the font atlas", {});
  deferred_.reset();
  return joined;
}

std::vector<std::filesystem::path> terminal_italic_faces(const FontProbe& probe) {
  if (probe(kDejaVuMonoOblique)) return {kDejaVuMonoOblique};
  return {};
}

std::optional<std::filesystem::path> emoji_face(const FontProbe& probe) {
  if (probe(kNotoEmoji)) return kNotoEmoji;
  return std::nullopt;
}

std::vector<std::filesystem::path> terminal_last_faces(const FontProbe& probe) {
  if (probe(kDejaVuSans)) return {kDejaVuSans};
  return {};
}

std::vector<FontFace> monospace_family(const FontProbe& probe) {
  std::vector<FontFace> faces;
  if (probe(kDejaVuMono)) faces.push_back({"DejaVu Sans Mono", kDejaVuMono});
  if (probe(kWqyCjk)) faces.push_back({"WenQuanYi Micro Hei", kWqyCjk, true});
  return faces;
}

std::vector<FontFace> proportional_family(const FontProbe& probe) {
  std::vector<FontFace> faces;
  if (probe(kDejaVuSans)) faces.push_back({"DejaVu Sans", kDejaVuSans});
  if (probe(kWqyCjk)) faces.push_back({"WenQuanYi Micro Hei", kWqyCjk, true});
  return faces;
}

std::vector<FontFace> terminal_family(const FontProbe& probe) {
  std::vector<FontFace> faces;
  if (probe(kMonaco)) faces.push_back({"morv-monaco", kMonaco});
  if (probe(kHiragino)) faces.push_back({"morv-cjk", kHiragino, true});
  for (FontFace& face : monospace_family(probe)) faces.push_back(std::move(face));
  return faces;
}

Fonts Fonts::load(ImFontAtlas& atlas, float content_scale, const ToolkitDeps& deps) {
  const FontProbe& probe = deps.font_readable;
  Fonts fonts;
  fonts.threads_ = deps.threads;
  fonts.scale_ = content_scale > 0.0f ? content_scale : 1.0f;
  // The texture as tall as its glyphs need: rounded up to a power of two it
  // can be nearly twice that. Its width is fixed before the atlas is built,
  // as the deferred glyphs are packed to it first; it is the width ImGui
  // would choose for these glyphs at this scale.
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  atlas.TexDesiredWidth = fonts.scale_ > 1.5f ? 4096 : 2048;
  fonts.terminal_faces_ = terminal_family(probe);
  const std::vector<FontFace> proportional = proportional_family(probe);
  const std::vector<FontFace> monospace = monospace_family(probe);
  // The first font added is ImGui's default: proportional 13 pt.
  std::vector<std::pair<Family, const std::vector<FontFace>*>> families{
      {Family::Proportional, &proportional},
      {Family::Monospace, &monospace},
      {Family::Terminal, &fonts.terminal_faces_}};
  if (!proportional.empty()) {
    fonts.fonts_[{Family::Proportional, 13}] =
        fonts.add_family(atlas, proportional, Family::Proportional, 13);
  }
  for (const auto& [family, faces] : families) {
    if (faces->empty()) continue;
    for (float size : sizes_of(family)) {
      if (fonts.fonts_.contains({family, size})) continue;
      fonts.fonts_[{family, size}] = fonts.add_family(atlas, *faces, family, size);
    }
  }
  if (fonts.fonts_.empty()) atlas.AddFontDefault();
  if (fonts.deferred_) {
    // Packed now, so that the atlas is built tall enough for them to join
    // it grown by `kAtlasGrowth` (merge_strip); ImGui packs its atlas a
    // padding narrower than the texture. A rectangle one pixel wide holds
    // the height: ImGui makes the texture a row taller than what it packs.
    DeferredGlyphs& d = *fonts.deferred_;
    d.strip =
        std::make_unique<GlyphStrip>(d.requests, atlas.TexDesiredWidth - atlas.TexGlyphPadding);
    const int rows = strip_fitting_rows(d.strip->height(), kAtlasGrowth);
    if (rows > 1) atlas.AddCustomRectRegular(1, rows - 1);
  }
  GlyphCacheOptions glyphs;
  for (const FontFace& face : fonts.terminal_faces_) glyphs.faces.push_back(face.file);
  glyphs.italic_faces = terminal_italic_faces(probe);
  glyphs.emoji = emoji_face(probe);
  glyphs.last_faces = terminal_last_faces(probe);
  glyphs.points = kTerminalPoints;
  glyphs.scale = fonts.scale_;
  fonts.terminal_glyphs_ = std::make_unique<GlyphCache>(std::move(glyphs));
  return fonts;
}

ImFont* Fonts::get(Family family, float points) const {
  // Sizes are in order within a family, so the nearest is the first at or
  // above `points` or the one before it; a tie goes to the smaller.
  ImFont* best = nullptr;
  const auto above = fonts_.lower_bound({family, points});
  if (above != fonts_.end() && above->first.first == family) best = above->second;
  if (above != fonts_.begin()) {
    const auto below = std::prev(above);
    if (below->first.first == family &&
        (best == nullptr ||
         std::fabs(below->first.second - points) <= std::fabs(above->first.second - points)))
      best = below->second;
  }
  if (best == nullptr && family == Family::Terminal) return get(Family::Monospace, points);
  if (best == nullptr)
    return ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
  return best;
}

}  // namespace morv_native::ui
