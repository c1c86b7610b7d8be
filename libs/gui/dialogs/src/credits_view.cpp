// The Contributors and Models tabs of the About dialog. This edition has no profile
// address for contributors, so their names are plain labels with the summary as a
// hover text.
#include <imgui.h>

#include "view_pieces.hpp"
#include "zantorel/gui/dialogs/tool_dialog_view.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"

namespace zantorel::gui {

namespace {

using dialog_pieces::label;

constexpr std::string_view kNameModes[] = {"Username", "Display name", "Real name"};


bool selectable(Context& ctx, std::string_view text, bool selected) {
    const std::string shown(text);
    const ImVec2 size = ImGui::CalcTextSize(shown.c_str());
    const bool clicked = ImGui::Selectable(shown.c_str(), selected, 0, size);
    ctx.note_text(text);
    return clicked;
}

void name_cell(Context& ctx, const Contributor& c, NameMode mode) {
    label(ctx, c.shown_name(mode));
    if (ImGui::IsItemHovered()) {
        const std::string summary = c.summary();
        ImGui::SetTooltip("%s", summary.c_str());
    }
}

void controls_row(Context& ctx, CreditsViewState& state) {
    ImGui::AlignTextToFramePadding();
    label(ctx, i18n::tr("Show"));
    for (std::size_t i = 0; i < 3; ++i) {
        ImGui::SameLine();
        if (selectable(ctx, i18n::tr(kNameModes[i]), static_cast<std::size_t>(state.name_mode) == i))
            state.name_mode = static_cast<NameMode>(i);
    }
    ImGui::SameLine(0, 16);
    label(ctx, i18n::tr("Sort"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(200);
    const std::string shown = i18n::tr_string(credits_sort_label(state.sort));
    if (ImGui::BeginCombo("##credits_sort", shown.c_str())) {
        for (std::size_t k = 0; k < kCreditsSortCount; ++k) {
            const auto key = static_cast<CreditsSort>(k);
            const std::string entry = i18n::tr_string(credits_sort_label(key));
            if (ImGui::Selectable(entry.c_str(), key == state.sort)) choose_credits_sort(state, key);
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    if (ImGui::Button(state.ascending ? "\xE2\x96\xB2" : "\xE2\x96\xBC")) state.ascending = !state.ascending;
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr_string("Reverse the order").c_str());
    ImGui::SameLine(0, 16);
    if (selectable(ctx, i18n::tr("Grab bag"), !state.table)) state.table = false;
    ImGui::SameLine();
    if (selectable(ctx, i18n::tr("Table"), state.table)) state.table = true;
}

void grab_bag(Context& ctx, const std::vector<const Contributor*>& sorted, NameMode mode) {
    const ThemePalette p = palette_or_light(ctx);
    const float right = ImGui::GetContentRegionAvail().x;
    float used = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const std::string name = sorted[i]->shown_name(mode);
        const float width = ImGui::CalcTextSize(name.c_str()).x + 20;
        if (i > 0) {
            if (used + width < right) ImGui::SameLine(); else used = 0;
            ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::Icon)));
            label(ctx, "\xC2\xB7");
            ImGui::PopStyleColor();
            ImGui::SameLine();
        }
        name_cell(ctx, *sorted[i], mode);
        used += width;
    }
}

void contributor_table(Context& ctx, const std::vector<const Contributor*>& sorted, CreditsViewState& state) {
    if (!ImGui::BeginTable("credits_table", 10, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) return;
    ImGui::TableNextRow();
    for (std::size_t k = 0; k < kCreditsSortCount; ++k) {
        ImGui::TableNextColumn();
        const auto key = static_cast<CreditsSort>(k);
        std::string header = i18n::tr_string(credits_sort_header(key));
        if (key == state.sort) header += state.ascending ? " \xE2\x96\xB2" : " \xE2\x96\xBC";
        if (selectable(ctx, header, false)) {
            if (key == state.sort) state.ascending = !state.ascending; else choose_credits_sort(state, key);
        }
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", i18n::tr_string(credits_sort_label(key)).c_str());
    }
    for (const Contributor* c : sorted) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        name_cell(ctx, *c, state.name_mode);
        for (std::uint64_t n : {c->prs, c->commits, c->added, c->deleted}) {
            ImGui::TableNextColumn();
            label(ctx, format_thousands(n));
        }
        ImGui::TableNextColumn();
        label(ctx, format_signed_thousands(c->delta()));
        for (std::uint64_t n : {c->bin_added, c->bin_deleted}) {
            ImGui::TableNextColumn();
            label(ctx, format_thousands(n));
        }
        ImGui::TableNextColumn();
        label(ctx, credit_date(c->first));
        ImGui::TableNextColumn();
        label(ctx, credit_date(c->last));
    }
    ImGui::EndTable();
}

}  // namespace

void show_contributors(Context& ctx, std::span<const Contributor> contributors, std::uint64_t total_commits) {
    const WidgetId id = id_of("credits_view");
    CreditsViewState state = ctx.memory().get<CreditsViewState>(id).value_or(CreditsViewState{});
    controls_row(ctx, state);
    const ThemePalette p = palette_or_light(ctx);
    ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::TextMuted)));
    label(ctx, contributors_line(contributors.size(), total_commits));
    ImGui::PopStyleColor();
    ImGui::BeginChild("credits_list", ImVec2(0, 380), false);
    if (contributors.empty()) {
        label(ctx, i18n::tr("No contributor data was built into this copy."));
    } else {
        const std::vector<const Contributor*> sorted = sorted_contributors(contributors, state);
        if (state.table) contributor_table(ctx, sorted, state); else grab_bag(ctx, sorted, state.name_mode);
    }
    ImGui::EndChild();
    ctx.memory().insert(id, state);
}

void show_models(Context& ctx, std::span<const ModelCredit> models, std::uint64_t total_commits) {
    ImGui::BeginChild("credits_models_area", ImVec2(0, 380), false);
    if (models.empty()) {
        label(ctx, i18n::tr("No model credits were built into this copy."));
    } else if (ImGui::BeginTable("credits_models", 6, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
        const std::uint64_t d = model_share_divisor(models, total_commits);
        ImGui::TableNextRow();
        for (std::string_view h : {"Company", "Model", "Version", "Commits", "% of all commits", "Lines +/\xE2\x88\x92"}) {
            ImGui::TableNextColumn();
            label(ctx, i18n::tr(h));
        }
        for (const ModelCredit& m : models) {
            ImGui::TableNextRow();
            for (std::string_view text : {m.company, m.model, m.version}) {
                ImGui::TableNextColumn();
                label(ctx, text);
            }
            ImGui::TableNextColumn();
            label(ctx, format_thousands(m.commits));
            ImGui::TableNextColumn();
            label(ctx, model_share(m.commits, d));
            ImGui::TableNextColumn();
            label(ctx, "+" + format_thousands(m.added) + " / \xE2\x88\x92" + format_thousands(m.deleted));
        }
        ImGui::EndTable();
    }
    ImGui::EndChild();
}

}  // namespace zantorel::gui
