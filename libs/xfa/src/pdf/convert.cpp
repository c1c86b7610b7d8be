// The two entries that write a form's layout into its document: the first conversion of
// a dynamic form, and the re-layout after scripts changed presence or access.
#include <future>

#include "zantorel/base/utf8.hpp"
#include "zantorel/xfa/convert.hpp"
#include "zantorel/xfa/layout.hpp"
#include "zantorel/xfa/static_form.hpp"
#include "pdf/acroform.hpp"

namespace zantorel::xfa {

namespace {

constexpr std::string_view kNoPages = "the template laid out to no pages";

// Runs of equal neighbouring warnings reduced to one.
std::vector<std::string> without_repeats(std::vector<std::string> warnings) {
    auto last = std::unique(warnings.begin(), warnings.end());
    warnings.erase(last, warnings.end());
    return warnings;
}

// The packets' text, or NotXfa when the document has none.
XfaResult<std::string> packet_text(const cos::Document& document) {
    auto packets = read_xfa_packets(document);
    if (!packets) return std::unexpected(packets.error());
    if (!*packets) return std::unexpected(XfaError::not_xfa());
    return std::move((*packets)->text);
}

XfaResult<LaidOutForm> lay_out_with_overrides(const cos::Document& document, const XfaTemplate& form_template,
                                              const std::optional<DataNode>& data) {
    // A form without overrides is laid out from its template as it is, without a copy of
    // its tree (thousands of nodes for a long form).
    const XfaOverrides overrides = read_xfa_overrides(document);
    std::optional<XfaTemplate> overridden;
    if (!overrides.presence.empty() || !overrides.access.empty())
        overridden = apply_xfa_overrides(form_template, overrides);
    auto laid_out = lay_out_form(overridden ? *overridden : form_template, data ? &*data : nullptr);
    if (!laid_out) return laid_out;
    if (laid_out->pages.empty()) return std::unexpected(XfaError::template_error(std::string(kNoPages)));
    return laid_out;
}

}  // namespace

XfaResult<XfaLayoutSummary> convert_xfa(cos::Document& document) {
    if (!needs_xfa_conversion(document)) return std::unexpected(XfaError::not_xfa());
    auto text = packet_text(document);
    if (!text) return std::unexpected(text.error());
    if (base::trim_white_space(*text).empty())
        return std::unexpected(XfaError::template_error("the XFA packets hold no template"));
    auto form = read_xfa_form(*text);
    if (!form) return std::unexpected(form.error());
    auto laid_out = lay_out_with_overrides(document, form->form_template, form->data);
    if (!laid_out) return std::unexpected(laid_out.error());
    std::vector<std::string> warnings = form->form_template.warnings;
    warnings.insert(warnings.end(), laid_out->warnings.begin(), laid_out->warnings.end());

    cos::Document working = document;
    auto written = write_static_form(working, laid_out->pages);
    if (!written) return std::unexpected(written.error());
    document = std::move(working);
    warnings.insert(warnings.end(), written->warnings.begin(), written->warnings.end());
    return XfaLayoutSummary{without_repeats(std::move(warnings)), written->pages, written->fields, text->size()};
}

XfaResult<XfaLayoutSummary> relayout_xfa_form(cos::Document& document, const XfaTemplate& form_template) {
    auto text = packet_text(document);
    if (!text) return std::unexpected(text.error());
    return relayout_xfa_form(document, form_template, read_xfa_data(*text), text->size());
}

XfaResult<XfaLayoutSummary> relayout_xfa_form(cos::Document& document, const XfaTemplate& form_template,
                                              const std::optional<DataNode>& data, std::size_t source_bytes) {
    // The copy written to loses the fields an earlier layout wrote, their signatures kept
    // aside, on a thread of its own while the form is laid out from the document itself
    // (a reader of it beside an editor of the copy).
    cos::Document working = document;
    std::future<XfaResult<SignedFields>> kept = std::async(std::launch::async, [&working]() -> XfaResult<SignedFields> {
        SignedFields signed_fields = collect_signed_fields(working);
        if (auto dropped = drop_written_fields(working); !dropped) return std::unexpected(dropped.error());
        return signed_fields;
    });
    auto laid_out = lay_out_with_overrides(document, form_template, data);
    XfaResult<SignedFields> signed_fields = kept.get();
    if (!laid_out) return std::unexpected(laid_out.error());
    if (!document.catalog_id()) return std::unexpected(XfaError::not_xfa());
    if (!signed_fields) return std::unexpected(signed_fields.error());
    auto written = write_static_form_keeping(working, laid_out->pages, std::move(*signed_fields));
    if (!written) return std::unexpected(written.error());
    document = std::move(working);
    std::vector<std::string> warnings = std::move(laid_out->warnings);
    warnings.insert(warnings.end(), written->warnings.begin(), written->warnings.end());
    return XfaLayoutSummary{without_repeats(std::move(warnings)), written->pages, written->fields, source_bytes};
}

}  // namespace zantorel::xfa
