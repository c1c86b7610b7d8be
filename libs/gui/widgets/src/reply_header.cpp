#include "zantorel/gui/widgets/reply_header.hpp"

#include <imgui.h>

#include "zantorel/gui/i18n/rtl.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {

std::string reply_author_text(const std::optional<std::string>& author) {
    if (!author) return std::string(i18n::tr("Reply"));
    std::string storage;
    return std::string(i18n::display_rtl(*author, storage));
}

void reply_header(Context& ctx, const engine::CommentEntry& reply, const ThemePalette& palette) {
    painted_label(ctx, reply_author_text(reply.author), semibold_font(12), colour(palette, Swatch::Text));
    if (!reply.date) return;
    ImGui::SameLine();
    const FontId date_font{11};
    const std::optional<std::string> shown = elide_to_width(ctx, date_font, *reply.date, ImGui::GetContentRegionAvail().x);
    if (shown) painted_label(ctx, *shown, date_font, colour(palette, Swatch::TextMuted));
}

}  // namespace zantorel::gui
