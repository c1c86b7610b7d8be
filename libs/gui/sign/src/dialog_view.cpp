#include "zantorel/gui/sign/dialog_view.hpp"

#include <algorithm>
#include <string>

#include <imgui.h>

#include "zantorel/gui/dialogs/signing_pieces.hpp"
#include "zantorel/gui/fill_sign/section.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/sign/dialog_pieces.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/named_fields.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/dialog_controls.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/gui/widgets/themed_choices.hpp"

namespace zantorel::gui::sign {

namespace {

using i18n::tr;

constexpr Color32 kErrorRed{215, 55, 63, 255};
constexpr float kRowHeight = 52;
constexpr float kListHeight = 220;

std::string tr_text(std::string_view english) { return std::string(tr(english)); }

void dialog_title(Context& ctx, std::string_view text) {
    painted_label(ctx, text, semibold_font(18), colour(palette_or_light(ctx), Swatch::Text));
    vertical_space(4);
    ImGui::Separator();
    vertical_space(8);
}

void show_dialog_error(Context& ctx, const std::optional<std::string>& error) {
    if (!error || error->empty()) return;
    const std::string shown = i18n::tr_string(*error);
    wrapped_label(shown, kErrorRed);
    ctx.note_text(shown);
    report_last_item(ctx, WidgetRole::Label, shown);
    vertical_space(4);
}

void muted_text(Context& ctx, std::string_view text) {
    wrapped_label(text, colour(palette_or_light(ctx), Swatch::TextMuted));
    ctx.note_text(text);
    report_last_item(ctx, WidgetRole::Label, text);
}

// A single-line field over a growing string, named in the accessibility tree by its
// row's label.
void text_field(Context& ctx, std::string_view label, std::string_view id, std::string& text, float width,
                std::string_view hint = {}, std::size_t max_chars = 0) {
    const std::string toolkit_id = "##" + std::string(id);
    const std::string hint_text(hint);
    const WidgetId item = ImGui::GetID(toolkit_id.c_str());
    ImGui::SetNextItemWidth(width);
    ImGui::InputTextWithHint(toolkit_id.c_str(), hint_text.c_str(), text.data(), text.capacity() + 1,
                             ImGuiInputTextFlags_CallbackResize, resize_string_callback, &text);
    if (max_chars > 0) {
        // The country field keeps two characters at most.
        std::size_t chars = 0, cut = text.size();
        for (std::size_t i = 0; i < text.size();) {
            if (chars == max_chars) {
                cut = i;
                break;
            }
            const auto c = static_cast<unsigned char>(text[i]);
            i += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            ++chars;
        }
        if (cut < text.size()) text.resize(cut);
    }
    report_named_text_field(ctx, item, true, text, hint, false, label);
}

// A masked field over a password's own buffer, named by its row's label; true when Enter
// ended the typing in it.
bool secret_field(Context& ctx, std::string_view label, std::string_view id, SecretText& secret, float width) {
    const std::string toolkit_id = "##" + std::string(id);
    const WidgetId item = ImGui::GetID(toolkit_id.c_str());
    ImGui::SetNextItemWidth(width);
    ImGui::InputText(toolkit_id.c_str(), secret.buffer(), SecretText::buffer_size(),
                     ImGuiInputTextFlags_Password | ImGuiInputTextFlags_NoUndoRedo);
    const bool entered =
        (ImGui::IsItemActive() || ImGui::IsItemDeactivated()) && consume_key(ctx.input(), Modifiers::none(), Key::Enter);
    report_named_text_field(ctx, item, true, secret.view(), "", true, label);
    return entered;
}

// A grid row: the label, then its control at the column's start.
void grid_label(Context& ctx, std::string_view label, float column) {
    const float row_start = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    toolkit_label(ctx, label);
    ImGui::SameLine(row_start + column);
}

float label_column(std::initializer_list<std::string_view> labels) {
    float column = 0;
    for (std::string_view l : labels) column = std::max(column, ImGui::CalcTextSize(l.data(), l.data() + l.size()).x);
    return column + 12;
}

// The right-hand group of a button row: the primary button at the right edge and
// "Cancel" left of it.
struct RowEnd {
    bool primary = false;
    bool cancel = false;
};
RowEnd row_end(Context& ctx, std::string_view primary, bool enabled) {
    const std::string_view cancel = tr("Cancel");
    const float width = action_button_width(ctx, primary) + ImGui::GetStyle().ItemSpacing.x +
                        action_button_width(ctx, cancel);
    ImGui::SameLine();
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - width));
    RowEnd r;
    r.cancel = action_button(ctx, cancel, false).clicked;
    ImGui::SameLine();
    r.primary = action_button(ctx, primary, true, enabled).clicked;
    return r;
}

// --- the list of digital IDs ---------------------------------------------------------------

void id_row(Context& ctx, SignDialog& d, const DigitalIdEntry& entry, std::size_t index) {
    const ThemePalette palette = palette_or_light(ctx);
    const bool usable = !entry.unusable;
    const bool selected = d.selected == index;
    const float width = ImGui::GetContentRegionAvail().x;
    ImGui::PushID(static_cast<int>(index));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::InvisibleButton("id-row", ImVec2(std::max(width, 1.0f), kRowHeight));
    const bool hovered = ImGui::IsItemHovered();
    const bool clicked = ImGui::IsItemClicked(ImGuiMouseButton_Left);
    const bool double_clicked = hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    report_widget(ctx, last_item_response(usable), WidgetRole::SelectableLabel, entry.name, selected);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 end(origin.x + width, origin.y + kRowHeight);
    if (selected)
        list->AddRectFilled(origin, end, to_toolkit(colour(palette, Swatch::Selected)), 6);
    else if (hovered && usable)
        list->AddRectFilled(origin, end, to_toolkit(colour(palette, Swatch::Hover)), 6);
    const Rect icon{{origin.x + 10, origin.y + 15}, {origin.x + 30, origin.y + 35}};
    paint_icon(ctx, list, icon, "badge-check", 18, colour(palette, usable ? Swatch::Accent : Swatch::TextMuted));
    const float text_width = width - 50;
    const FontId name_font = semibold_font(13);
    const FontId detail_font{11.5f};
    const std::string detail = [&] {
        std::string text = entry_detail_text(entry);
        // The fixed parts are the program's words; the values are the certificate's.
        for (std::string_view fixed : {"Keychain  \u00b7  ", "Certificate folder  \u00b7  "})
            if (text.starts_with(fixed)) text = tr_text(fixed) + text.substr(fixed.size());
        return text;
    }();
    const std::optional<std::string> name_shown = elide_to_width(ctx, name_font, entry.name, text_width);
    const std::optional<std::string> detail_shown = elide_to_width(ctx, detail_font, detail, text_width);
    paint_text(ctx, list, {origin.x + 40, origin.y + 9}, name_font,
               colour(palette, usable ? Swatch::Text : Swatch::TextMuted), name_shown.value_or(""));
    paint_text(ctx, list, {origin.x + 40, origin.y + 28}, detail_font, colour(palette, Swatch::TextMuted),
               detail_shown.value_or(""));
    ctx.note_text(detail);
    const bool cut = name_shown != entry.name || detail_shown != detail;
    if (cut && hovered) ImGui::SetTooltip("%s\n%s", entry.name.c_str(), detail.c_str());
    if (usable && (clicked || double_clicked)) {
        d.selected = index;
        d.pending_removal.reset();
    }
    if (usable && double_clicked) go_to_page(d, SignPage::Sign);
    ImGui::PopID();
}

void id_list(Context& ctx, SignDialog& d, std::span<const DigitalIdEntry> entries) {
    if (entries.empty()) {
        muted_text(ctx, tr("No digital IDs yet."));
        return;
    }
    const float height = std::min(kListHeight, entries.size() * (kRowHeight + ImGui::GetStyle().ItemSpacing.y));
    ImGui::BeginChild("digital-ids", ImVec2(0, height), false);
    for (std::size_t i = 0; i < entries.size(); ++i) id_row(ctx, d, entries[i], i);
    ImGui::EndChild();
}

// --- the pages ---------------------------------------------------------------------------

void choose_page(Context& ctx, SignDialog& d, const SignDialogFacts& f, SignDialogActions& a) {
    dialog_title(ctx, tr("Sign with a Digital ID"));
    toolkit_label(ctx, tr("Choose the digital ID that you want to use for signing:"));
    vertical_space(6);
    id_list(ctx, d, f.entries);
    vertical_space(10);
    if (d.pending_removal && *d.pending_removal < f.entries.size()) {
        const std::size_t index = *d.pending_removal;
        toolkit_label(ctx, i18n::fill_placeholders(tr("Remove \"{name}\" from this list? The file itself is not deleted."),
                                                   {{"name", f.entries[index].name}}));
        ImGui::PushID("removal");
        if (action_button(ctx, tr("Cancel"), false).clicked) d.pending_removal.reset();
        ImGui::SameLine();
        if (action_button(ctx, tr("Remove"), true, !d.busy).clicked) a.remove = index;
        ImGui::PopID();
        vertical_space(10);
    }
    if (action_button(ctx, tr("Configure New Digital ID"), false).clicked) go_to_page(d, SignPage::Configure);
    if (!d.pending_removal) {
        const bool removable = d.selected && *d.selected < f.entries.size() && !is_store_entry(f.entries[*d.selected]);
        ImGui::SameLine();
        if (action_button(ctx, tr("Remove"), false, removable).clicked) d.pending_removal = d.selected;
    }
    const RowEnd end = row_end(ctx, tr("Continue"), d.selected.has_value());
    if (end.primary) go_to_page(d, SignPage::Sign);
    if (end.cancel) a.close = true;
}

void id_file_form(Context& ctx, SignDialog& d, SignDialogActions& a) {
    const std::string_view file = tr("File (.p12, .pfx)"), password = tr("Password");
    const float column = label_column({file, password});
    ImGui::PushID("id-file");
    grid_label(ctx, file, column);
    text_field(ctx, file, "id-file-path", d.file_path, 220);
    ImGui::SameLine();
    if (action_button(ctx, tr("Browse\u2026"), false, !d.busy).clicked) a.browse_id_file = true;
    vertical_space(8);
    grid_label(ctx, password, column);
    if (secret_field(ctx, password, "id-file-password", d.file_password, 200) && !d.busy) a.configure_ok = true;
    ImGui::PopID();
}

void new_id_form(Context& ctx, SignDialog& d) {
    const std::string_view labels[] = {tr("Name"),           tr("Organizational Unit"), tr("Organization Name"),
                                       tr("Email Address"),  tr("Country/Region"),      tr("Key Algorithm"),
                                       tr("Password"),       tr("Confirm Password")};
    const float column =
        label_column({labels[0], labels[1], labels[2], labels[3], labels[4], labels[5], labels[6], labels[7]});
    ImGui::PushID("new-id");
    std::string* texts[] = {&d.id_name, &d.organizational_unit, &d.organization_name, &d.email};
    const char* ids[] = {"new-id-name", "new-id-unit", "new-id-organization", "new-id-email"};
    for (int i = 0; i < 4; ++i) {
        grid_label(ctx, labels[i], column);
        text_field(ctx, labels[i], ids[i], *texts[i], 260);
        vertical_space(8);
    }
    grid_label(ctx, labels[4], column);
    text_field(ctx, labels[4], "new-id-country", d.country, 60, "US", 2);
    vertical_space(8);
    grid_label(ctx, labels[5], column);
    std::vector<std::string> rows;
    for (const KeyAlgorithmRow& row : key_algorithm_rows()) rows.emplace_back(row.label);
    const std::size_t current = std::min(d.key_algorithm, rows.size() - 1);
    if (auto picked = text_combo(ctx, "key-alg", rows[current], rows, current, 260)) d.key_algorithm = *picked;
    vertical_space(8);
    grid_label(ctx, labels[6], column);
    secret_field(ctx, labels[6], "new-id-password", d.new_password, 200);
    vertical_space(8);
    grid_label(ctx, labels[7], column);
    secret_field(ctx, labels[7], "new-id-confirm", d.confirm_password, 200);
    ImGui::PopID();
    vertical_space(6);
    muted_text(ctx, tr("Valid for 5 years, for digital signatures. Self-signed IDs are usually not trusted by others."));
}

void configure_page(Context& ctx, SignDialog& d, const SignDialogFacts& f, SignDialogActions& a) {
    dialog_title(ctx, tr("Configure a Digital ID for Signing"));
    if (radio_button(ctx, tr("Use a Digital ID from a file"), !d.create_new)) d.create_new = false;
    if (radio_button(ctx, tr("Create a new Digital ID (self-signed, saved to a password-protected file)"), d.create_new))
        d.create_new = true;
    vertical_space(8);
    if (d.create_new)
        new_id_form(ctx, d);
    else
        id_file_form(ctx, d, a);
    vertical_space(6);
    show_dialog_error(ctx, d.error);
    if (!f.entries.empty()) {
        if (action_button(ctx, tr("Back"), false).clicked) go_to_page(d, SignPage::Choose);
    } else {
        ImGui::Dummy(ImVec2(0, 0));
    }
    id_wizard_footer(ctx, d.create_new, !d.busy, a.configure_ok, a.close);
}

// The preview of a visible signature, drawn from the dialog's state; `graphic` is the
// picture it shows, none for the signer's name.
void appearance_preview(Context& ctx, const SignDialog& d, std::string_view name, bool dark,
                        const settings::SavedSig* graphic) {
    const ThemePalette palette = palette_or_light(ctx);
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(width, 96));
    const std::vector<std::string> lines = preview_lines(d, name);
    std::string text;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    report_last_item(ctx, WidgetRole::Label, text);
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 end(origin.x + width, origin.y + 96);
    list->AddRectFilled(origin, end, dark ? IM_COL32(0xF4, 0xF4, 0xF4, 255) : IM_COL32(255, 255, 255, 255), 4);
    list->AddRect(origin, end, to_toolkit(colour(palette, Swatch::Border)), 4);
    const float left = origin.x + 10, right = end.x - 10, top = origin.y + 10, bottom = end.y - 10;
    const float mid = (left + right) / 2;
    bool left_used = false;
    if (!graphic && d.appearance.show_name) {
        const FontId big{22};
        ImFont* font = ctx.font_for(big);
        const float size = 22;
        const ImVec2 box = font ? font->CalcTextSizeA(size, FLT_MAX, mid - 6 - left, name.data(), name.data() + name.size())
                                : ImVec2(0, size);
        list->AddText(font, size, ImVec2(left, (top + bottom - box.y) / 2), IM_COL32(0, 0, 0, 255), name.data(),
                      name.data() + name.size(), mid - 6 - left);
        left_used = true;
    } else if (graphic) {
        // The whole inner area, or its left half beside the lines.
        const float graphic_right = lines.empty() ? right : mid - 6;
        fill_sign::paint_saved_signature(ctx, Rect{{left, top}, {graphic_right, bottom}}, *graphic, "sign-graphic");
        left_used = !lines.empty();
    }
    if (text.empty()) return;
    const float text_left = left_used ? mid + 6 : left;
    ImFont* font = ctx.font_for(FontId{11});
    const ImVec2 box = font ? font->CalcTextSizeA(11, FLT_MAX, right - text_left, text.c_str()) : ImVec2(0, 11);
    list->AddText(font, 11, ImVec2(text_left, (top + bottom - box.y) / 2), IM_COL32(20, 20, 20, 255), text.c_str(),
                  nullptr, right - text_left);
    ctx.note_text(text);
}

void sign_page(Context& ctx, SignDialog& d, const SignDialogFacts& f, SignDialogActions& a) {
    if (!d.selected || *d.selected >= f.entries.size()) {
        go_to_page(d, SignPage::Choose);
        return;
    }
    const DigitalIdEntry& entry = f.entries[*d.selected];
    const bool store = is_store_entry(entry);
    dialog_title(ctx, i18n::fill_placeholders(tr(d.certify ? "Certify as \"{name}\"" : "Sign as \"{name}\""),
                                              {{"name", entry.name}}));
    if (!signs_visibly(d)) {
        muted_text(ctx, tr("The signature will be invisible."));
    } else {
        painted_label(ctx, tr("Appearance"), semibold_font(12.5f), colour(palette_or_light(ctx), Swatch::Text));
        // The picture the signature will show, as the signing takes it.
        std::optional<settings::SavedSig> picture;
        if (const auto* image = std::get_if<settings::SignatureImage>(&d.graphic))
            picture = settings::SavedSig(*image);
        else if (std::holds_alternative<settings::FillSignSignature>(d.graphic) && f.saved_signature)
            picture = *f.saved_signature;
        appearance_preview(ctx, d, entry.name, f.dark, picture ? &*picture : nullptr);
        signature_text_options(ctx, d.appearance);
        signature_graphic_options(ctx, d.graphic, f.saved_signature != nullptr, d.chosen_image, a.choose_image,
                                  !d.busy);
        vertical_space(6);
    }
    const std::string_view permitted = tr("Permitted actions after certifying"), reason = tr("Reason"),
                           location = tr("Location"), password = tr("Digital ID password");
    const float column = label_column({d.certify ? permitted : reason, reason, location, password});
    ImGui::PushID("sign-as");
    if (d.certify) {
        grid_label(ctx, permitted, column);
        std::vector<std::string> texts;
        std::size_t current = 1;
        for (std::size_t i = 0; i < permission_rows().size(); ++i) {
            texts.push_back(tr_text(permission_rows()[i].text));
            if (permission_rows()[i].level == *d.certify) current = i;
        }
        if (auto picked = text_combo(ctx, "certify-p", texts[current], texts, current, 300))
            d.certify = permission_rows()[*picked].level;
        vertical_space(8);
    }
    grid_label(ctx, reason, column);
    text_field(ctx, reason, "sign-reason", d.reason, 260, tr("Optional"));
    vertical_space(8);
    grid_label(ctx, location, column);
    text_field(ctx, location, "sign-location", d.location, 260, tr("Optional"));
    vertical_space(8);
    if (store) {
        ImGui::Dummy(ImVec2(column, 0));
        ImGui::SameLine();
        muted_text(ctx, tr("The key is in the certificate folder, which may ask to allow Zantorel to use it."));
    } else {
        grid_label(ctx, password, column);
        if (secret_field(ctx, password, "sign-password", d.password, 200) && !d.busy) a.sign = true;
    }
    ImGui::PopID();
    vertical_space(6);
    show_dialog_error(ctx, d.error);
    if (action_button(ctx, tr("Back"), false).clicked) go_to_page(d, SignPage::Choose);
    dialogs::SignCancelAnswers answers;
    dialogs::sign_cancel_buttons(ctx, answers, !d.busy);
    if (answers.sign_requested) a.sign = true;
    if (answers.cancel_requested) a.close = true;
}

}  // namespace

SignDialogActions sign_dialog_view(Context& ctx, SignDialog& dialog, const SignDialogFacts& facts) {
    SignDialogActions actions;
    ImGui::Dummy(ImVec2(520, 0));
    switch (dialog.page) {
        case SignPage::Choose: choose_page(ctx, dialog, facts, actions); break;
        case SignPage::Configure: configure_page(ctx, dialog, facts, actions); break;
        case SignPage::Sign: sign_page(ctx, dialog, facts, actions); break;
    }
    return actions;
}

}  // namespace zantorel::gui::sign
