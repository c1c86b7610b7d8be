// The frame of the Combine Files view: its keys, the body from the title row down to
// the summary line, the toolbar, the add menus, and the two prompts over the view.
#include <algorithm>
#include <cmath>
#include <set>

#include <imgui.h>
#include <imgui_internal.h>

#include "pieces.hpp"
#include "zantorel/gui/combine/layout.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/key_commands.hpp"
#include "zantorel/gui/input/modal.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/icons.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::combine {

// --- shared helpers ------------------------------------------------------------------------------

std::string tr_text(std::string_view english) { return std::string(i18n::tr(english)); }

std::string tr_fill(std::string_view english, std::initializer_list<std::pair<std::string_view, std::string>> args) {
    std::vector<i18n::Placeholder> filled;
    for (const auto& [name, value] : args) filled.push_back({name, value});
    return i18n::fill_placeholders(i18n::tr(english), filled);
}

ImU32 toolkit_colour(Color32 c) { return to_toolkit(c); }

FontId medium_font(float size) { return FontId{size, "medium"}; }

void coloured_text(Context& ctx, std::string_view text, Color32 colour) {
    painted_label(ctx, text, FontId{ImGui::GetFontSize(), "proportional"}, colour);
}

void paint_text_at(Context& ctx, ImDrawList* list, ImVec2 pos, const FontId& font, Color32 colour, std::string_view text) {
    paint_text(ctx, list, from_toolkit(pos), font, colour, text);
}

void paint_text_centred(Context& ctx, ImDrawList* list, ImVec2 centre, const FontId& font, Color32 colour,
                        std::string_view text) {
    const Vec2 size = measure(ctx, font, text);
    paint_text(ctx, list, Vec2{centre.x - size.x / 2, centre.y - size.y / 2}, font, colour, text);
}

bool shift_held() { return ImGui::GetIO().KeyShift; }
bool command_held() { return ImGui::GetIO().KeyCtrl || ImGui::GetIO().KeySuper; }

void hover_text(std::string_view text) {
    if (text.empty() || !ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}

namespace {

constexpr float kIconButton = 30;
constexpr float kToolbarSpacing = 6;

// --- keys ----------------------------------------------------------------------------------------

bool modal_open(const CombineState& state) {
    return state.unlock_prompt.has_value() || state.preview.open() || state.skip_notice;
}

bool keys_free() {
    return !ImGui::GetIO().WantTextInput && !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel);
}

std::optional<CombineAction> keyboard_action(Context& ctx, CombineState& state, bool grid) {
    if (modal_open(state) || state.rows.empty() || !keys_free()) return std::nullopt;
    if (grid && state.page_size_control && ctx.focused() == *state.page_size_control) return std::nullopt;
    CombineListInputs inputs;
    inputs.item_commands = !state.selected.empty() || !state.selected_pages.empty();
    inputs.space_free = ctx.focused() == 0 || (state.focused_card_widget && ctx.focused() == *state.focused_card_widget);
    inputs.grid_columns = grid ? std::max<std::size_t>(state.grid_columns, 1) : 0;
    const std::optional<CombineListCommand> command = combine_list_keys(ctx.input(), inputs);
    if (!command) return std::nullopt;
    struct Map {
        CombineAction operator()(const CombineSelectAll&) const { return SelectAll{}; }
        CombineAction operator()(const CombineMoveFocus& m) const {
            return MoveFocus{m.direction == FocusDirection::Forward, m.step, m.extend};
        }
        CombineAction operator()(const CombineMoveUp&) const { return MoveUp{}; }
        CombineAction operator()(const CombineMoveDown&) const { return MoveDown{}; }
        CombineAction operator()(const CombineRemove&) const { return RemoveSelected{}; }
        CombineAction operator()(const CombineSpace&) const { return PreviewFocused{}; }
    };
    return std::visit(Map{}, *command);
}

// Command with 0, Plus or Equals, Minus: the grid's size steps.
void zoom_keys(Context& ctx, CombineState& state, float zoom) {
    if (modal_open(state) || state.rows.empty() || !keys_free()) return;
    FrameInput& in = ctx.input();
    const Modifiers command = Modifiers::make_command();
    if (consume_key(in, command, Key::Num0)) {
        state.zoom_request = 1.0f;
        return;
    }
    // Both zoom-in keys are taken, so neither reaches the views behind.
    const bool plus = consume_key(in, command, Key::Plus);
    const bool equals = consume_key(in, command, Key::Equals);
    const bool in_key = plus || equals;
    const bool out_key = consume_key(in, command, Key::Minus);
    if (in_key && !out_key) state.zoom_request = zoom_step_up(zoom);
    if (out_key && !in_key) state.zoom_request = zoom_step_down(zoom);
}

// --- toolbar -------------------------------------------------------------------------------------

Response toolbar_icon_button(Context& ctx, bool enabled, std::string_view icon, std::string_view hover,
                             std::string_view disabled_hover) {
    return icon_button(ctx, icon, kIconButton, false, enabled ? hover : disabled_hover, enabled);
}

// Continues on a new line when the room left is short of `width` and 10 points, else a
// separator line.
void toolbar_separator(const ThemePalette& palette, float right, float width) {
    ImGui::SameLine(0, kToolbarSpacing);
    if (right - ImGui::GetCursorScreenPos().x < width + 10) {
        ImGui::NewLine();
        return;
    }
    ImGui::Dummy(ImVec2(4 - kToolbarSpacing, 0));
    ImGui::SameLine(0, 0);
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::GetWindowDrawList()->AddLine(ImVec2(at.x + 0.5f, at.y + 4), ImVec2(at.x + 0.5f, at.y + 26),
                                        toolkit_colour(colour(palette, Swatch::Separator)), 1);
    ImGui::Dummy(ImVec2(1, kIconButton));
    ImGui::SameLine(0, 6);
}

void next_item(float right, float width) {
    ImGui::SameLine(0, kToolbarSpacing);
    if (right - ImGui::GetCursorScreenPos().x < width) ImGui::NewLine();
}

void add_files_menu(Context& ctx, const ThemePalette& palette, CombineViewOutput& out) {
    ImGui::Dummy(ImVec2(220, 0));
    struct Entry {
        std::string_view text, icon, hover;
        int effect;
    };
    const Entry entries[] = {
        {i18n::tr_noop("Add files\u2026"), "file-plus", "", 0},
        {i18n::tr_noop("Add folder\u2026"), "folder", i18n::tr_noop("Every PDF, image and text file in the folder"), 1},
        {i18n::tr_noop("Add folder and subfolders\u2026"), "folder-open",
         i18n::tr_noop("Every PDF, image and text file in the folder and the folders inside it"), 2},
    };
    const Color32 text_colour = colour(palette, Swatch::Text);
    for (const Entry& e : entries) {
        const std::string label = "      " + tr_text(e.text);
        ImGui::PushID(e.icon.data(), e.icon.data() + e.icon.size());
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const bool chosen = ImGui::Selectable(label.c_str());
        report_last_item(ctx, WidgetRole::Button, tr_text(e.text));
        const float h = ImGui::GetItemRectSize().y;
        paint_icon(ctx, ImGui::GetWindowDrawList(), Rect{{at.x, at.y}, {at.x + 15, at.y + h}}, e.icon, 15, text_colour);
        if (!e.hover.empty()) hover_text(tr_text(e.hover));
        ImGui::PopID();
        if (!chosen) continue;
        if (e.effect == 0) out.add_files = true;
        else out.add_folder = e.effect == 2;
        ImGui::CloseCurrentPopup();
    }
}

void open_documents_menu(Context& ctx, const CombineViewInput& input, CombineViewOutput& out) {
    if (input.open_documents.size() >= 2) {
        if (ImGui::Selectable(tr_text("All open documents").c_str())) {
            for (const OpenDocumentEntry& d : input.open_documents) out.add_documents.push_back(d.tab);
            ImGui::CloseCurrentPopup();
        }
        report_last_item(ctx, WidgetRole::Button, tr_text("All open documents"));
    }
    for (const OpenDocumentEntry& d : input.open_documents) {
        ImGui::PushID(static_cast<int>(d.tab));
        if (ImGui::Selectable(d.name.c_str())) {
            out.add_documents = {d.tab};
            ImGui::CloseCurrentPopup();
        }
        report_last_item(ctx, WidgetRole::Button, d.name);
        ImGui::PopID();
    }
}

// The grid's size: larger, the percentage (a click resets it), the slider, smaller,
// laid out from the right edge.
void page_size_control(Context& ctx, CombineState& state, float zoom, float right) {
    const ImGuiStyle& style = ImGui::GetStyle();
    next_item(right, 4 * style.ItemSpacing.x + 208);
    const char percent_text[] = "200%";
    const float percent_width = ImGui::CalcTextSize(percent_text).x + 2 * style.FramePadding.x;
    const float width = kIconButton * 2 + percent_width + 96 + 3 * style.ItemSpacing.x;
    const float start = std::max(ImGui::GetCursorScreenPos().x, right - width);
    ImGui::SetCursorScreenPos(ImVec2(start, ImGui::GetCursorScreenPos().y));
    ImGui::PushID("combine-page-size");
    const float row_top = ImGui::GetCursorPosY();
    const float centred = row_top + (kIconButton - ImGui::GetFrameHeight()) / 2;
    if (icon_button(ctx, "zoom-in", kIconButton, false, tr_text("Larger pages"), zoom < 2.0f).clicked)
        state.zoom_request = zoom_step_up(zoom);
    ImGui::SameLine();
    const std::string percent = std::to_string(static_cast<int>(std::lround(zoom * 100))) + "%";
    ImGui::SetCursorPosY(centred);
    if (ImGui::Button(percent.c_str(), ImVec2(percent_width, 0))) state.zoom_request = 1.0f;
    report_last_item(ctx, WidgetRole::Button, percent);
    hover_text(tr_text("Reset page size"));
    ImGui::SameLine();
    float value = zoom;
    ImGui::SetCursorPosY(centred);
    ImGui::SetNextItemWidth(96);
    const bool moved = ImGui::SliderFloat("##page-size", &value, 0.6f, 2.0f, "");
    state.page_size_control = ImGui::GetItemID();
    report_last_item(ctx, WidgetRole::Slider, tr_text("Page size"), true, std::nullopt, value);
    hover_text(tr_text("Page size"));
    if (moved) state.zoom_request = value;
    ImGui::SameLine();
    ImGui::SetCursorPosY(row_top);
    if (icon_button(ctx, "zoom-out", kIconButton, false, tr_text("Smaller pages"), zoom > 0.6f).clicked)
        state.zoom_request = zoom_step_down(zoom);
    ImGui::PopID();
}

bool movable(const CombineState& state, bool up) {
    const std::size_t n = state.rows.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!state.selected.contains(state.rows[i].id)) continue;
        if (up && i > 0 && !state.selected.contains(state.rows[i - 1].id)) return true;
        if (!up && i + 1 < n && !state.selected.contains(state.rows[i + 1].id)) return true;
    }
    return false;
}

void combine_toolbar(Context& ctx, CombineState& state, const FrameValues& frame) {
    const CombineViewInput& input = *frame.input;
    CombineViewOutput& out = *frame.out;
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    ImGui::PushID("combine-toolbar");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kToolbarSpacing, 6));

    const SplitResponse add = split_button(ctx, "plus", tr_text("Add files\u2026"), tr_text("More ways to add files"));
    if (add.main.clicked) out.add_files = true;
    if (add.menu.clicked) ImGui::OpenPopup("combine-add-menu");
    ImGui::SetNextWindowPos(ImVec2(add.menu.rect.min.x, add.menu.rect.max.y + 2));
    if (ImGui::BeginPopup("combine-add-menu")) {
        add_files_menu(ctx, frame.palette, out);
        ImGui::EndPopup();
    }
    next_item(right, 180);
    const bool documents = !input.open_documents.empty();
    const Response open_docs = icon_action_button(ctx, "file-plus", tr_text("Add open documents"), false, documents);
    if (!documents) hover_text(tr_text("No documents are open"));
    if (open_docs.clicked && documents) ImGui::OpenPopup("combine-documents-menu");
    ImGui::SetNextWindowPos(ImVec2(open_docs.rect.min.x, open_docs.rect.max.y + 2));
    if (ImGui::BeginPopup("combine-documents-menu")) {
        open_documents_menu(ctx, input, out);
        ImGui::EndPopup();
    }

    toolbar_separator(frame.palette, right, 138);
    const std::string first_pick = tr_text("Select a file first");
    if (toolbar_icon_button(ctx, movable(state, true), "chevron-up", tr_text("Move up"), first_pick).clicked)
        frame.act(MoveUp{});
    ImGui::SameLine();
    if (toolbar_icon_button(ctx, movable(state, false), "chevron-down", tr_text("Move down"), first_pick).clicked)
        frame.act(MoveDown{});
    ImGui::SameLine();
    const std::size_t pages = frame.grid ? state.selected_pages.size() : 0;
    std::string first_name;
    for (const CombineFile& row : state.rows)
        if (state.selected.contains(row.id)) {
            first_name = row.name;
            break;
        }
    const bool removable = pages > 0 || !state.selected.empty();
    if (toolbar_icon_button(ctx, removable, "trash-2", remove_hover_text(pages, state.selected.size(), first_name),
                            first_pick)
            .clicked)
        frame.act(RemoveSelected{});
    ImGui::SameLine();
    const bool lockable = std::ranges::any_of(state.rows, [&](const CombineFile& r) {
        return state.selected.contains(r.id) && r.locked();
    });
    const Response unlock = toolbar_icon_button(ctx, lockable, "lock-open", tr_text("Unlock\u2026"),
                                                tr_text("Select a password-protected file first"));
    if (unlock.clicked) frame.act(Unlock{unlock.rect.min.x, unlock.rect.max.y + 6, std::nullopt});

    toolbar_separator(frame.palette, right, 66);
    if (toolbar_icon_button(ctx, input.can_undo, "undo-2", tr_text("Undo"), tr_text("Nothing to undo")).clicked)
        out.command = "edit.undo";
    ImGui::SameLine();
    if (toolbar_icon_button(ctx, input.can_redo, "redo-2", tr_text("Redo"), tr_text("Nothing to redo")).clicked)
        out.command = "edit.redo";

    toolbar_separator(frame.palette, right, 66);
    if (icon_button(ctx, "layout-grid", kIconButton, frame.grid, tr_text("Grid view")).clicked)
        out.view = settings::CombineView::Grid;
    ImGui::SameLine();
    if (icon_button(ctx, "list", kIconButton, !frame.grid, tr_text("List view")).clicked)
        out.view = settings::CombineView::List;
    if (state.selected.size() >= 2) {
        ImGui::SameLine(0, kToolbarSpacing);
        ImGui::SetCursorPosY(ImGui::GetCursorPosY() + (kIconButton - ImGui::GetTextLineHeight()) / 2);
        coloured_text(ctx, tr_fill("{n} selected", {{"n", std::to_string(state.selected.size())}}),
                      colour(frame.palette, Swatch::TextSecondary));
    }
    if (frame.grid && !state.rows.empty()) {
        toolbar_separator(frame.palette, right, 66);
        bool expandable = false;
        for (CombineFile& row : state.rows)
            if (!state.expanded.contains(row.id) && qualifies_for_expanding(row)) expandable = true;
        ImGui::BeginDisabled(!expandable);
        if (icon_button(ctx, "maximize-2", kIconButton, false, tr_text("Expand all"), expandable).clicked && expandable)
            frame.act(ExpandAll{true});
        ImGui::EndDisabled();
        ImGui::SameLine();
        const bool collapsible = !state.expanded.empty();
        ImGui::BeginDisabled(!collapsible);
        if (icon_button(ctx, "minimize-2", kIconButton, false, tr_text("Collapse all"), collapsible).clicked &&
            collapsible)
            frame.act(ExpandAll{false});
        ImGui::EndDisabled();
        page_size_control(ctx, state, grid_zoom(input.zoom), right);
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
}

// --- body ----------------------------------------------------------------------------------------

void title_row(Context& ctx, const CombineState& state, const FrameValues& frame) {
    const float right = ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x;
    const float top = ImGui::GetCursorScreenPos().y;
    painted_label(ctx, tr_text("Combine files"), semibold_font(20), colour(frame.palette, Swatch::Text));
    if (!state.rows.empty()) {
        ImGui::SameLine(0, 12);
        ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, top + 6));
        coloured_text(ctx, combine_summary(state.rows, frame.input->pages).line, colour(frame.palette, Swatch::TextMuted));
    }
    // The Combine button at the right end; disabled, it says why. While a run goes it
    // reads "Combining…".
    const bool running = frame.input->running;
    const std::string label = tr_text(running ? "Combining\u2026" : "Combine");
    const float width = action_button_width(ctx, label) + 20;
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(std::max(ImGui::GetCursorScreenPos().x, right - width), top));
    const bool enabled = !running && !frame.input->blocker.has_value();
    ImGui::PushID("combine-button");
    const Response pressed = icon_action_button(ctx, "files", label, true, enabled);
    ImGui::PopID();
    if (running) hover_text(tr_text("The files are being combined."));
    else if (!enabled) hover_text(*frame.input->blocker);
    if (pressed.clicked && enabled) frame.out->combine_pressed = true;
}

void empty_state(Context& ctx, const FrameValues& frame, CombineViewOutput& out) {
    const float height = ImGui::GetContentRegionAvail().y;
    ImGui::Dummy(ImVec2(0, std::max(height * 0.5f - 70, 16.0f)));
    const float width = ImGui::GetContentRegionAvail().x;
    auto centre = [&](float w) { ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (width - w) / 2)); };
    centre(40);
    const Color32 icon_colour = frame.input->files_hovering ? colour(frame.palette, Swatch::Accent)
                                                            : colour(frame.palette, Swatch::TextMuted);
    icon_image(ctx, "files", 40, icon_colour);
    ImGui::Dummy(ImVec2(0, 10 - ImGui::GetStyle().ItemSpacing.y));
    const std::string heading = tr_text("Add the files to combine");
    centre(measure(ctx, medium_font(15), heading).x);
    painted_label(ctx, heading, medium_font(15), colour(frame.palette, Swatch::Text));
    ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));
    const std::string line = tr_text("Drop PDFs, images, text files or folders here, or choose them.");
    centre(ImGui::CalcTextSize(line.c_str()).x);
    coloured_text(ctx, line, colour(frame.palette, Swatch::TextMuted));
    ImGui::Dummy(ImVec2(0, 12 - ImGui::GetStyle().ItemSpacing.y));
    const std::string files = tr_text("Add files\u2026"), folder = tr_text("Add folder\u2026");
    const float row = measure(ctx, medium_font(12.5f), files).x + 26 + 8 + measure(ctx, medium_font(12.5f), folder).x + 46;
    centre(row);
    ImGui::PushID("combine-empty");
    if (action_button(ctx, files, true).clicked) out.add_files = true;
    ImGui::SameLine(0, 8);
    if (icon_action_button(ctx, "folder", folder, false).clicked) out.add_folder = false;
    ImGui::PopID();
}

void list_area(Context& ctx, CombineState& state, settings::CombineColumns& columns, const FrameValues& frame) {
    const float height = std::max(ImGui::GetContentRegionAvail().y - 34, 120.0f);
    const bool hovering = frame.input->files_hovering;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, to_toolkit_vec4(colour(frame.palette, Swatch::Surface)));
    ImGui::PushStyleColor(ImGuiCol_Border, to_toolkit_vec4(hovering ? colour(frame.palette, Swatch::Accent)
                                                                    : colour(frame.palette, Swatch::Border)));
    ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6);
    ImGui::PushStyleVar(ImGuiStyleVar_ChildBorderSize, hovering ? 2.0f : 1.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8, 6));
    begin_child("combine-list", ImVec2(0, height), true, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse);
    ImGui::PopStyleVar(3);
    ImGui::PopStyleColor(2);
    const float inner = ImGui::GetContentRegionAvail().y;
    if (state.rows.empty()) {
        empty_state(ctx, frame, *frame.out);
    } else if (frame.grid) {
        if (std::optional<CombineAction> a = grid_ui(ctx, state, frame, inner)) frame.act(std::move(*a));
    } else {
        list_ui(ctx, state, columns, frame, inner);
    }
    ImGui::EndChild();
}

void summary_row(Context& ctx, const CombineState& state, const FrameValues& frame) {
    if (state.rows.empty()) return;
    ImGui::Dummy(ImVec2(0, 8 - ImGui::GetStyle().ItemSpacing.y));
    const CombineSummary summary = combine_summary(state.rows, frame.input->pages);
    coloured_text(ctx, summary.line, colour(frame.palette, Swatch::TextMuted));
    if (summary.attention == 0) return;
    ImGui::SameLine(0, 16);
    coloured_text(ctx, attention_text(summary.attention), kErrorRed);
}

// --- prompts -------------------------------------------------------------------------------------

void unlock_prompt(Context& ctx, CombineState& state, const FrameValues& frame) {
    if (!state.unlock_prompt) return;
    UnlockPrompt& prompt = *state.unlock_prompt;
    std::vector<const CombineFile*> rows;
    for (const CombineFile& r : state.rows)
        if (std::ranges::find(prompt.ids, r.id) != prompt.ids.end()) rows.push_back(&r);
    if (rows.empty()) {
        frame.out->unlock_closed = true;
        return;
    }
    const std::string title = rows.size() == 1 ? tr_fill("Unlock {name}", {{"name", rows.front()->name}})
                                               : tr_fill("Unlock {n} files", {{"n", std::to_string(rows.size())}});
    const bool restricted = std::ranges::all_of(rows, [](const CombineFile* r) { return r->lock == InputLock::Restricted; });
    const std::string text = tr_text(restricted ? "Enter the permissions password to allow combining"
                                                : "Enter the password that opens it");
    ImGui::SetNextWindowPos(ImVec2(prompt.x, prompt.y), ImGuiCond_Appearing);
    bool submit = false, cancel = false;
    const ModalResponse response = show_themed_modal(ctx, "combine-unlock", [&](WidgetId) {
        ImGui::Dummy(ImVec2(340, 0));
        icon_image(ctx, "lock", 18, colour(frame.palette, Swatch::Text));
        ImGui::SameLine();
        painted_label(ctx, title, semibold_font(16), colour(frame.palette, Swatch::Text));
        ImGui::Dummy(ImVec2(0, 4 - ImGui::GetStyle().ItemSpacing.y));
        coloured_text(ctx, text, colour(frame.palette, Swatch::Text));
        if (rows.size() > 1) coloured_text(ctx, tr_text("The same password is tried on each file."), colour(frame.palette, Swatch::TextMuted));
        ImGui::Dummy(ImVec2(0, 8 - ImGui::GetStyle().ItemSpacing.y));
        // The field keeps the keyboard focus while no button is held, so that typing
        // (after a wrong password too) always goes into it.
        const WidgetId field = ImGui::GetID("##combine-password");
        const bool first_frame = !prompt.focus_set;
        if (!prompt.focus_set || (!ImGui::IsAnyMouseDown() && ImGui::GetActiveID() != field)) {
            ImGui::SetKeyboardFocusHere();
            prompt.focus_set = true;
        }
        // "Show password" belongs to this prompt: every prompt starts hidden.
        ImGuiStorage* storage = ImGui::GetStateStorage();
        const ImGuiID shown_key = ImGui::GetID("##combine-password-shown");
        if (first_frame) storage->SetBool(shown_key, false);
        const bool shown = storage->GetBool(shown_key, false);
        ImGui::SetNextItemWidth(340 - kIconButton - 6);
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_NoUndoRedo | (shown ? 0 : ImGuiInputTextFlags_Password);
        const std::string hint = tr_text("Password");
        ImGui::InputTextWithHint("##combine-password", hint.c_str(), prompt.password.buffer(),
                                 SecretText::buffer_size(), flags);
        report_text_field(ctx, ImGui::GetItemID(), true, prompt.password.view(), hint, true);
        if ((ImGui::IsItemActive() || ImGui::IsItemDeactivated()) && consume_key(ctx.input(), Modifiers::none(), Key::Enter))
            submit = !prompt.password.empty();
        ImGui::SameLine(0, 6);
        if (icon_button(ctx, shown ? "eye-off" : "eye", kIconButton, false,
                        tr_text(shown ? "Hide password" : "Show password"))
                .clicked)
            storage->SetBool(shown_key, !shown);
        if (prompt.error) coloured_text(ctx, tr_text(*prompt.error), kErrorRed);
        ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
        coloured_text(ctx, tr_text("The password is only used to read the file; it isn't saved."),
                      colour(frame.palette, Swatch::TextMuted));
        ImGui::Dummy(ImVec2(0, 8 - ImGui::GetStyle().ItemSpacing.y));
        if (action_button(ctx, tr_text("Unlock"), true, !prompt.password.empty()).clicked && !prompt.password.empty())
            submit = true;
        ImGui::SameLine();
        if (action_button(ctx, tr_text("Cancel"), false).clicked) cancel = true;
    });
    const bool escape = response.shown && consume_key(ctx.input(), Modifiers::none(), Key::Escape);
    if (submit) prompt.submitted = true;
    if (cancel || escape || response.backdrop_clicked) frame.out->unlock_closed = true;
}

void skip_notice(Context& ctx, CombineState& state, const FrameValues& frame) {
    if (!state.skip_notice) return;
    struct Entry {
        std::string name, reason;
    };
    std::vector<Entry> entries;
    std::set<std::uint64_t> seen;
    for (const CombineFile& r : state.rows)
        if (r.unreadable() && seen.insert(r.source_key).second) entries.push_back({r.name, r.status.value_or("")});
    std::optional<SkipAnswer> answer;
    const ModalResponse response = show_themed_modal(ctx, "combine-skip", [&](WidgetId) {
        ImGui::Dummy(ImVec2(460, 0));
        icon_image(ctx, "triangle-alert", 22, kErrorRed);
        ImGui::SameLine();
        painted_label(ctx, tr_text("Leave out files that can't be read?"), semibold_font(16),
                      colour(frame.palette, Swatch::Text));
        ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
        const Color32 muted = colour(frame.palette, Swatch::TextMuted);
        coloured_text(ctx, tr_text("These files can't be read, so they won't be in the combined PDF:"), muted);
        ImGui::Dummy(ImVec2(0, 6 - ImGui::GetStyle().ItemSpacing.y));
        for (std::size_t i = 0; i < entries.size() && i < 8; ++i) {
            coloured_text(ctx, "\u2022 " + entries[i].name, colour(frame.palette, Swatch::Text));
            ImGui::SameLine();
            coloured_text(ctx, entries[i].reason, muted);
        }
        if (entries.size() > 8) coloured_text(ctx, tr_fill("and {n} more", {{"n", std::to_string(entries.size() - 8)}}), muted);
        ImGui::Dummy(ImVec2(0, 14 - ImGui::GetStyle().ItemSpacing.y));
        if (action_button(ctx, tr_text("Combine the rest"), true).clicked) answer = SkipAnswer::CombineTheRest;
        ImGui::SameLine();
        if (action_button(ctx, tr_text("Cancel"), false).clicked) answer = SkipAnswer::Cancel;
    });
    if (!answer && response.shown && (response.backdrop_clicked || consume_key(ctx.input(), Modifiers::none(), Key::Escape)))
        answer = SkipAnswer::Cancel;
    frame.out->skip = answer;
}

// While a run goes, nothing the list was asked for changes it: the run combines what the
// list held when it started.
void keep_list_during_run(CombineViewOutput& out) {
    out.action.reset();
    out.begin_edit = out.commit_edit = false;
    out.command.reset();
    out.add_files = false;
    out.add_folder.reset();
    out.add_documents.clear();
    out.skip.reset();
}

}  // namespace

CombineViewOutput combine_view_ui(Context& ctx, CombineState& state, settings::CombineColumns& columns,
                                  const CombineViewInput& input) {
    CombineViewOutput out;
    FrameValues frame;
    frame.input = &input;
    frame.palette = palette_or_light(ctx);
    frame.out = &out;
    frame.grid = input.view == settings::CombineView::Grid;
    if (std::optional<CombineAction> keyed = keyboard_action(ctx, state, frame.grid); keyed && !input.running)
        out.action = std::move(*keyed);
    if (frame.grid) {
        zoom_keys(ctx, state, grid_zoom(input.zoom));
    } else {
        state.zoom_request.reset();
        state.zoom_anchor.reset();
    }
    ImGui::PushID("combine-view");
    const ImVec2 margin(24, 16);
    ImGui::SetCursorPos(ImVec2(ImGui::GetCursorPosX() + margin.x, ImGui::GetCursorPosY() + margin.y));
    const float width = ImGui::GetContentRegionAvail().x - margin.x;
    ImGui::BeginGroup();
    ImGui::PushItemWidth(width);
    begin_child("combine-body", ImVec2(width, ImGui::GetContentRegionAvail().y - margin.y), false,
                ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoBackground);
    title_row(ctx, state, frame);
    const std::string hint = tr_text(frame.grid ? "Files are combined in the order shown. Drag them to change it."
                                                : "Files are combined from top to bottom. Leave Pages empty to take every page.");
    ImGui::PushTextWrapPos(0);
    coloured_text(ctx, hint, Color32::rgb(0x6B, 0x6B, 0x73));
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(0, 12 - ImGui::GetStyle().ItemSpacing.y));
    ImGui::BeginDisabled(input.running);
    combine_toolbar(ctx, state, frame);
    ImGui::Dummy(ImVec2(0, 10 - ImGui::GetStyle().ItemSpacing.y));
    list_area(ctx, state, columns, frame);
    if (!input.palette_open) preview_ui(ctx, state, frame);
    summary_row(ctx, state, frame);
    unlock_prompt(ctx, state, frame);
    skip_notice(ctx, state, frame);
    ImGui::EndDisabled();
    ImGui::EndChild();
    if (input.running) keep_list_during_run(out);
    ImGui::PopItemWidth();
    ImGui::EndGroup();
    ImGui::PopID();
    return out;
}

}  // namespace zantorel::gui::combine
