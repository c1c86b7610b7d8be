// The Signatures panel drawn: "Validate all", the rows and their details.
#include <imgui.h>

#include <cstdio>

#include "../tools_drawing.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/panels/row_pieces.hpp"
#include "zantorel/gui/panels/signatures.hpp"
#include "zantorel/gui/panels/views.hpp"
#include "zantorel/gui/widgets/buttons.hpp"
#include "zantorel/gui/widgets/toolkit_item.hpp"
#include "zantorel/sign/signing.hpp"

namespace zantorel::gui::panels {

namespace {

using i18n::fill_placeholders;
using i18n::tr;
using i18n::tr_string;
using Request = SignaturePanelRequest;

std::string time_text(const sign::DerTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04u.%02u.%02u %02u:%02u:%02u UTC", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

void detail_row(Context& ctx, std::string_view label, const std::string& value, const ThemePalette& p) {
    wrapped_label(ctx, std::string(tr(label)) + ": " + value, FontId{11.5f}, colour(p, Swatch::Text));
}

void heading(Context& ctx, std::string_view text, const ThemePalette& p) {
    wrapped_label(ctx, tr(text), FontId{12, "semibold"}, colour(p, Swatch::Text));
}

// Trusting a certificate that came with a document is asked first, with what
// identifies it.
void trust_confirmation(Context& ctx, const sign::SignatureReport& r, const ThemePalette& p,
                        std::optional<std::string>& trust_asked, std::optional<Request>& request) {
    wrapped_label(ctx, trust_question(*r.certificate), FontId{11.5f}, colour(p, Swatch::Text));
    ImGui::PushID("trust");
    if (action_button(ctx, tr("Trust"), true).clicked) {
        request = Request{Request::TrustCertificate{*r.certificate}};
        trust_asked.reset();
    }
    ImGui::SameLine();
    if (action_button(ctx, tr("Cancel"), false).clicked) trust_asked.reset();
    ImGui::PopID();
    space(4);
}

void row_buttons(Context& ctx, const sign::SignatureReport& r, std::optional<std::string>& trust_asked,
                 std::optional<Request>& request) {
    bool first = true;
    // The next button follows on the same line while it fits the panel, else on a new one.
    const auto next = [&](std::string_view label) {
        if (!first) {
            const float right = ImGui::GetItemRectMax().x + ImGui::GetStyle().ItemSpacing.x + action_button_width(ctx, label);
            if (right <= ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x) ImGui::SameLine();
        }
        first = false;
        return label;
    };
    if (r.certificate && r.status == sign::SignatureStatus::Unknown && trust_asked != r.field_name) {
        if (action_button(ctx, next(tr("Add to trusted certificates")), false).clicked) trust_asked = r.field_name;
    }
    if (action_button(ctx, next(tr("View signed version")), false).clicked)
        request = Request{Request::ViewSignedVersion{r.signed_length}};
    if (r.certificate) {
        if (action_button(ctx, next(tr("Show certificate\u2026")), false).clicked)
            request = Request{Request::ShowCertificates{signature_certificates(r)}};
        if (action_button(ctx, next(tr("Export certificate\u2026")), false).clicked)
            request = Request{Request::ExportCertificate{{r.certificate->subject_name(), r.certificate->to_pem()}}};
    }
}

void signed_details(Context& ctx, const sign::SignatureReport& r, const ThemePalette& p,
                    std::optional<std::string>& trust_asked, std::optional<Request>& request) {
    heading(ctx, verdict_heading(r.status), p);
    const sign::Translate translate = [](std::string_view english) { return std::string(tr_string(english)); };
    for (const sign::ValidationMessage& line : r.messages)
        wrapped_label(ctx, "\u2022 " + line.localized(translate), FontId{11.5f}, colour(p, Swatch::TextSecondary));
    heading(ctx, "Signature Details", p);
    if (r.reason) detail_row(ctx, "Reason", *r.reason, p);
    if (r.location) detail_row(ctx, "Location", *r.location, p);
    if (r.signing_time_text) detail_row(ctx, "Signing time", sign::pdf_date_display(*r.signing_time_text), p);
    if (r.algorithm) detail_row(ctx, "Algorithm", *r.algorithm, p);
    if (r.certificate) {
        detail_row(ctx, "Signer", r.certificate->subject.full_text(), p);
        detail_row(ctx, "Issued by", r.certificate->issuer.full_text(), p);
        detail_row(ctx, "Valid", time_text(r.certificate->not_before) + " " + std::string(tr("to")) + " " +
                                     time_text(r.certificate->not_after),
                   p);
    }
    if (r.page) {
        const std::string link = fill_placeholders(tr("Field: {field} on page {p}"),
                                                   {{"field", r.field_name}, {"p", std::to_string(*r.page + 1)}});
        ImGui::PushStyleColor(ImGuiCol_Text, to_toolkit_vec4(colour(p, Swatch::AccentText)));
        ImGui::TextUnformatted(link.c_str());
        ImGui::PopStyleColor();
        const Response clicked = last_item_response();
        report_widget(ctx, clicked, WidgetRole::Button, link);
        if (ImGui::IsItemClicked()) request = Request{Request::GoToPage{*r.page}};
    } else {
        detail_row(ctx, "Field", r.field_name, p);
    }
    space(4);
    if (r.certificate && trust_asked == r.field_name) trust_confirmation(ctx, r, p, trust_asked, request);
    row_buttons(ctx, r, trust_asked, request);
}

void details(Context& ctx, const sign::SignatureReport& r, const ThemePalette& p,
             std::optional<std::string>& trust_asked, std::optional<Request>& request) {
    ImGui::Indent(44);
    space(2);
    if (r.has_signature) {
        signed_details(ctx, r, p, trust_asked, request);
    } else if (action_button(ctx, tr("Sign this field\u2026"), true).clicked) {
        request = Request{Request::SignField{r.field_name}};
    }
    space(8);
    ImGui::Unindent(44);
}

}  // namespace

void signatures_body(Context& ctx, InspectorContext& ic, std::vector<std::string>& expanded,
                     std::optional<std::string>& trust_asked) {
    const ThemePalette& p = ic.colours;
    validate_all_button(ctx, ic.signature_request);
    const auto* reports = ic.open_document ? ic.open_document->signature_reports().get() : nullptr;
    if (!reports || reports->empty()) {
        space(24);
        signatures_empty_state(ctx, p);
        return;
    }
    space(6);
    for (std::size_t index : signature_row_order(*reports)) {
        const sign::SignatureReport& r = (*reports)[index];
        ImGui::PushID(static_cast<int>(index));
        const bool open = std::ranges::find(expanded, r.field_name) != expanded.end();
        const SignatureMark mark = signature_mark(r);
        const std::string text = signature_row_text(r);
        if (signature_row_header(ctx, open, mark.icon, mark.colour, text, p)) toggle_signature_row(expanded, r.field_name);
        if (open) details(ctx, r, p, trust_asked, ic.signature_request);
        ImGui::PopID();
    }
}

}  // namespace zantorel::gui::panels
