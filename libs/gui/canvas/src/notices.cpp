// Document notices of the page view: the facts, the bar chain, the buttons of the
// notice bar and the request they leave.
#include "zantorel/gui/canvas/notices.hpp"

#include <algorithm>

#include "zantorel/base/utf8.hpp"
#include "zantorel/crypt/records.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui::canvas {

namespace {


using i18n::fill_placeholders;
using i18n::tr;

bool is_direction_mark(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Line and paragraph breaks and other control characters.
bool breaks_line(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

bool is_secured(const std::optional<engine::SecuritySummary>& security) {
    if (!security || security->owner) return false;
    const crypt::Permissions permissions{static_cast<std::int32_t>(security->permissions), false};
    return !permissions.can_modify() || !permissions.can_assemble();
}

std::string xfa_layout_message(const XfaLayoutFacts& xfa) {
    const i18n::Language& language = i18n::current_language();
    const std::string pages = i18n::tr_plural(language, xfa.page_count, "{n} page", "{n} pages");
    const std::string fields = i18n::tr_plural(language, xfa.field_count, "{n} field", "{n} fields");
    std::string message = fill_placeholders(tr("Dynamic XFA form laid out from its template: {pages}, {fields}."),
                                            {{"pages", pages}, {"fields", fields}});
    if (!xfa.warnings.empty()) {
        message += ' ';
        for (std::size_t i = 0; i < xfa.warnings.size(); ++i) {
            if (i > 0) message += "; ";
            message += one_line(xfa.warnings[i]);
        }
        message += '.';
    }
    return message;
}

}  // namespace

std::string one_line(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : base::decode_utf8(text)) {
        if (is_direction_mark(c)) continue;
        base::append_utf8(out, breaks_line(c) ? U' ' : c);
    }
    return out;
}

NoticeFacts notice_facts(const DocumentTab& tab, const engine::OpenDocument& document,
                         std::optional<SignatureStatus> signature) {
    NoticeFacts facts;
    facts.file_changed = tab.file_changed;
    facts.notices_dismissed = tab.notices_dismissed;
    facts.secured = is_secured(document.security_summary());
    facts.repaired = !document.warnings().empty();
    facts.restricted = document.has_restrictions();
    facts.scripts_stopped = document.scripts_stopped();
    if (document.xfa_layout_summary()) {
        const engine::XfaLayoutSummary& s = *document.xfa_layout_summary();
        // The layout's own warnings, then what opening added (the data it took, what the
        // form's scripts changed), each once.
        std::vector<std::string> warnings = s.warnings;
        for (const std::string& warning : document.xfa_warnings())
            if (std::ranges::find(warnings, warning) == warnings.end()) warnings.push_back(warning);
        facts.xfa_layout = XfaLayoutFacts{std::move(warnings), s.pages, s.fields};
    }
    switch (document.summary().xfa_kind) {
        case engine::XfaKind::WithFields: facts.xfa_form = XfaForm::Static; break;
        case engine::XfaKind::Dynamic: facts.xfa_form = XfaForm::Dynamic; break;
        case engine::XfaKind::None: facts.xfa_form = XfaForm::None; break;
    }
    if (document.form_fields()) {
        facts.field_count = document.form_fields()->size();
        for (const engine::FormField& field : *document.form_fields())
            facts.has_non_button_field = facts.has_non_button_field || field.kind != engine::FieldKind::PushButton;
    }
    if (!document.summary().notices.empty()) facts.first_notice = document.summary().notices.front();
    facts.signature = std::move(signature);
    return facts;
}

std::optional<Notice> choose_notice(const NoticeFacts& f) {
    if (f.scripts_stopped)
        return Notice{std::string(tr("This form's scripts are turned off because one ran too long. Reopen the "
                                     "document to run them again.")),
                      "triangle-alert", true};
    if (f.secured)
        return Notice{std::string(tr("This document is secured. Some changes are restricted by its security settings.")),
                      "lock", false};
    if (f.xfa_layout) return Notice{xfa_layout_message(*f.xfa_layout), "text-cursor-input", true};
    if (f.xfa_form == XfaForm::Static)
        return Notice{std::string(tr("XFA form: its fields and its XFA data are kept in step, so other viewers show "
                                     "what you fill in.")),
                      "text-cursor-input", true};
    if (f.xfa_form == XfaForm::Dynamic)
        return Notice{std::string(tr("This is a dynamic XFA form, which Zantorel can't display yet. What you see is "
                                     "the file's placeholder page.")),
                      "triangle-alert", false};
    if (f.has_non_button_field)
        return Notice{fill_placeholders(tr("This document contains {n} interactive form fields."),
                                        {{"n", std::to_string(f.field_count)}}),
                      "text-cursor-input", true};
    if (f.repaired)
        return Notice{std::string(tr("This file was damaged and has been repaired. Saving keeps the repaired version.")),
                      "bandage", false};
    if (f.first_notice) return Notice{one_line(*f.first_notice), "triangle-alert", false};
    return std::nullopt;
}

DocumentBarChoice choose_document_bar(const NoticeFacts& facts, const DocumentTab& tab, Color32 icon_tint) {
    DocumentBarChoice choice;
    if (facts.file_changed) {
        choice.kind = DocumentBarKind::FileChanged;
        return choice;
    }
    if (facts.signature) {
        const SignatureStatus& s = *facts.signature;
        choice.kind = DocumentBarKind::Signature;
        choice.signature = SignatureBar{fill_placeholders(tr(s.message_template), {{"by", s.signer}}), s.icon, s.colour};
        return choice;
    }
    if (facts.notices_dismissed) return choice;
    std::optional<Notice> notice = choose_notice(facts);
    if (!notice) return choice;
    choice.kind = DocumentBarKind::Notice;
    NoticeBar bar;
    bar.message = std::move(notice->message);
    bar.icon = notice->icon;
    bar.icon_tint = icon_tint;
    bar.highlight_fields = tab.highlight_fields;
    bar.dismissed = tab.notices_dismissed;
    bar.show_highlight_toggle = notice->show_highlight_toggle;
    bar.show_console_button = facts.scripts_stopped;
    bar.secured = facts.secured;
    bar.restricted = facts.restricted;
    bar.repaired = facts.repaired;
    bar.has_xfa_layout = facts.xfa_layout.has_value();
    choice.notice = std::move(bar);
    return choice;
}

std::vector<BarButtonSpec> notice_bar_buttons(const NoticeBar& bar) {
    std::vector<BarButtonSpec> buttons{{BarButton::Dismiss, i18n::tr_noop("Dismiss"), false}};
    if (bar.show_highlight_toggle)
        buttons.push_back(
            {BarButton::HighlightFields,
             bar.highlight_fields ? i18n::tr_noop("Hide field highlights") : i18n::tr_noop("Highlight fields"),
             bar.highlight_fields});
    if (bar.show_console_button) buttons.push_back({BarButton::Console, i18n::tr_noop("JavaScript Console"), false});
    if (bar.secured) {
        buttons.push_back({BarButton::SecuritySettings, i18n::tr_noop("Security settings"), false});
        if (bar.restricted) buttons.push_back({BarButton::Unlock, i18n::tr_noop("Unlock\xE2\x80\xA6"), true});
    } else if (bar.repaired && !bar.has_xfa_layout) {
        buttons.push_back({BarButton::Details, i18n::tr_noop("Details"), false});
    }
    return buttons;
}

void press_notice_button(NoticeBar& bar, BarButton button) {
    switch (button) {
        case BarButton::Dismiss: bar.dismissed = true; break;
        case BarButton::HighlightFields:
            bar.highlight_fields = !bar.highlight_fields;
            bar.highlight_choice = bar.highlight_fields;
            break;
        case BarButton::Console: bar.console_requested = true; break;
        case BarButton::SecuritySettings: bar.security_requested = true; break;
        case BarButton::Unlock: bar.unlock_requested = true; break;
        case BarButton::Details: bar.details_requested = true; break;
        case BarButton::SignaturePanel:
        case BarButton::Reload: break;
    }
}

std::optional<NoticeRequest> notice_bar_request(const NoticeBar& bar) {
    using Kind = NoticeRequest::Kind;
    if (bar.details_requested) return NoticeRequest{Kind::PropertiesAdvanced};
    if (bar.console_requested) return NoticeRequest{Kind::JsConsole};
    if (bar.unlock_requested) return NoticeRequest{Kind::Unlock};
    if (bar.security_requested) return NoticeRequest{Kind::PropertiesSecurity};
    if (bar.highlight_choice) return NoticeRequest{Kind::HighlightFields, *bar.highlight_choice};
    return std::nullopt;
}

void apply_notice_answer(DocumentTab& tab, const NoticeAnswer& answer) {
    if (answer.file_changed_dismissed) tab.file_changed = false;
    if (answer.highlight_fields) tab.highlight_fields = *answer.highlight_fields;
    if (answer.notices_dismissed) tab.notices_dismissed = *answer.notices_dismissed;
}

}  // namespace zantorel::gui::canvas
