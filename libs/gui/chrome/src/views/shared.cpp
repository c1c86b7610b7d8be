// The pieces of the views that several bars use.
#include <imgui.h>

#include "bars.hpp"

namespace zantorel::gui::chrome {

FontKey font_key(Context& ctx, const FontId& id) {
    const ImFont* f = ctx.font_for(id);
    return f ? FontKey{f, f->FontSize, f->Glyphs.Size} : FontKey{};
}

}  // namespace zantorel::gui::chrome
