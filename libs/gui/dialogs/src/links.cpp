#include "zantorel/gui/dialogs/links.hpp"

#include <imgui.h>

#include "zantorel/base/text.hpp"
#include "zantorel/engine/links.hpp"
#include "zantorel/gui/dialogs/password.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {

namespace {

constexpr float card_width = 460;

void spacing(float points) { ImGui::Dummy(ImVec2(0, points - ImGui::GetStyle().ItemSpacing.y)); }

void wrapped(Context& ctx, std::string_view text, Color32 colour) {
    ctx.note_text(text);
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + card_width);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

}  // namespace

bool is_email_address(std::string_view address) {
    return address.size() >= 7 && base::ascii_lower(address.substr(0, 7)) == "mailto:";
}

std::optional<WebAddressCheck> check_web_address(std::string_view address) {
    if (is_email_address(address)) return std::nullopt;
    const std::optional<engine::LinkHost> host = engine::describe_link_host(address);
    if (!host || host->host.empty()) return std::nullopt;
    return WebAddressCheck{host->host, host->international, host->mixed_scripts};
}

LinkAnswer link_prompt_body(Context& ctx, const PendingLink& link) {
    const ThemePalette p = palette_or_light(ctx);
    const bool email = is_email_address(link.address);
    const DialogStyle style = apply_dialog_style(ctx);
    ImGui::Dummy(ImVec2(card_width, 0));
    prompt_title_row(ctx, "external-link", i18n::tr(email ? "Write this email?" : "Open this web page?"), 16);
    spacing(6);
    const std::string_view who = i18n::tr(link_source_text(link.source));
    wrapped(ctx,
            i18n::fill_placeholders(
                i18n::tr(email ? "{who} in this document wants to open your email app with this address:"
                               : "{who} in this document wants to open this address in your browser:"),
                {{"who", who}}),
            colour(p, Swatch::Text));
    spacing(6);
    if (const std::optional<WebAddressCheck> check = check_web_address(link.address)) {
        const FontId host_font{14, "semibold"};
        Response r = allocate(ctx, measure(ctx, host_font, check->host), Sense::Hover, scoped_id("link-host"));
        if (r.visible) paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min, host_font, colour(p, Swatch::Text), check->host);
        if (check->mixed_alphabets)
            wrapped(ctx, i18n::tr(mixed_alphabets_warning), error_red);
        else if (check->other_alphabet)
            wrapped(ctx, i18n::tr(other_alphabet_warning), colour(p, Swatch::Text));
    }
    wrapped_text_box(ctx, "link-address", link.address, card_width, 120);
    spacing(8);
    wrapped(ctx,
            i18n::tr("Only continue if you trust this document. An address can carry information from the document, "
                     "such as what you typed into its form."),
            colour(p, Swatch::TextMuted));
    spacing(14);
    const FooterButton buttons[] = {{i18n::tr("Cancel"), true, 0}, {i18n::tr(email ? "Open email app" : "Open link"), false, 0}};
    if (std::optional<std::size_t> clicked = prompt_footer(ctx, card_width, buttons))
        return *clicked == 0 ? LinkAnswer::Deny : LinkAnswer::Allow;
    return LinkAnswer::None;
}

LinkAnswer local_link_prompt_body(Context& ctx, const PendingLocalLink& link) {
    const ThemePalette p = palette_or_light(ctx);
    const DialogStyle style = apply_dialog_style(ctx);
    ImGui::Dummy(ImVec2(card_width, 0));
    const FontId title_font{16, "semibold"};
    const std::string_view title = i18n::tr("Open this local PDF?");
    Response r = allocate(ctx, measure(ctx, title_font, title), Sense::Hover, scoped_id("local-link-title"));
    if (r.visible) paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min, title_font, colour(p, Swatch::Text), title);
    spacing(6);
    wrapped(ctx, i18n::tr("This document is trying to open a local file:"), colour(p, Swatch::Text));
    wrapped_text_box(ctx, "local-link-path", link.path.string(), card_width, 160);
    spacing(8);
    wrapped(ctx, i18n::tr("Only allow this if you trust the source document."), colour(p, Swatch::TextMuted));
    spacing(14);
    const FooterButton buttons[] = {{i18n::tr("Cancel"), true, 0}, {i18n::tr("Allow"), false, 0}};
    if (std::optional<std::size_t> clicked = prompt_footer(ctx, card_width, buttons))
        return *clicked == 0 ? LinkAnswer::Deny : LinkAnswer::Allow;
    return LinkAnswer::None;
}

}  // namespace zantorel::gui
