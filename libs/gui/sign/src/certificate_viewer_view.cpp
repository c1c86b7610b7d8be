// The Certificate Viewer drawn: heading, chain list, the details column and OK.
#include <imgui.h>

#include <algorithm>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/toolkit.hpp"
#include "zantorel/gui/sign/certificate_viewer.hpp"
#include "zantorel/gui/theme/palette.hpp"
#include "zantorel/gui/widgets/access.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/labels.hpp"
#include "zantorel/gui/widgets/rtl_label.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"
#include "zantorel/gui/widgets/text.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"

namespace zantorel::gui::sign {

namespace zs = ::zantorel::sign;

namespace {

using i18n::tr;

constexpr float kChainWidth = 200;
constexpr float kDetailsWidth = 440;
constexpr float kColumnGap = 16;
constexpr float kColumnHeight = 380;

void label_in(Context& ctx, std::string_view text, Color32 colour) {
    rtl_wrapped_label(ctx, text, FontId{}, colour, false);
}

// Labels in the secondary colour, values as plain labels, in two columns.
void label_value_grid(Context& ctx, const std::vector<CertificateRow>& rows, const ThemePalette& palette) {
    float column = 0;
    for (const auto& [label, value] : rows) {
        const std::string_view shown = i18n::tr_ctx("certificate", label);
        column = std::max(column, ImGui::CalcTextSize(shown.data(), shown.data() + shown.size()).x);
    }
    ImGui::PushID("cert-rows");
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(ImGui::GetStyle().ItemSpacing.x, 5));
    for (const auto& [label, value] : rows) {
        const float start = ImGui::GetCursorPosX();
        label_in(ctx, i18n::tr_ctx("certificate", label), colour(palette, Swatch::TextSecondary));
        ImGui::SameLine(start + column + 12);
        label_in(ctx, value, colour(palette, Swatch::Text));
    }
    ImGui::PopStyleVar();
    ImGui::PopID();
}

void trust_tab(Context& ctx, const CertificateViewerState& state, std::span<const zs::Certificate> trusted,
               const ThemePalette& palette, std::optional<CertificateViewerAction>& action) {
    const CertificateTrust trust = certificate_trust(state.certificates, state.selected, trusted);
    label_in(ctx, tr(trust_sentence(trust)), colour(palette, Swatch::Text));
    vertical_space(8);
    if (trust != CertificateTrust::InTrustedList &&
        action_button(ctx, tr("Add to Trusted Certificates"), false).clicked)
        action = CertificateViewerAction{CertificateViewerAction::Kind::AddToTrusted,
                                         state.certificates[state.selected]};
}

void certificate_details(Context& ctx, CertificateViewerState& state, std::span<const zs::Certificate> trusted,
                         const ThemePalette& palette, std::optional<CertificateViewerAction>& action) {
    certificate_view_tabs(ctx, state.tab);
    vertical_space(8);
    if (state.certificates.empty()) return;
    const zs::Certificate& shown = state.certificates[state.selected];
    switch (state.tab) {
        case CertificateTab::Summary: label_value_grid(ctx, certificate_summary_rows(shown), palette); break;
        case CertificateTab::Details: label_value_grid(ctx, certificate_detail_rows(shown), palette); break;
        case CertificateTab::Trust: trust_tab(ctx, state, trusted, palette, action); break;
    }
    vertical_space(8);
    if (action_button(ctx, tr("Export\u2026"), false).clicked)
        action = CertificateViewerAction{CertificateViewerAction::Kind::Export, shown};
}

}  // namespace

void certificate_chain_row(Context& ctx, std::size_t depth, std::size_t& selected, std::size_t index,
                           const zs::Certificate& certificate) {
    ImGui::PushID(static_cast<int>(index));
    ImGui::Indent(chain_row_indent(depth) + 0.001f);
    const std::string name = certificate.subject_name();
    const bool is_selected = selected == index;
    if (ImGui::Selectable(name.c_str(), is_selected, 0, ImVec2(0, 0))) selected = index;
    report_last_item(ctx, WidgetRole::Button, name, true, is_selected);
    ImGui::Unindent(chain_row_indent(depth) + 0.001f);
    ImGui::PopID();
}

void certificate_view_tabs(Context& ctx, CertificateTab& tab) {
    constexpr std::pair<CertificateTab, std::string_view> kTabs[] = {
        {CertificateTab::Summary, i18n::tr_noop("Summary")},
        {CertificateTab::Details, i18n::tr_noop("Details")},
        {CertificateTab::Trust, i18n::tr_noop("Trust")}};
    bool first = true;
    for (const auto& [kind, label] : kTabs) {
        if (!first) ImGui::SameLine();
        first = false;
        if (action_button(ctx, tr(label), kind == tab).clicked) tab = kind;
    }
}

CertificateViewerResult certificate_viewer(Context& ctx, CertificateViewerState& state,
                                           std::span<const zs::Certificate> trusted, const ThemePalette& palette) {
    CertificateViewerResult result;
    painted_label(ctx, tr("Certificate Viewer"), semibold_font(18), colour(palette, Swatch::Text));
    vertical_space(4);
    ImGui::Separator();
    vertical_space(8);
    label_in(ctx, tr("This dialog shows the details of a certificate and its chain."),
             colour(palette, Swatch::TextSecondary));
    vertical_space(8);
    state.selected = state.certificates.empty() ? 0 : std::min(state.selected, state.certificates.size() - 1);

    ImGui::BeginChild("cert-chain", ImVec2(kChainWidth, kColumnHeight), true);
    const std::size_t count = state.certificates.size();
    for (std::size_t row = 0; row < count; ++row) {
        const std::size_t index = certificate_at_row(count, row);
        certificate_chain_row(ctx, row, state.selected, index, state.certificates[index]);
    }
    ImGui::EndChild();
    ImGui::SameLine(0, kColumnGap);
    ImGui::BeginChild("cert-details", ImVec2(kDetailsWidth, kColumnHeight), true);
    certificate_details(ctx, state, trusted, palette, result.action);
    ImGui::EndChild();

    vertical_space(10);
    result.close = action_button(ctx, tr("OK"), true).clicked;
    return result;
}

}  // namespace zantorel::gui::sign
