#include "zantorel/gui/theme/font_atlas.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <imgui_freetype.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "zantorel/base/compiled_in.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/catalog.hpp"
#include "zantorel/gui/input/text_fit.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui {

namespace {

constexpr std::string_view log_target = "zantorel_gui::fonts";

// The ranges every font bakes.
constexpr ImWchar base_ranges[] = {
    0x0020, 0x007E,  // ASCII
    0x00A0, 0x017F,  // Latin-1 and Latin Extended-A
    0x2000, 0x206F,  // general punctuation
    0x20A0, 0x20BF,  // currency signs
    0x2190, 0x21FF,  // arrows (Shift is U+21E7)
    0x2212, 0x2212,  // minus sign (the zoom-out and rotate-back shortcuts)
    0x2303, 0x2303,  // Control
    0x2318, 0x2318,  // Command
    0x2325, 0x2326,  // Option, erase to the right
    0x232B, 0x232B,  // erase to the left
    0x23CE, 0x23CE,  // return
    0x25A0, 0x25FF,  // geometric shapes
    0x2714, 0x2714,  // the heavy check mark of filled-in check boxes
    0xFFFD, 0xFFFD,  // the replacement character
    0,
};

// The first frames' ranges: what the window draws before any action of the user (the
// program's texts, a document's name), all of it in the built-in faces.
constexpr ImWchar first_frame_ranges[] = {
    0x0020, 0x007E,  // ASCII
    0x00A0, 0x00FF,  // Latin-1 (the degree, middle dot and multiplication signs)
    0x2013, 0x2014,  // dashes
    0x2018, 0x2019,  // single quotes
    0x201C, 0x201D,  // double quotes
    0x2022, 0x2022,  // bullet
    0x2026, 0x2026,  // ellipsis (also the toolkit's mark of a shortened text)
    0x2039, 0x203A,  // single angle quotes
    0x2212, 0x2212,  // minus sign
    0,
};

const ImWchar* ranges_of(BakeRanges ranges) {
    switch (ranges) {
        case BakeRanges::Base: return base_ranges;
        case BakeRanges::FirstFrames: return first_frame_ranges;
    }
    return base_ranges;
}

// The toolkit refers to the ranges a font was baked with for as long as the atlas lives.
struct AtlasRanges {
    ImVector<ImWchar> ranges;
    ImVector<ImWchar> document_ranges;
};

constexpr std::string_view document_face_prefix = "pdf-source-";

// What the atlas in use refers to: the faces' bytes and the ranges.
struct AtlasKeep {
    std::shared_ptr<const FontSet> set;
    std::shared_ptr<const void> ranges;
};

ImVector<ImWchar> glyph_ranges(const std::set<char32_t>& glyphs, BakeRanges base) {
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(ranges_of(base));
    for (char32_t c : glyphs)
        if (c <= 0xFFFF) builder.AddChar(static_cast<ImWchar>(c));
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);
    return ranges;
}

ImVector<ImWchar> document_glyph_ranges(const std::set<char32_t>& glyphs) {
    ImFontGlyphRangesBuilder builder;
    builder.AddChar(static_cast<ImWchar>(0xFFFD));
    for (char32_t c : glyphs)
        if (c >= 0x20 && c <= 0xFFFF) builder.AddChar(static_cast<ImWchar>(c));
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);
    return ranges;
}

// The characters a language's translations add to their English sources that the toolkit
// draws: a character the English text has too is drawn in English as well, and baked when
// it is drawn there.
std::set<char32_t> catalogue_glyphs(std::string_view language_code) {
    std::set<char32_t> out;
    const i18n::Language* language = i18n::Language::from_code(language_code);
    if (!language) return out;
    const std::set<char32_t>& added = language->catalog().added_characters;
    std::copy_if(added.begin(), added.upper_bound(0xFFFF), std::inserter(out, out.end()),
                 [](char32_t c) { return c != 0xFFFD; });
    return out;
}

// The ranges of one bake: every face's, and the document faces' own.
struct BakeGlyphs {
    const ImWchar* ranges = nullptr;
    const ImWchar* document = nullptr;
};

bool add_family_font(ImFontAtlas& atlas, const FontSet& set, const FontId& id, float pixels_per_point,
                     BakeGlyphs glyphs, std::vector<std::pair<FontId, ImFont*>>& out) {
    const FontFamily* family = set.family(id.family);
    if (!family) family = set.family("proportional");
    if (!family) return false;
    ImFont* font = nullptr;
    for (const std::string& name : family->faces) {
        const FontFace* face = set.face(name);
        if (!face || face->data.empty()) continue;
        ImFontConfig cfg;
        cfg.FontData = const_cast<unsigned char*>(face->data.data());
        cfg.FontDataSize = static_cast<int>(face->data.size());
        // Marked as the atlas's own so that the toolkit takes the bytes as they are instead
        // of copying them for every size (a Chinese collection is tens of megabytes);
        // `disown_font_data` gives them back before the atlas could free them.
        cfg.FontDataOwnedByAtlas = true;
        cfg.FontNo = static_cast<int>(face->face_index);
        cfg.SizePixels = id.size * pixels_per_point;
        // A document's face holds only what its page shows.
        cfg.GlyphRanges = glyphs.document && name.starts_with(document_face_prefix) ? glyphs.document : glyphs.ranges;
        cfg.MergeMode = font != nullptr;
        // The proportional faces are hinted lightly (register_font); the monospace face
        // keeps the rasteriser's full hinting, which keeps its stems on whole pixels.
        cfg.FontBuilderFlags = face->light_hinting ? ImGuiFreeTypeBuilderFlags_LightHinting : 0;
        std::snprintf(cfg.Name, sizeof cfg.Name, "%s %g", name.c_str(), static_cast<double>(id.size));
        ImFont* added = atlas.AddFont(&cfg);
        if (!font) font = added;
    }
    if (!font) return false;
    out.emplace_back(id, font);
    return true;
}

// The font bytes belong to the font set (compiled in, or kept alive with the atlas),
// never to the atlas: it must not free them when it is cleared or destroyed.
void disown_font_data(ImFontAtlas& atlas) {
    for (ImFontConfig& cfg : atlas.ConfigData) cfg.FontDataOwnedByAtlas = false;
}

bool fits(const ImFontAtlas& atlas, int max_texture_size) {
    return atlas.TexWidth <= max_texture_size && atlas.TexHeight <= max_texture_size;
}

// A bake of many fonts is split into parts of whole fonts, baked side by side on kept
// threads into atlases of their own and then stacked into one: the first fonts of a start
// are most of its wait for the first frame.
constexpr std::size_t kBakeParts = 3;
constexpr std::size_t kFontsPerPart = 4;  // fewer fonts than parts of this many are baked in one go

struct FreeAtlas {
    void operator()(ImFontAtlas* atlas) const { IM_DELETE(atlas); }
};
using OwnedAtlas = std::unique_ptr<ImFontAtlas, FreeAtlas>;
using BakedList = std::vector<std::pair<FontId, ImFont*>>;

// Bakes the fonts `ids` into `atlas`, cleared first.
bool bake_part(ImFontAtlas& atlas, const FontSet& set, std::span<const FontId> ids, float pixels_per_point,
               BakeGlyphs ranges, int desired_width, ImFontAtlasFlags flags, BakedList& out) {
    atlas.Clear();
    atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
    atlas.TexDesiredWidth = desired_width;
    atlas.Flags = flags;
    out.clear();
    for (const FontId& id : ids) add_family_font(atlas, set, id, pixels_per_point, ranges, out);
    disown_font_data(atlas);
    return out.empty() || atlas.Build();
}

// Moves the glyph coordinates of `atlas`'s fonts into a texture `width` x `height` whose
// rows from `top` hold the atlas's pixels.
void move_glyphs(ImFontAtlas& atlas, int top, int width, int height) {
    const float su = static_cast<float>(atlas.TexWidth) / static_cast<float>(width);
    const float sv = static_cast<float>(atlas.TexHeight) / static_cast<float>(height);
    const float ov = static_cast<float>(top) / static_cast<float>(height);
    for (ImFont* font : atlas.Fonts)
        for (ImFontGlyph& g : font->Glyphs) {
            g.U0 *= su;
            g.U1 *= su;
            g.V0 = g.V0 * sv + ov;
            g.V1 = g.V1 * sv + ov;
        }
}

// Stacks the parts' pixels below those of `into` and moves their fonts and the fonts'
// configurations into it; the parts keep nothing the fonts refer to.
void stack_atlases(ImFontAtlas& into, std::span<const OwnedAtlas> parts) {
    int width = into.TexWidth, height = into.TexHeight, configs = into.ConfigData.Size;
    for (const OwnedAtlas& part : parts) {
        width = std::max(width, part->TexWidth);
        height += part->TexHeight;
        configs += part->ConfigData.Size;
    }
    auto* pixels = static_cast<unsigned char*>(IM_ALLOC(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)));
    std::memset(pixels, 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    int top = 0;
    auto copy_rows = [&](const ImFontAtlas& atlas) {
        for (int row = 0; row < atlas.TexHeight; ++row)
            std::memcpy(pixels + static_cast<std::size_t>(top + row) * static_cast<std::size_t>(width),
                        atlas.TexPixelsAlpha8 + static_cast<std::size_t>(row) * static_cast<std::size_t>(atlas.TexWidth),
                        static_cast<std::size_t>(atlas.TexWidth));
    };
    copy_rows(into);
    move_glyphs(into, 0, width, height);
    const float su = static_cast<float>(into.TexWidth) / static_cast<float>(width);
    const float sv = static_cast<float>(into.TexHeight) / static_cast<float>(height);
    into.TexUvWhitePixel = ImVec2(into.TexUvWhitePixel.x * su, into.TexUvWhitePixel.y * sv);
    for (ImVec4& uv : into.TexUvLines) uv = ImVec4(uv.x * su, uv.y * sv, uv.z * su, uv.w * sv);
    top = into.TexHeight;

    // The configurations move into one array: every font's pointer into it is set again.
    const ImFontConfig* old_configs = into.ConfigData.Data;
    into.ConfigData.reserve(configs);
    for (ImFont* font : into.Fonts)
        if (font->ConfigData) font->ConfigData = into.ConfigData.Data + (font->ConfigData - old_configs);
    for (const OwnedAtlas& part : parts) {
        copy_rows(*part);
        move_glyphs(*part, top, width, height);
        top += part->TexHeight;
        const int first = into.ConfigData.Size;
        const ImFontConfig* part_configs = part->ConfigData.Data;
        for (const ImFontConfig& cfg : part->ConfigData) into.ConfigData.push_back(cfg);
        for (ImFont* font : part->Fonts) {
            if (font->ConfigData) font->ConfigData = into.ConfigData.Data + first + (font->ConfigData - part_configs);
            font->ContainerAtlas = &into;
            into.Fonts.push_back(font);
        }
        part->Fonts.clear();
        part->ConfigData.clear();
    }
    IM_FREE(into.TexPixelsAlpha8);
    if (into.TexPixelsRGBA32) IM_FREE(into.TexPixelsRGBA32);
    into.TexPixelsRGBA32 = nullptr;
    into.TexPixelsAlpha8 = pixels;
    into.TexWidth = width;
    into.TexHeight = height;
    into.TexUvScale = ImVec2(1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
}

// The fonts of `ids` into `atlas`: in one go when they are few, else in parts side by
// side, stacked into `atlas`. Answers false when a part could not be baked.
bool bake_side_by_side(ImFontAtlas& atlas, const FontSet& set, std::span<const FontId> ids, float pixels_per_point,
                       BakeGlyphs ranges, int desired_width, int max_texture_size, BakedList& out) {
    const std::size_t parts = std::min(kBakeParts, ids.size() / kFontsPerPart);
    if (parts <= 1) return bake_part(atlas, set, ids, pixels_per_point, ranges, desired_width, 0, out);
    struct Part {
        std::span<const FontId> ids;
        OwnedAtlas atlas;
        BakedList fonts;
        bool baked = false;
        std::future<void> done;
    };
    std::vector<Part> split(parts);
    // Whatever happens here, the parts' threads are done with `split` before it goes.
    struct WaitForParts {
        std::vector<Part>& split;
        ~WaitForParts() {
            for (Part& part : split)
                if (part.done.valid()) part.done.wait();
        }
    } wait_for_parts{split};
    const std::size_t per_part = (ids.size() + parts - 1) / parts;
    for (std::size_t i = 0; i < parts; ++i) {
        const std::size_t begin = std::min(ids.size(), i * per_part);
        split[i].ids = ids.subspan(begin, std::min(per_part, ids.size() - begin));
        split[i].atlas.reset(IM_NEW(ImFontAtlas)());
    }
    // The later parts go to kept threads; the first is baked here meanwhile.
    for (std::size_t i = 1; i < parts; ++i) {
        Part& part = split[i];
        auto task = [&part, &set, pixels_per_point, ranges, desired_width] {
            try {
                part.baked = bake_part(*part.atlas, set, part.ids, pixels_per_point, ranges, desired_width,
                                       ImFontAtlasFlags_NoPowerOfTwoHeight | ImFontAtlasFlags_NoMouseCursors |
                                           ImFontAtlasFlags_NoBakedLines,
                                       part.fonts);
            } catch (const std::exception& e) {
                base::log_warn(log_target, std::string("a part of the interface fonts could not be baked: ") + e.what());
            }
        };
        try {
            part.done = base::run_on_kept_thread(task);
        } catch (const std::system_error&) {
            task();
            std::promise<void> ran;
            part.done = ran.get_future();
            ran.set_value();
        }
    }
    const bool first = bake_part(atlas, set, split[0].ids, pixels_per_point, ranges, desired_width,
                                 ImFontAtlasFlags_NoPowerOfTwoHeight, out);
    bool baked = first;
    for (std::size_t i = 1; i < parts; ++i) {
        split[i].done.wait();
        baked = baked && split[i].baked;
    }
    if (!baked) return false;
    std::vector<OwnedAtlas> stacked;
    for (std::size_t i = 1; i < parts; ++i) {
        if (split[i].fonts.empty()) continue;
        out.insert(out.end(), split[i].fonts.begin(), split[i].fonts.end());
        stacked.push_back(std::move(split[i].atlas));
    }
    if (out.empty()) return true;
    stack_atlases(atlas, stacked);
    // Parts too tall stacked for the renderer are baked again in one go, as before.
    if (!fits(atlas, max_texture_size))
        return bake_part(atlas, set, ids, pixels_per_point, ranges, desired_width, 0, out);
    return true;
}

}  // namespace

std::vector<FontId> default_font_sizes() {
    std::vector<FontId> out;
    // 13.5: the tools catalogue's items, in the side panel shown at start.
    for (float s : {11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f}) out.push_back({s, "proportional"});
    // 11: the side rail's zoom read-out, drawn once a document is open.
    for (float s : {11.0f, 12.0f, 12.5f, 13.0f, 13.5f}) out.push_back({s, "medium"});
    // 15.5: the side panels' titles.
    for (float s : {10.5f, 13.5f, 14.0f, 15.5f, 16.0f, 17.0f, 18.0f}) out.push_back({s, "semibold"});
    for (float s : {12.0f, 13.0f}) out.push_back({s, "monospace"});
    return out;
}

namespace {

// A font's lookup has an entry for every character up to its highest one, and each
// font bakes the replacement character U+FFFD: some 65,000 entries (about 390 KB) a
// font for that one glyph. The replacement glyph is the font's fallback, which the
// toolkit draws, and measures, for every character past the lookup's end, so the
// lookup can end after the highest other character without changing what is drawn.
void end_lookup_before_replacement(ImFont& font) {
    constexpr ImWchar replacement = 0xFFFD;
    if (!font.FallbackGlyph || font.FallbackGlyph->Codepoint != replacement) return;
    int size = 0;
    for (const ImFontGlyph& g : font.Glyphs)
        if (g.Codepoint != replacement) size = std::max(size, static_cast<int>(g.Codepoint) + 1);
    if (size <= 0 || size >= font.IndexLookup.Size || size > font.IndexAdvanceX.Size) return;
    ImVector<ImWchar> lookup;
    lookup.resize(size);
    std::memcpy(lookup.Data, font.IndexLookup.Data, static_cast<std::size_t>(size) * sizeof(ImWchar));
    ImVector<float> advance;
    advance.resize(size);
    std::memcpy(advance.Data, font.IndexAdvanceX.Data, static_cast<std::size_t>(size) * sizeof(float));
    font.IndexLookup.swap(lookup);
    font.IndexAdvanceX.swap(advance);
}

bool in_ranges(const ImWchar* ranges, unsigned int c) {
    for (const ImWchar* r = ranges; r && r[0] != 0; r += 2)
        if (c >= r[0] && c <= r[1]) return true;
    return false;
}

// A document face opened as the rasteriser's builder opens it for one size of the atlas:
// the same size request (the full height, ascender to descender, in whole pixels).
class BakedFace {
public:
    BakedFace(FT_Library library, const ImFontConfig& cfg) : ranges_(cfg.GlyphRanges) {
        if (!library || !cfg.FontData || cfg.FontDataSize <= 0) return;
        if (FT_New_Memory_Face(library, static_cast<const FT_Byte*>(cfg.FontData), cfg.FontDataSize, cfg.FontNo, &face_) != 0) {
            face_ = nullptr;
            return;
        }
        FT_Size_RequestRec request{};
        request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
        request.height = static_cast<FT_Long>(static_cast<std::uint32_t>(cfg.SizePixels)) * 64;
        if (FT_Select_Charmap(face_, FT_ENCODING_UNICODE) != 0 || FT_Request_Size(face_, &request) != 0) {
            FT_Done_Face(face_);
            face_ = nullptr;
        }
    }
    ~BakedFace() {
        if (face_) FT_Done_Face(face_);
    }
    BakedFace(const BakedFace&) = delete;
    BakedFace& operator=(const BakedFace&) = delete;
    BakedFace(BakedFace&& other) noexcept : face_(std::exchange(other.face_, nullptr)), ranges_(other.ranges_) {}
    BakedFace& operator=(BakedFace&&) = delete;

    // Whether the atlas took the character's glyph from this face: the face maps it and
    // its configuration asked for it.
    bool holds(unsigned int c) const {
        return face_ && in_ranges(ranges_, c) && FT_Get_Char_Index(face_, c) != 0;
    }
    // The glyph's advance as the face designs it, scaled to the size and never hinted.
    std::optional<float> advance(unsigned int c) const {
        if (FT_Load_Glyph(face_, FT_Get_Char_Index(face_, c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
            return std::nullopt;
        const float advance = static_cast<float>(face_->glyph->linearHoriAdvance) / 65536.0f;
        return std::isfinite(advance) && advance >= 0 ? std::optional<float>(advance) : std::nullopt;
    }

private:
    FT_Face face_ = nullptr;
    const ImWchar* ranges_ = nullptr;
};

// The builder rounds every advance up to whole pixels, after the hinting has rounded it:
// the interface's text keeps its letters on whole pixels so. A page's text is drawn over
// the page, where those roundings add up along a long row to letters a point or more off
// the page's own: the glyphs of the document faces take the advances the face has at
// the size, and the interface faces that fill in for them keep theirs.
void take_document_face_advances(ImFont& font) {
    if (!font.ConfigData || font.ConfigDataCount <= 0 ||
        !std::string_view(font.ConfigData[0].Name).starts_with(document_face_prefix))
        return;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    {
        std::vector<BakedFace> faces;
        // The document faces lead their families: each character is the first of them that has it.
        for (int i = 0; i < font.ConfigDataCount; ++i) {
            const ImFontConfig& cfg = font.ConfigData[i];
            if (!std::string_view(cfg.Name).starts_with(document_face_prefix)) break;
            faces.emplace_back(library, cfg);
        }
        bool changed = false;
        for (ImFontGlyph& glyph : font.Glyphs) {
            if (glyph.Codepoint < 0x20) continue;  // the tab the toolkit makes of the space
            const auto owner = std::ranges::find_if(faces, [&](const BakedFace& f) { return f.holds(glyph.Codepoint); });
            if (owner == faces.end()) continue;
            if (const std::optional<float> advance = owner->advance(glyph.Codepoint)) {
                glyph.AdvanceX = *advance;
                changed = true;
            }
        }
        // The lookup of advances (the tab's and the fallback's too) made again from the glyphs.
        if (changed) font.BuildLookupTable();
    }
    FT_Done_FreeType(library);
}

}  // namespace

BakedFonts bake_fonts(ImFontAtlas& atlas, const FontSet& set, const FontBake& bake, int max_texture_size) {
    BakedFonts result;
    const float ppp = bake.pixels_per_point > 0 && std::isfinite(bake.pixels_per_point) ? bake.pixels_per_point : 1.0f;
    auto data = std::make_shared<AtlasRanges>();
    result.keep_alive = data;
    // All the extra characters, else the drawn ones alone, else none of them.
    enum class Extra { All, Drawn, None };
    for (Extra extra : {Extra::All, Extra::Drawn, Extra::None}) {
        if (extra != Extra::All && bake.glyphs.empty()) break;
        if (extra == Extra::Drawn && (bake.drawn.empty() || bake.drawn.size() >= bake.glyphs.size())) continue;
        const std::set<char32_t> none;
        const std::set<char32_t>& chosen = extra == Extra::All ? bake.glyphs : extra == Extra::Drawn ? bake.drawn : none;
        data->ranges = glyph_ranges(chosen, bake.ranges);
        data->document_ranges = document_glyph_ranges(bake.document_glyphs);
        const int desired_width = chosen.size() > 2000 ? std::min(4096, max_texture_size) : 0;
        const BakeGlyphs ranges{data->ranges.Data, data->document_ranges.Data};
        if (!bake_side_by_side(atlas, set, bake.fonts, ppp, ranges, desired_width, max_texture_size,
                               result.fonts) ||
            result.fonts.empty()) {
            base::log_warn(log_target, "the interface fonts could not be baked");
            result.fonts.clear();
            break;
        }
        for (ImFont* font : atlas.Fonts) {
            take_document_face_advances(*font);
            end_lookup_before_replacement(*font);
        }
        result.glyphs_dropped = extra != Extra::All;
        result.drawn_only = extra == Extra::Drawn;
        if (fits(atlas, max_texture_size)) break;
        base::log_warn(log_target, "the interface fonts with " + std::to_string(chosen.size()) +
                                       " further characters exceed the largest texture; baked with fewer");
    }
    if (!result.fonts.empty() && bake.light_gamma) apply_glyph_gamma(atlas, light_glyph_gamma);
    result.width = atlas.TexWidth;
    result.height = atlas.TexHeight;
    return result;
}

bool built_in_faces_cover(const FontBake& bake) {
    std::vector<char32_t> chars;
    for (const ImWchar* r = ranges_of(bake.ranges); r[0] != 0; r += 2)
        for (char32_t c = r[0]; c <= r[1]; ++c) chars.push_back(c);
    for (char32_t c : bake.glyphs)
        if (c <= 0xFFFF) chars.push_back(c);
    std::ranges::sort(chars);
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    const FontSet built_in = register_fonts();
    std::set<std::string> checked;
    for (const FontId& id : bake.fonts) {
        if (!checked.insert(id.family).second) continue;
        const FontFamily* family = built_in.family(id.family);
        if (!family) family = built_in.family("proportional");
        if (!family) return false;
        std::vector<char32_t> open = chars;
        for (const std::string& name : family->faces) {
            const FontFace* face = built_in.face(name);
            if (!face || open.empty()) continue;
            const std::vector<char32_t> found = chars_in_face(face->data, face->face_index, open);
            std::erase_if(open, [&](char32_t c) { return std::ranges::binary_search(found, c); });
        }
        if (!open.empty()) return false;
    }
    return true;
}

void apply_glyph_gamma(ImFontAtlas& atlas, float gamma) {
    if (!atlas.TexPixelsAlpha8 || atlas.TexWidth <= 0 || atlas.TexHeight <= 0) return;
    std::array<unsigned char, 256> curve{};
    for (int i = 0; i < 256; ++i)
        curve[static_cast<std::size_t>(i)] =
            static_cast<unsigned char>(std::lround(255.0 * std::pow(i / 255.0, static_cast<double>(gamma))));
    const int w = atlas.TexWidth, h = atlas.TexHeight;
    for (ImFont* font : atlas.Fonts) {
        for (const ImFontGlyph& g : font->Glyphs) {
            if (!g.Visible) continue;
            const int x0 = std::clamp(static_cast<int>(std::lround(g.U0 * static_cast<float>(w))), 0, w);
            const int x1 = std::clamp(static_cast<int>(std::lround(g.U1 * static_cast<float>(w))), 0, w);
            const int y0 = std::clamp(static_cast<int>(std::lround(g.V0 * static_cast<float>(h))), 0, h);
            const int y1 = std::clamp(static_cast<int>(std::lround(g.V1 * static_cast<float>(h))), 0, h);
            for (int y = y0; y < y1; ++y) {
                unsigned char* row = atlas.TexPixelsAlpha8 + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
                for (int x = x0; x < x1; ++x) row[x] = curve[row[x]];
            }
        }
    }
    // The renderer takes the RGBA form, which is made afresh from the coverage.
    if (atlas.TexPixelsRGBA32) {
        ImGui::MemFree(atlas.TexPixelsRGBA32);
        atlas.TexPixelsRGBA32 = nullptr;
    }
}

// Work of the font code on a kept thread. `ready` is set once its result may be taken,
// before the thread asks for the frame that takes it; `done` once the thread holds
// nothing of it any more (what waits at the end waits for this).
struct OffThreadWork {
    std::shared_ptr<std::atomic<bool>> ready = std::make_shared<std::atomic<bool>>(false);
    std::shared_future<void> done;
    bool is_ready() const { return ready->load(std::memory_order_acquire); }
    void wait() const { done.wait(); }
};

// An atlas baked off the interface thread, and the fonts it holds.
struct MadeAtlas {
    struct Free {
        void operator()(ImFontAtlas* atlas) const { IM_DELETE(atlas); }
    };
    std::shared_ptr<const FontSet> set;
    bool built_in_only = false;  // `set` holds the built-in faces alone, the system's still to be looked up
    FontBake bake;
    int max_texture_size = 8192;
    std::unique_ptr<ImFontAtlas, Free> atlas;  // none when the bake failed
    BakedFonts baked;
};

namespace {

// `work` must not throw; what it captures is let go on its thread before `ready`.
std::unique_ptr<OffThreadWork> run_off_thread(std::function<void()> work, std::shared_ptr<Repainter> repainter,
                                              const InterfaceFonts::BakeRunner& runner = {}) {
    auto off = std::make_unique<OffThreadWork>();
    auto finished = std::make_shared<std::promise<void>>();
    off->done = finished->get_future().share();
    std::function<void()> task = [work = std::move(work), ready = off->ready, finished, repainter]() mutable {
        work();
        work = nullptr;
        ready->store(true, std::memory_order_release);
        if (repainter) repainter->request_repaint();
        finished->set_value();
    };
    if (runner) {
        runner(std::move(task));
        return off;
    }
    try {
        base::run_on_kept_thread(task);
    } catch (const std::system_error& e) {
        base::log_warn(log_target, std::string("making the interface fonts here: no thread could be started: ") + e.what());
        task();
    }
    return off;
}

// The compiled-in faces are read while an atlas is baked and then not until the next
// bake: their pages of the program file need not stay in the process meanwhile.
void release_built_in_faces(const FontSet& set) {
    for (const FontFace& face : set.faces)
        if (!face.owner) base::release_compiled_pages(face.data);
}

void make_atlas(MadeAtlas& made) {
    const auto started = std::chrono::steady_clock::now();
    try {
        made.atlas.reset(IM_NEW(ImFontAtlas)());
        made.baked = bake_fonts(*made.atlas, *made.set, made.bake, made.max_texture_size);
        if (made.baked.fonts.empty()) {
            made.atlas.reset();
            return;
        }
        // The renderer takes the coverage as it is (one byte a pixel): no RGBA form is made.
        const int width = made.atlas->TexWidth, height = made.atlas->TexHeight;
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        base::log_debug(log_target, "baked " + std::to_string(made.bake.fonts.size()) + " interface fonts with " +
                                        std::to_string(made.bake.glyphs.size()) + " further characters, " +
                                        std::to_string(width) + "x" + std::to_string(height) + ", in " +
                                        std::to_string(took.count()) + " ms");
    } catch (const std::exception& e) {
        base::log_warn(log_target, std::string("the interface fonts could not be baked: ") + e.what());
        made.atlas.reset();
        made.baked = {};
    }
    if (made.set) release_built_in_faces(*made.set);
}

bool fits_renderer(const Context& ctx, const MadeAtlas& made) {
    const int max_size = ctx.texture_host() ? ctx.texture_host()->max_texture_size() : 8192;
    return made.atlas && made.baked.width <= max_size && made.baked.height <= max_size;
}

// Puts a made atlas in place of the toolkit's and registers its fonts; the atlas it
// replaces goes. An atlas that could not be made leaves the fonts in use.
void install_atlas(Context& ctx, ImFontAtlas*& atlas, MadeAtlas& made) {
    if (!fits_renderer(ctx, made)) return;
    ctx.clear_fonts();
    for (const auto& [id, font] : made.baked.fonts) ctx.register_font(id, font);
    ctx.font_bake_scale = made.bake.pixels_per_point > 0 ? made.bake.pixels_per_point : 1.0f;
    ImGui::GetIO().FontDefault = ctx.font_for({13, "proportional"});
    IM_DELETE(std::exchange(atlas, made.atlas.release()));
    ctx.memory().insert(id_of("zantorel-font-atlas"), AtlasKeep{made.set, made.baked.keep_alive});
}

void request_install(Context& ctx, std::shared_ptr<MadeAtlas> made, const OffThreadWork& work) {
    // The first fonts are waited for: a frame without them would draw the toolkit's bitmap
    // face. An atlas on its way before them (the one made ahead) is drawn meanwhile.
    const bool first = ctx.font_for({13, "proportional"}) == nullptr && !ctx.font_atlas_job_pending();
    ctx.request_font_atlas_job(FontAtlasJob{
        [&ctx, made = std::move(made)](ImFontAtlas*& atlas) { install_atlas(ctx, atlas, *made); }, work.ready,
        work.done, first});
}

}  // namespace

namespace {

// Adds to `set` the fallback faces of other scripts that have some of `wanted` and that
// the set does not hold yet, until every character is covered or none is left to try.
// Letters of the scripts whose fallback faces a set may lack: Arabic, kana and the CJK
// ideographs (a language's own name in the chooser). A symbol no face has starts no
// lookup.
bool in_fallback_scripts(char32_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0xFB50 && c <= 0xFEFF) || (c >= 0x3040 && c <= 0x30FF) ||
           (c >= 0x3400 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF);
}

// Whether one was added.
bool add_faces_covering(FontSet& set, std::span<const char32_t> wanted) {
    std::vector<char32_t> left(wanted.begin(), wanted.end());
    int added = 0;
    for (FallbackScript script : {FallbackScript::Arabic, FallbackScript::Japanese, FallbackScript::SimplifiedChinese,
                                  FallbackScript::TraditionalChinese}) {
        if (left.empty()) break;
        const std::optional<FontData> font = fallback_font(script);
        if (!font || !font->bytes) continue;
        const bool held = std::ranges::any_of(set.faces, [&](const FontFace& f) { return f.owner == font->bytes; });
        if (held) continue;
        const std::vector<char32_t> has = chars_in_face(*font->bytes, font->face_index, left);
        if (has.empty()) continue;
        const std::string name = "system-cover-" + std::to_string(++added);
        register_font(set, false, name, FontFace{{}, base::ByteView(*font->bytes), font->face_index, false, font->bytes});
        for (FontFamily& family : set.families) family.faces.push_back(name);
        std::erase_if(left, [&](char32_t c) { return std::ranges::find(has, c) != has.end(); });
    }
    return added > 0;
}

}  // namespace

FontBake first_font_bake(std::string_view language_code) {
    FontBake bake;
    bake.light_gamma = true;
    bake.fonts = default_font_sizes();
    bake.glyphs = catalogue_glyphs(language_code);
    bake.ranges = BakeRanges::FirstFrames;
    return bake;
}

EarlyFonts::EarlyFonts(InterfaceFontKind kind, FontBake guess, std::function<FontSet()> make_set)
    : kind_(kind), made_(std::make_shared<MadeAtlas>()) {
    made_->bake = std::move(guess);
    work_ = run_off_thread(
        [made = made_, make_set = std::move(make_set)] {
            base::log_debug(log_target, "the interface fonts are made ahead");
            // The system's faces could only add characters the built-in ones lack.
            made->built_in_only = built_in_faces_cover(made->bake);
            try {
                made->set = std::make_shared<const FontSet>(made->built_in_only ? register_fonts() : make_set());
            } catch (const std::exception& e) {
                base::log_warn(log_target, std::string("looking up the interface fonts failed: ") + e.what());
                made->set = std::make_shared<const FontSet>(register_fonts());
            }
            make_atlas(*made);
        },
        nullptr);
}

EarlyFonts::~EarlyFonts() { wait(); }
void EarlyFonts::wait() const { work_->wait(); }

std::unique_ptr<EarlyFonts> begin_early_fonts(std::string_view language_code) {
    const InterfaceFontKind kind = interface_font_kind(language_code);
    return std::make_unique<EarlyFonts>(kind, first_font_bake(language_code),
                                        [kind] { return add_system_fallback_fonts(kind); });
}

// A set being made on a kept thread; `set` is filled before `work` is ready. A lookup
// of faces covering drawn characters keeps the kind in hand.
struct InterfaceFonts::Lookup {
    InterfaceFontKind kind;
    bool covering = false;
    std::shared_ptr<std::optional<FontSet>> set = std::make_shared<std::optional<FontSet>>();
    std::unique_ptr<OffThreadWork> work;
};

InterfaceFonts::InterfaceFonts() = default;
// A lookup still running is waited for: it must not outlive the process's font configuration.
InterfaceFonts::~InterfaceFonts() {
    if (lookup_) lookup_->work->wait();
}

bool InterfaceFonts::atlas_coming() const { return baking_ && !baking_->is_ready(); }

void InterfaceFonts::update(Context& ctx, InterfaceFontKind kind, std::string_view language_code) {
    update_with(ctx, kind, language_code, [kind] { return add_system_fallback_fonts(kind); });
}

void InterfaceFonts::take_set(Context& ctx, std::shared_ptr<const FontSet> set, InterfaceFontKind kind) {
    if (kind_ != kind) faces_sought_ = false;
    set_ = std::move(set);
    add_document_fonts();
    kind_ = kind;
    built_in_only_ = false;
    drawn_glyphs_.clear();
    catalogue_too_large_ = false;
    // A text laid out once and then drawn from its layout (a bookmark's title) notes its
    // characters once: every character noted so far, and those noted since the last
    // update, are looked up again in the new faces.
    for (char32_t c : ctx.take_missing_glyphs()) noted_glyphs_.insert(c);
    glyphs_to_look_up_.assign(noted_glyphs_.begin(), noted_glyphs_.end());
    ctx.forget_missing_glyphs();
    // The atlas is baked again from the new faces, even for the same sizes and characters.
    requested_.reset();
}

// The set made ahead, and its atlas as the one asked for; by now the window and its
// renderer have started, so the thread has mostly finished.
void InterfaceFonts::take_early_set(Context& ctx) {
    const std::unique_ptr<EarlyFonts> early = std::move(early_);
    const auto waited_from = std::chrono::steady_clock::now();
    early->wait();
    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - waited_from);
    base::log_debug(log_target, "the fonts made ahead waited for: " + std::to_string(waited.count()) + " us");
    take_set(ctx, early->made_->set, early->kind());
    built_in_only_ = early->made_->built_in_only;
    if (!fits_renderer(ctx, *early->made_)) return;
    requested_ = early->made_->bake;
    request_install(ctx, early->made_, *early->work_);
}

// The set for another kind is made off the frame; asking for the kind in hand again
// drops the lookup (its thread ends on its own), unless the set in hand still lacks
// its system faces.
void InterfaceFonts::look_up_set(Context& ctx, InterfaceFontKind kind, const std::function<FontSet()>& make_set) {
    if (kind == kind_) {
        if (!built_in_only_ && !(lookup_ && lookup_->covering && lookup_->kind == kind)) lookup_.reset();
        return;
    }
    if (lookup_ && lookup_->kind == kind) return;
    start_lookup(ctx, kind, make_set);
}

void InterfaceFonts::start_lookup(Context& ctx, InterfaceFontKind kind, const std::function<FontSet()>& make_set) {
    auto lookup = std::make_unique<Lookup>();
    lookup->kind = kind;
    lookup->work = run_off_thread(
        [set = lookup->set, make_set] {
            try {
                *set = make_set();
            } catch (const std::exception& e) {
                base::log_warn(log_target, std::string("looking up the interface fonts failed: ") + e.what());
            }
        },
        ctx.repainter());
    lookup_ = std::move(lookup);
}

void InterfaceFonts::update_with(Context& ctx, InterfaceFontKind kind, std::string_view language_code,
                                 const std::function<FontSet()>& make_set) {
    if (!set_ && early_) take_early_set(ctx);
    if (!set_) {
        take_set(ctx, std::make_shared<const FontSet>(make_set()), kind);
    } else {
        look_up_set(ctx, kind, make_set);
    }
    take_ready_lookup(ctx);
    // What the last language drew without a glyph says nothing of the new one.
    if (language_code != language_) forget_glyphs_missing(ctx);
    take_language(language_code);
    wanted_.pixels_per_point = ctx.pixels_per_point();
    wanted_.light_gamma = !palette_or_light(ctx).dark;
    if (wanted_.fonts.empty()) wanted_.fonts = default_font_sizes();
    take_document_fonts(ctx);
    take_misses(ctx, make_set);
    take_last_bake();
    wanted_.glyphs = catalogue_too_large_ ? std::set<char32_t>{} : language_glyphs_;
    wanted_.glyphs.insert(drawn_glyphs_.begin(), drawn_glyphs_.end());
    wanted_.drawn = drawn_glyphs_;
    if (rest_waits_for_first_frame(ctx)) {
        ctx.request_repaint();  // the frame after the first takes the rest in hand
        return;
    }
    // The set of the first atlas gets its system faces before the rest is baked.
    if (built_in_only_ && !lookup_) start_lookup(ctx, *kind_, make_set);
    // While the set of a new kind is coming, the atlas waits for its faces; while an atlas
    // is baked, what was asked for since waits for it.
    // A lookup of faces for characters no face has holds nothing back.
    const bool set_waits = lookup_ && !lookup_->covering;
    if (!set_waits && !atlas_coming() && (!requested_ || *requested_ != wanted_)) request_build(ctx);
}

void InterfaceFonts::take_ready_lookup(Context& ctx) {
    if (!lookup_ || !lookup_->work->is_ready()) return;
    std::unique_ptr<Lookup> ready = std::move(lookup_);
    if (*ready->set) {
        take_set(ctx, std::make_shared<const FontSet>(std::move(**ready->set)), ready->kind);
        return;
    }
    // The set in hand stays, under the new kind, so that the lookup is not tried every frame.
    kind_ = ready->kind;
    built_in_only_ = false;
}

// The first frames' atlas is in use and all the wanted one adds is the rest of the
// ranges: it is baked once the first frame is on screen, not beside that frame's work.
bool InterfaceFonts::rest_waits_for_first_frame(const Context& ctx) const {
    if (ctx.pass() >= 2 || !requested_ || requested_->ranges != BakeRanges::FirstFrames) return false;
    FontBake first = wanted_;
    first.ranges = BakeRanges::FirstFrames;
    return first == *requested_;
}

void InterfaceFonts::take_language(std::string_view language_code) {
    if (language_code == language_) return;
    language_ = std::string(language_code);
    language_glyphs_ = catalogue_glyphs(language_code);
    catalogue_too_large_ = false;
}

// A bake that had to leave the language's characters out says so for the bakes after it:
// they ask for the drawn characters only, instead of trying the whole set again each time.
void InterfaceFonts::take_last_bake() {
    if (!last_made_ || !baking_ || !baking_->is_ready()) return;
    const std::shared_ptr<MadeAtlas> made = std::move(last_made_);
    if (made->baked.glyphs_dropped && made->bake.pixels_per_point == wanted_.pixels_per_point &&
        made->bake.glyphs.size() > made->bake.drawn.size())
        catalogue_too_large_ = true;
}

void InterfaceFonts::take_misses(Context& ctx, const std::function<FontSet()>& make_set) {
    for (const FontId& id : ctx.take_font_misses())
        if (std::find(wanted_.fonts.begin(), wanted_.fonts.end(), id) == wanted_.fonts.end() && id.size > 0 &&
            std::isfinite(id.size) && id.size <= 512)
            wanted_.fonts.push_back(id);
    std::vector<char32_t> missing = std::exchange(glyphs_to_look_up_, {});
    for (char32_t c : ctx.take_missing_glyphs()) {
        noted_glyphs_.insert(c);
        missing.push_back(c);
    }
    if (missing.empty() || !set_) return;
    // Only characters some face of the set has are worth a new atlas.
    std::set<char32_t> covered;
    for (const FontFace& face : set_->faces) {
        std::vector<char32_t> open;
        for (char32_t c : missing)
            if (!covered.contains(c)) open.push_back(c);
        if (open.empty()) break;
        for (char32_t c : chars_in_face(face.data, face.face_index, open)) covered.insert(c);
    }
    drawn_glyphs_.insert(covered.begin(), covered.end());
    std::vector<char32_t> uncovered;
    for (char32_t c : missing)
        if (!covered.contains(c) && in_fallback_scripts(c)) uncovered.push_back(c);
    if (!uncovered.empty()) seek_faces_covering(ctx, std::move(uncovered), make_set);
}

// Characters no face of the set has, such as a language's own name in another script
// than the current language's: the set is made again with the fallback faces of the
// other scripts that have some of them, once for this kind, off the frame.
void InterfaceFonts::seek_faces_covering(Context& ctx, std::vector<char32_t> uncovered,
                                         const std::function<FontSet()>& make_set) {
    if (faces_sought_ || lookup_ || !kind_ || built_in_only_) return;
    faces_sought_ = true;
    // The set in hand stays when no face has any of them.
    auto lookup = std::make_unique<Lookup>();
    lookup->kind = *kind_;
    lookup->covering = true;
    lookup->work = run_off_thread(
        [set = lookup->set, make_set, uncovered = std::move(uncovered)] {
            try {
                FontSet made = make_set();
                if (add_faces_covering(made, uncovered)) *set = std::move(made);
            } catch (const std::exception& e) {
                base::log_warn(log_target, std::string("looking up the interface fonts failed: ") + e.what());
            }
        },
        ctx.repainter());
    lookup_ = std::move(lookup);
}

namespace {

const WidgetId document_fonts_key = id_of("zantorel-document-fonts");

// The same programs by their bytes: each offer reads the page's fonts anew.
bool same_faces(const DocumentFontOffer& a, const DocumentFontOffer& b) {
    if (a.faces.size() != b.faces.size() || a.glyphs != b.glyphs) return false;
    for (std::size_t i = 0; i < a.faces.size(); ++i)
        if (a.faces[i].name != b.faces[i].name || a.faces[i].face_index != b.faces[i].face_index ||
            !std::ranges::equal(a.faces[i].data, b.faces[i].data))
            return false;
    if (a.families.size() != b.families.size()) return false;
    for (std::size_t i = 0; i < a.families.size(); ++i)
        if (a.families[i].name != b.families[i].name || a.families[i].faces != b.families[i].faces) return false;
    return true;
}

// FreeType's library for the checks of document faces, made for each check: they run
// when a paragraph's editing starts.
class FaceCheck {
public:
    FaceCheck() {
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
    }
    ~FaceCheck() {
        if (face_) FT_Done_Face(face_);
        if (library_) FT_Done_FreeType(library_);
    }
    FaceCheck(const FaceCheck&) = delete;
    FaceCheck& operator=(const FaceCheck&) = delete;

    bool open(base::ByteView program) {
        if (!library_ || program.empty()) return false;
        if (FT_New_Memory_Face(library_, program.data(), static_cast<FT_Long>(program.size()), 0, &face_) != 0) {
            face_ = nullptr;
            return false;
        }
        return FT_Select_Charmap(face_, FT_ENCODING_UNICODE) == 0 && FT_Set_Pixel_Sizes(face_, 0, 16) == 0;
    }
    // The full height the toolkit sizes the face by, in ems.
    float em_height() const {
        if (!face_ || face_->units_per_EM == 0) return 1;
        const float h = static_cast<float>(face_->ascender - face_->descender) / static_cast<float>(face_->units_per_EM);
        return std::isfinite(h) && h > 0.2f && h < 5 ? h : 1.0f;
    }
    // Loads and renders the character's glyph as the atlas would.
    bool draws(char32_t c) {
        const FT_UInt glyph = FT_Get_Char_Index(face_, c);
        if (glyph == 0) return true;  // not in the face: the family's next face draws it
        if (FT_Load_Glyph(face_, glyph, FT_LOAD_NO_BITMAP) != 0) return false;
        return FT_Render_Glyph(face_->glyph, FT_RENDER_MODE_NORMAL) == 0;
    }

private:
    FT_Library library_ = nullptr;
    FT_Face face_ = nullptr;
};

}  // namespace

bool document_face_draws(base::ByteView program, const std::set<char32_t>& glyphs) {
    FaceCheck check;
    if (!check.open(program)) return false;
    return std::ranges::all_of(glyphs, [&](char32_t c) { return c > 0xFFFF || check.draws(c); });
}

using EmHeights = std::map<std::string, float, std::less<>>;
const WidgetId em_heights_key = id_of("zantorel-document-font-heights");

void offer_document_fonts(Context& ctx, DocumentFontOffer offer) {
    EmHeights heights;
    for (const FontFamily& family : offer.families) {
        if (family.faces.empty()) continue;
        const auto face = std::ranges::find(offer.faces, family.faces.front(), &FontFace::name);
        if (face == offer.faces.end()) continue;
        FaceCheck check;
        heights[family.name] = check.open(face->data) ? check.em_height() : 1.0f;
    }
    ctx.memory().insert(em_heights_key, std::move(heights));
    ctx.memory().insert(document_fonts_key, std::make_shared<const DocumentFontOffer>(std::move(offer)));
}

float document_font_em_height(Context& ctx, std::string_view family) {
    if (!family.starts_with(document_face_prefix)) return 1;
    const EmHeights* heights = ctx.memory().peek<EmHeights>(em_heights_key);
    if (!heights) return 1;
    const auto found = heights->find(family);
    return found == heights->end() ? 1.0f : found->second;
}

// The document's faces in place of the earlier document's. The sizes asked of the
// earlier families are forgotten, except those of the families the offer names again
// (the same page offered after an edit): the new atlas is baked with them, and the
// atlas in use draws them until it is in place.
void InterfaceFonts::take_document_fonts(Context& ctx) {
    std::optional<std::shared_ptr<const DocumentFontOffer>> offer =
        ctx.memory().take<std::shared_ptr<const DocumentFontOffer>>(document_fonts_key);
    if (!offer || !*offer || !set_) return;
    if (document_fonts_ && same_faces(*document_fonts_, **offer)) return;
    document_fonts_ = std::move(*offer);
    add_document_fonts();
    std::erase_if(wanted_.fonts, [&](const FontId& id) {
        return id.family.starts_with(document_face_prefix) &&
               std::ranges::find(document_fonts_->families, id.family, &FontFamily::name) == document_fonts_->families.end();
    });
    wanted_.document_glyphs = document_fonts_->glyphs;
}

void InterfaceFonts::add_document_fonts() {
    if (!set_ || !document_fonts_) return;
    FontSet set = *set_;
    forget_document_fonts(set);
    for (const FontFace& face : document_fonts_->faces) set.faces.push_back(face);
    // Each family ends with the proportional family's faces, which draw what the
    // document's faces lack.
    const FontFamily* proportional = set.family("proportional");
    const std::vector<std::string> fill = proportional ? proportional->faces : std::vector<std::string>{};
    for (FontFamily family : document_fonts_->families) {
        family.faces.insert(family.faces.end(), fill.begin(), fill.end());
        set.families.push_back(std::move(family));
    }
    set_ = std::make_shared<const FontSet>(std::move(set));
    // The atlas is baked again from the new faces, even for the same sizes.
    requested_.reset();
}

void InterfaceFonts::request_build(Context& ctx) {
    requested_ = wanted_;
    ++builds_requested_;
    auto made = std::make_shared<MadeAtlas>();
    made->set = set_;
    made->bake = wanted_;
    made->max_texture_size = ctx.texture_host() ? ctx.texture_host()->max_texture_size() : 8192;
    for (std::size_t i = default_font_sizes().size(); i < wanted_.fonts.size(); ++i)
        base::log_debug(log_target, "a size asked for: " + wanted_.fonts[i].family + " " +
                                        std::to_string(wanted_.fonts[i].size));
    baking_ = run_off_thread([made] { make_atlas(*made); }, ctx.repainter(), bake_runner_);
    last_made_ = made;
    request_install(ctx, std::move(made), *baking_);
}

}  // namespace zantorel::gui
