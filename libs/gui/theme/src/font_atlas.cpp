#include "zantorel/gui/theme/font_atlas.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstring>
#include <future>
#include <system_error>

#include <imgui_freetype.h>

#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/language.hpp"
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

// The toolkit refers to the ranges a font was baked with for as long as the atlas lives.
struct AtlasRanges {
    ImVector<ImWchar> ranges;
};

// What the atlas in use refers to: the faces' bytes and the ranges.
struct AtlasKeep {
    std::shared_ptr<const FontSet> set;
    std::shared_ptr<const void> ranges;
};

ImVector<ImWchar> glyph_ranges(const std::set<char32_t>& glyphs) {
    ImFontGlyphRangesBuilder builder;
    builder.AddRanges(base_ranges);
    for (char32_t c : glyphs)
        if (c <= 0xFFFF) builder.AddChar(static_cast<ImWchar>(c));
    ImVector<ImWchar> ranges;
    builder.BuildRanges(&ranges);
    return ranges;
}

std::set<char32_t> catalogue_glyphs(std::string_view language_code) {
    std::set<char32_t> out;
    const i18n::Language* language = i18n::Language::from_code(language_code);
    if (!language) return out;
    for (char32_t c : base::decode_utf8(language->catalogue_text()))
        if (c >= 0x80 && c <= 0xFFFF && c != 0xFFFD) out.insert(c);
    return out;
}

bool add_family_font(ImFontAtlas& atlas, const FontSet& set, const FontId& id, float pixels_per_point,
                     const ImWchar* ranges, std::vector<std::pair<FontId, ImFont*>>& out) {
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
        cfg.GlyphRanges = ranges;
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

}  // namespace

std::vector<FontId> default_font_sizes() {
    std::vector<FontId> out;
    for (float s : {11.0f, 11.5f, 12.0f, 12.5f, 13.0f, 14.0f}) out.push_back({s, "proportional"});
    // 11: the side rail's zoom read-out, drawn once a document is open.
    for (float s : {11.0f, 12.0f, 12.5f, 13.0f, 13.5f}) out.push_back({s, "medium"});
    for (float s : {10.5f, 13.5f, 14.0f, 16.0f, 17.0f, 18.0f}) out.push_back({s, "semibold"});
    for (float s : {12.0f, 13.0f}) out.push_back({s, "monospace"});
    return out;
}

BakedFonts bake_fonts(ImFontAtlas& atlas, const FontSet& set, const FontBake& bake, int max_texture_size) {
    BakedFonts result;
    const float ppp = bake.pixels_per_point > 0 && std::isfinite(bake.pixels_per_point) ? bake.pixels_per_point : 1.0f;
    auto data = std::make_shared<AtlasRanges>();
    result.keep_alive = data;
    for (bool with_glyphs : {true, false}) {
        if (!with_glyphs && bake.glyphs.empty()) break;
        data->ranges = glyph_ranges(with_glyphs ? bake.glyphs : std::set<char32_t>{});
        atlas.Clear();
        atlas.FontBuilderIO = ImGuiFreeType::GetBuilderForFreeType();
        atlas.TexDesiredWidth = bake.glyphs.size() > 2000 ? std::min(4096, max_texture_size) : 0;
        result.fonts.clear();
        for (const FontId& id : bake.fonts) add_family_font(atlas, set, id, ppp, data->ranges.Data, result.fonts);
        disown_font_data(atlas);
        if (result.fonts.empty() || !atlas.Build()) {
            base::log_warn(log_target, "the interface fonts could not be baked");
            result.fonts.clear();
            break;
        }
        result.glyphs_dropped = !with_glyphs;
        if (fits(atlas, max_texture_size)) break;
        base::log_warn(log_target, "the interface fonts with " + std::to_string(bake.glyphs.size()) +
                                       " further characters exceed the largest texture; baked without them");
    }
    if (!result.fonts.empty() && bake.light_gamma) apply_glyph_gamma(atlas, light_glyph_gamma);
    result.width = atlas.TexWidth;
    result.height = atlas.TexHeight;
    return result;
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

// A set being made on a kept thread; `set` is filled before `done` is ready.
struct InterfaceFonts::Lookup {
    InterfaceFontKind kind;
    std::shared_ptr<FontSet> set = std::make_shared<FontSet>();
    std::future<void> done;
};

InterfaceFonts::InterfaceFonts() = default;
InterfaceFonts::~InterfaceFonts() = default;

void InterfaceFonts::update(Context& ctx, InterfaceFontKind kind, std::string_view language_code) {
    update_with(ctx, kind, language_code, [kind] { return add_system_fallback_fonts(kind); });
}

void InterfaceFonts::take_set(Context& ctx, std::shared_ptr<const FontSet> set, InterfaceFontKind kind) {
    set_ = std::move(set);
    kind_ = kind;
    drawn_glyphs_.clear();
    ctx.forget_missing_glyphs();
    // The atlas is baked again from the new faces, even for the same sizes and characters.
    requested_.reset();
}

// The set for another kind is made off the frame; asking for the kind in hand again
// drops the lookup (its thread ends on its own).
void InterfaceFonts::look_up_set(Context& ctx, InterfaceFontKind kind, const std::function<FontSet()>& make_set) {
    if (kind == kind_) {
        lookup_.reset();
        return;
    }
    if (lookup_ && lookup_->kind == kind) return;
    auto lookup = std::make_unique<Lookup>();
    lookup->kind = kind;
    try {
        lookup->done = base::run_on_kept_thread([set = lookup->set, make_set, repainter = ctx.repainter()] {
            *set = make_set();
            if (repainter) repainter->request_repaint();
        });
    } catch (const std::system_error& e) {
        base::log_warn(log_target, std::string("looking up the fonts here: no thread could be started: ") + e.what());
        take_set(ctx, std::make_shared<const FontSet>(make_set()), kind);
        lookup_.reset();
        return;
    }
    lookup_ = std::move(lookup);
}

void InterfaceFonts::update_with(Context& ctx, InterfaceFontKind kind, std::string_view language_code,
                                 const std::function<FontSet()>& make_set) {
    if (!set_) {
        take_set(ctx, std::make_shared<const FontSet>(make_set()), kind);
    } else {
        look_up_set(ctx, kind, make_set);
    }
    if (lookup_ && lookup_->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        std::unique_ptr<Lookup> ready = std::move(lookup_);
        try {
            ready->done.get();
            take_set(ctx, std::move(ready->set), ready->kind);
        } catch (const std::exception& e) {
            // The set in hand stays, under the new kind, so that the lookup is not tried every frame.
            base::log_warn(log_target, std::string("looking up the interface fonts failed: ") + e.what());
            kind_ = ready->kind;
        }
    }
    take_language(language_code);
    wanted_.pixels_per_point = ctx.pixels_per_point();
    wanted_.light_gamma = !palette_or_light(ctx).dark;
    if (wanted_.fonts.empty()) wanted_.fonts = default_font_sizes();
    take_misses(ctx);
    wanted_.glyphs = language_glyphs_;
    wanted_.glyphs.insert(drawn_glyphs_.begin(), drawn_glyphs_.end());
    // While the set of a new kind is coming, the atlas waits for its faces.
    if (!lookup_ && (!requested_ || *requested_ != wanted_)) request_build(ctx);
}

void InterfaceFonts::take_language(std::string_view language_code) {
    if (language_code == language_) return;
    language_ = std::string(language_code);
    language_glyphs_ = catalogue_glyphs(language_code);
}

void InterfaceFonts::take_misses(Context& ctx) {
    for (const FontId& id : ctx.take_font_misses())
        if (std::find(wanted_.fonts.begin(), wanted_.fonts.end(), id) == wanted_.fonts.end() && id.size > 0 &&
            std::isfinite(id.size) && id.size <= 512)
            wanted_.fonts.push_back(id);
    std::vector<char32_t> missing = ctx.take_missing_glyphs();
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
}

void InterfaceFonts::request_build(Context& ctx) {
    requested_ = wanted_;
    ++builds_requested_;
    const int max_size = ctx.texture_host() ? ctx.texture_host()->max_texture_size() : 8192;
    auto set = set_;
    FontBake bake = wanted_;
    ctx.request_font_atlas_job([&ctx, set, bake, max_size](ImFontAtlas& atlas) {
        const BakedFonts baked = bake_fonts(atlas, *set, bake, max_size);
        ctx.clear_fonts();
        for (const auto& [id, font] : baked.fonts) ctx.register_font(id, font);
        ctx.font_bake_scale = bake.pixels_per_point > 0 ? bake.pixels_per_point : 1.0f;
        ImFont* body = ctx.font_for({13, "proportional"});
        ImGui::GetIO().FontDefault = body;
        ctx.memory().insert(id_of("zantorel-font-atlas"), AtlasKeep{set, baked.keep_alive});
    });
    // The atlas is baked before the next frame: that frame follows now, so that a window
    // left idle does not bake it in the frame of the user's next click or key.
    ctx.request_repaint();
}

}  // namespace zantorel::gui
