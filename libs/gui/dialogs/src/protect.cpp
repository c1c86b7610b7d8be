#include "zantorel/gui/dialogs/protect.hpp"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include <array>

#include <imgui.h>
#include <imgui_internal.h>

#include "view_pieces.hpp"
#include "zantorel/base/gcc_diagnostics.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui {

namespace {

// The character classes of Unicode through the C library's UTF-8 locale, made once; a
// system without it counts ASCII letters only.
locale_t unicode_ctype() {
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

struct CharClasses {
    bool lower = false, upper = false, digit = false, symbol = false;
    int count() const { return int{lower} + int{upper} + int{digit} + int{symbol}; }
};

void classify(char32_t c, CharClasses& classes) {
    if (c >= U'0' && c <= U'9') {
        classes.digit = true;
        return;
    }
    const locale_t loc = unicode_ctype();
    const auto wc = static_cast<wint_t>(c);
    const bool lower = loc ? iswlower_l(wc, loc) != 0 : (c >= U'a' && c <= U'z');
    const bool upper = loc ? iswupper_l(wc, loc) != 0 : (c >= U'A' && c <= U'Z');
    const bool alphabetic = lower || upper || (loc ? iswalpha_l(wc, loc) != 0 : false);
    const bool numeric = loc ? iswdigit_l(wc, loc) != 0 || (iswalnum_l(wc, loc) != 0 && !alphabetic) : false;
    classes.lower |= lower;
    classes.upper |= upper;
    if (!alphabetic && !numeric) classes.symbol = true;
}

bool plain_ascii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    return true;
}

}  // namespace

void reset_protect_dialog(ProtectDialogState& state) { state = ProtectDialogState{}; }

PasswordStrength password_strength(std::string_view password) {
    CharClasses classes;
    std::size_t characters = 0;
    for (std::size_t i = 0; i < password.size();) {
        const base::Utf8Char ch = base::decode_utf8(password, i);
        classify(ch.c, classes);
        i += ch.length;
        ++characters;
    }
    if (classes.count() >= 3 && characters >= 12) return PasswordStrength::Strong;
    if (classes.count() >= 2 && characters >= 8) return PasswordStrength::Medium;
    return PasswordStrength::Weak;
}

std::string_view password_strength_word(PasswordStrength strength) {
    switch (strength) {
        case PasswordStrength::Strong: return "Strong";
        case PasswordStrength::Medium: return "Medium";
        case PasswordStrength::Weak: break;
    }
    return "Weak";
}

Color32 password_strength_colour(PasswordStrength strength) {
    switch (strength) {
        case PasswordStrength::Strong: return Color32::rgb(45, 157, 91);
        case PasswordStrength::Medium: return Color32::rgb(232, 138, 26);
        case PasswordStrength::Weak: break;
    }
    return Color32::rgb(211, 47, 47);
}

std::optional<std::string_view> protect_input_message(const ProtectDialogState& state) {
    const std::string_view password = state.password.view();
    if (password.empty()) {
        if (state.confirm_password.empty()) return std::nullopt;
        return "Type a password.";
    }
    if (password != state.confirm_password.view()) return "The passwords don't match.";
    if (state.options.method != crypt::EncryptionMethod::Aes256 && !plain_ascii(password))
        return "This compatibility level supports only plain ASCII passwords.";
    return std::nullopt;
}

bool protect_input_valid(const ProtectDialogState& state) {
    return !state.password.empty() && !protect_input_message(state);
}

std::string_view protect_explanation(bool for_opening) {
    return for_opening ? "Anyone opening the document will need this password. It's applied when you save."
                       : "The document opens without a password; this password is needed to change the "
                         "restrictions. It's applied when you save.";
}

void settle_protect_options(engine::ProtectOptions& options) {
    if (options.method == crypt::EncryptionMethod::Rc4_40 || options.method == crypt::EncryptionMethod::Rc4_128)
        options.encrypt_metadata = true;
}

// GCC 12 at -O3 says the password left unset may be read; a moved optional reads it only when set.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
engine::Edit protect_edit(const ProtectDialogState& state) {
    engine::ProtectOptions options = state.options;
    const std::string password(state.password.view());
    options.open_password.reset();
    options.permissions_password.reset();
    if (state.for_opening)
        options.open_password = password;
    else
        options.permissions_password = password;
    return engine::Edit(engine::edits::ProtectWithPassword{std::move(options)});
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

// --- drawing ------------------------------------------------------------------------------------

Response protect_password_box(Context& ctx, std::string_view label, SecretText& text, std::string_view id_text) {
    const std::string_view shown = i18n::tr(label);
    ctx.note_text(shown);
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    const std::string id = "##" + std::string(id_text);
    ImGui::SetNextItemWidth(290);
    ImGui::InputText(id.c_str(), text.buffer(), SecretText::buffer_size(),
                     ImGuiInputTextFlags_Password | ImGuiInputTextFlags_NoUndoRedo);
    Response r = last_item_response();
    r.clicked = false;
    r.focused = ImGui::IsItemActive();
    report_text_field(ctx, r.id, true, text.view(), "", true);
    return r;
}

namespace {

constexpr std::array<std::string_view, 4> kCompatibility{
    "Acrobat 3.0 and later (40-bit RC4)", "Acrobat 5.0 and later (128-bit RC4)",
    "Acrobat 7.0 and later (128-bit AES)", "Acrobat X and later (256-bit AES)"};
constexpr std::array<std::string_view, 3> kPrinting{"None", "Low Resolution (150 dpi)", "High Resolution"};
constexpr std::array<std::string_view, 5> kChanges{
    "None", "Inserting, deleting, and rotating pages", "Filling in form fields and signing existing signature fields",
    "Commenting, filling in form fields, and signing existing signature fields", "Any except extracting pages"};

// A drop-down over (value, label) entries listed in `order`; answers the value chosen.
template <std::size_t N>
std::optional<std::size_t> value_combo(Context& ctx, std::string_view id, std::size_t current,
                                       const std::array<std::string_view, N>& labels,
                                       std::span<const std::size_t> order) {
    std::vector<std::string> texts;
    std::optional<std::size_t> selected;
    for (std::size_t value : order) {
        if (value == current) selected = texts.size();
        texts.emplace_back(i18n::tr(labels[value]));
    }
    const auto chosen = text_combo(ctx, id, i18n::tr(labels[current]), texts, selected, 300);
    return chosen ? std::optional<std::size_t>(order[*chosen]) : std::nullopt;
}

void grid_row_label(Context& ctx, std::string_view english) {
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    dialog_pieces::label(ctx, i18n::tr(english));
    ImGui::TableNextColumn();
}

void space(float points) { ImGui::Dummy(ImVec2(0, std::max(0.0f, points - ImGui::GetStyle().ItemSpacing.y))); }

void painted_line(Context& ctx, std::string_view text, const FontId& font, Color32 colour, std::string_view salt) {
    const Vec2 extent = measure(ctx, font, text);
    Response r = allocate(ctx, extent, Sense::Hover, scoped_id(salt, text));
    if (r.visible) paint_text(ctx, ImGui::GetWindowDrawList(), r.rect.min, font, colour, text);
    report_widget(ctx, r, WidgetRole::Label, text);
}

}  // namespace

void protection_choice_rows(Context& ctx, engine::ProtectOptions& options, bool for_opening) {
    static constexpr std::size_t kMethodOrder[] = {3, 2, 1, 0};
    static constexpr std::size_t kPrintOrder[] = {0, 1, 2};
    static constexpr std::size_t kChangesOrder[] = {0, 1, 2, 3, 4};
    const auto method = static_cast<std::size_t>(options.method);
    grid_row_label(ctx, "Compatibility");
    if (auto chosen = value_combo(ctx, "protect-algo", method <= 3 ? method : 0, kCompatibility, kMethodOrder))
        options.method = static_cast<crypt::EncryptionMethod>(*chosen);
    grid_row_label(ctx, "Encrypt");
    encryption_scope(ctx, static_cast<std::uint8_t>(options.method), options.encrypt_metadata);
    if (for_opening) return;
    grid_row_label(ctx, "Printing allowed");
    const std::size_t printing = options.printing <= 1 ? options.printing : 2;
    if (auto chosen = value_combo(ctx, "protect-print", printing, kPrinting, kPrintOrder))
        options.printing = static_cast<std::uint8_t>(*chosen);
    grid_row_label(ctx, "Changes allowed");
    const std::size_t changes = options.changes <= 4 ? options.changes : 1;
    if (auto chosen = value_combo(ctx, "protect-changes", changes, kChanges, kChangesOrder))
        options.changes = static_cast<std::uint8_t>(*chosen);
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::TableNextColumn();
    access_options(ctx, options.allow_copying, options.allow_accessibility);
}

ProtectClicks protect_password_dialog(Context& ctx, ProtectDialogState& state) {
    const ThemePalette p = palette_or_light(ctx);
    painted_line(ctx, i18n::tr("Protect Using Password"), semibold_font(18), colour(p, Swatch::Text), "protect-title");
    space(4);
    ImGui::Separator();
    space(6);
    dialog_pieces::label(ctx, i18n::tr("Requires user to enter a password for:"));
    space(4);
    if (radio_button(ctx, i18n::tr("Viewing"), state.for_opening)) state.for_opening = true;
    if (radio_button(ctx, i18n::tr("Editing"), !state.for_opening)) state.for_opening = false;
    space(10);
    protect_password_box(ctx, "Type Password", state.password, "protect-pw");
    if (!state.password.empty()) {
        const PasswordStrength strength = password_strength(state.password.view());
        const std::string line = i18n::fill_placeholders(i18n::tr("Strength: {s}"),
                                                         {{"s", std::string(i18n::tr(password_strength_word(strength)))}});
        painted_line(ctx, line, FontId{11.5f, "medium"}, password_strength_colour(strength), "protect-strength");
    }
    space(6);
    protect_password_box(ctx, "Re-type Password", state.confirm_password, "protect-pw2");
    space(6);
    const std::string toggle = i18n::fill_placeholders(
        i18n::tr("Advanced Options {chevron}"), {{"chevron", state.advanced_open ? "\xE2\x8C\x83" : "\xE2\x8C\x84"}});
    ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0, 0, 0, 0));
    const bool toggled = ImGui::Button(toggle.c_str());
    ImGui::PopStyleColor();
    report_widget(ctx, last_item_response(), WidgetRole::Button, toggle);
    if (toggled) state.advanced_open = !state.advanced_open;
    if (state.advanced_open && dialog_pieces::begin_grid("protect-advanced", 12, 8)) {
        protection_choice_rows(ctx, state.options, state.for_opening);
        dialog_pieces::end_grid();
    }
    settle_protect_options(state.options);
    space(8);
    if (std::optional<std::string_view> message = protect_input_message(state)) {
        ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::TextMuted)));
        dialog_pieces::label(ctx, i18n::tr(*message));
        ImGui::PopStyleColor();
    }
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::TextSecondary)));
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + 420);
    dialog_pieces::label(ctx, i18n::tr(protect_explanation(state.for_opening)));
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    space(12);
    ProtectClicks clicks;
    const bool valid = protect_input_valid(state);
    clicks.apply = action_button(ctx, i18n::tr("Apply"), true, valid).clicked && valid;
    ImGui::SameLine();
    clicks.cancel = action_button(ctx, i18n::tr("Cancel"), false).clicked;
    return clicks;
}

}  // namespace zantorel::gui
