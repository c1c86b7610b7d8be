// A font kept ready for shaping: its bytes, a HarfBuzz font over them and the
// values read once from its tables.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/fonts/shaping.hpp"

extern "C" {
typedef struct hb_font_t hb_font_t;
}

namespace zantorel::fonts::detail {

struct HbFontDeleter {
    void operator()(hb_font_t* f) const;
};
using HbFont = std::unique_ptr<hb_font_t, HbFontDeleter>;

// hb_font_t over font bytes that outlive it.
HbFont make_hb_font(base::ByteView bytes);

struct LoadedShapingFace {
    base::SharedBytes bytes;
    HbFont font;
    double upem = 1;
    std::uint32_t glyph_count = 0;

    static std::optional<LoadedShapingFace> load(base::SharedBytes bytes);
    bool has_char(char32_t c) const;
};

// The text shaped as one run with the face's script (Arabic or Thai).
std::optional<std::vector<ShapedCluster>> shape_run_with(const LoadedShapingFace& face, ShapingFace which,
                                                         std::string_view text, bool rtl);
std::expected<GlyphOutline, ShapingFaceOutlineError> outline_with(const LoadedShapingFace* face,
                                                                  std::uint32_t glyph);

}  // namespace zantorel::fonts::detail
