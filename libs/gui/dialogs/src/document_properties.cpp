#include "zantorel/gui/dialogs/document_properties.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/i18n/language.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"

namespace zantorel::gui {

namespace {

using Zoom = organize::OpenZoom;

std::string shortest(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    if (ec != std::errc{}) return "0";
    return std::string(buffer, end);
}

std::string text_or_empty(const std::optional<std::string>& text) { return text.value_or(std::string()); }

PropertyRow row(std::string_view label, std::string value) {
    return PropertyRow{std::string(i18n::tr(label)), std::move(value)};
}

std::string_view allowed(bool yes) { return yes ? i18n::tr("Allowed") : i18n::tr("Not allowed"); }

}  // namespace

// --- Description, Fonts and Advanced ------------------------------------------------------------

std::vector<PropertyRow> description_info_rows(const engine::PageLayout& summary) {
    const engine::InfoEntries& info = summary.info;
    return {row("Title", text_or_empty(info.title)),         row("Author", text_or_empty(info.author)),
            row("Subject", text_or_empty(info.subject)),     row("Keywords", text_or_empty(info.keywords)),
            row("Application", text_or_empty(info.creator)), row("PDF producer", text_or_empty(info.producer))};
}

std::string font_row_value(const render::FontInfo& font) {
    std::string value = font.subtype;
    if (font.encoding) value += " · " + *font.encoding;
    if (font.subset) value += std::string(" · ") + std::string(i18n::tr("Embedded subset"));
    else if (font.embedded) value += std::string(" · ") + std::string(i18n::tr("Embedded"));
    else value += std::string(" · ") + std::string(i18n::tr("Not embedded (substituted)"));
    return value;
}

std::vector<PropertyRow> font_rows(const engine::PageLayout& summary) {
    if (summary.fonts.empty()) return {row("Fonts", std::string(i18n::tr("No fonts are referenced by the pages.")))};
    std::vector<PropertyRow> rows;
    rows.reserve(summary.fonts.size());
    for (const render::FontInfo& font : summary.fonts) rows.push_back({i18n::tr_string(font.name), font_row_value(font)});
    return rows;
}

std::string file_size_text(std::uint64_t bytes) {
    return format_byte_size(bytes) + " (" + i18n::tr_plural(i18n::current_language(), bytes, "{n} byte", "{n} bytes") +
           ")";
}

std::string page_size_text(double width, double height, settings::Unit unit) {
    struct Scale {
        double factor;
        const char* text;
        int decimals;
    };
    Scale s{1.0 / 72.0, "in", 2};
    switch (unit) {
        case settings::Unit::Inches: break;
        case settings::Unit::Millimetres: s = {25.4 / 72.0, "mm", 1}; break;
        case settings::Unit::Centimetres: s = {2.54 / 72.0, "cm", 2}; break;
        case settings::Unit::Points: s = {1.0, "pt", 1}; break;
    }
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.*f × %.*f %s", s.decimals, width * s.factor, s.decimals,
                  height * s.factor, s.text);
    return buffer;
}

std::vector<PropertyRow> advanced_fact_rows(const engine::OpenDocument& document, settings::Unit unit) {
    const engine::PageLayout& summary = document.summary();
    std::vector<PropertyRow> rows;
    rows.push_back(row("PDF version", summary.version));
    rows.push_back(row("Location", text_or_empty(document.path())));
    rows.push_back(row("File size", file_size_text(summary.file_size)));
    if (!summary.pages.empty())
        rows.push_back(row("Page size", page_size_text(summary.pages.front().width, summary.pages.front().height, unit)));
    rows.push_back(row("Number of pages", std::to_string(summary.page_count())));
    rows.push_back(row("Tagged PDF", yes_no_text(summary.tagged)));
    rows.push_back(row("Form fields", std::to_string(document.form_fields() ? document.form_fields()->size() : 0)));
    rows.push_back(row("Comments", std::to_string(summary.comments.size())));
    rows.push_back(row("Layers", std::to_string(summary.layers.size())));
    rows.push_back(row("Attachments", std::to_string(summary.attachment_count)));
    rows.push_back(row("JavaScript", yes_no_text(summary.has_javascript)));
    return rows;
}

std::vector<std::uint64_t> revision_buttons(std::uint64_t revisions) {
    std::vector<std::uint64_t> out;
    for (std::uint64_t n = revisions > 0 ? revisions - 1 : 0; n >= 1 && out.size() < 12; --n) out.push_back(n);
    return out;
}

std::string repairs_text(std::size_t notes) { return notes == 0 ? std::string(i18n::tr("None")) : std::to_string(notes); }

std::optional<std::string> typed_language(std::string_view text) {
    const std::string_view kept = base::trim_white_space(text);
    if (kept.empty()) return std::nullopt;
    return std::string(kept);
}

// --- Initial view --------------------------------------------------------------------------------

bool same_magnification(const Zoom& a, const Zoom& b) {
    if (a.kind != b.kind) return false;
    return a.kind != Zoom::Kind::Percent || a.percent == b.percent;
}

std::string magnification_label(const Zoom& zoom) {
    switch (zoom.kind) {
        case Zoom::Kind::Default: return std::string(i18n::tr("Default"));
        case Zoom::Kind::ActualSize: return std::string(i18n::tr("Actual Size"));
        case Zoom::Kind::FitPage: return std::string(i18n::tr("Fit Page"));
        case Zoom::Kind::FitWidth: return std::string(i18n::tr("Fit Width"));
        case Zoom::Kind::FitHeight: return std::string(i18n::tr("Fit Height"));
        case Zoom::Kind::FitVisible: return std::string(i18n::tr("Fit Visible"));
        case Zoom::Kind::Percent: return shortest(zoom.percent) + "%";
    }
    return std::string(i18n::tr("Default"));
}

std::span<const Zoom> magnification_choices() {
    static constexpr std::array<Zoom, 11> kChoices{{
        {Zoom::Kind::Default, 100},
        {Zoom::Kind::ActualSize, 100},
        {Zoom::Kind::FitPage, 100},
        {Zoom::Kind::FitWidth, 100},
        {Zoom::Kind::FitHeight, 100},
        {Zoom::Kind::FitVisible, 100},
        {Zoom::Kind::Percent, 50},
        {Zoom::Kind::Percent, 75},
        {Zoom::Kind::Percent, 125},
        {Zoom::Kind::Percent, 150},
        {Zoom::Kind::Percent, 200},
    }};
    return kChoices;
}

std::string navigation_closed_text(organize::PageMode mode) {
    switch (mode) {
        case organize::PageMode::UseNone: return std::string(i18n::tr("Page Only"));
        case organize::PageMode::UseOutlines: return std::string(i18n::tr("Bookmarks"));
        case organize::PageMode::UseThumbs: return std::string(i18n::tr("Pages Panel and Page"));
        case organize::PageMode::UseAttachments: return std::string(i18n::tr("Attachments"));
        case organize::PageMode::UseOC: return std::string(i18n::tr("Layers"));
    }
    return std::string(i18n::tr("Page Only"));
}

std::span<const std::string_view> navigation_labels() {
    static constexpr std::array<std::string_view, 5> kLabels{"Page Only", "Bookmarks Panel and Page",
                                                             "Pages Panel and Page", "Attachments Panel and Page",
                                                             "Layers Panel and Page"};
    return kLabels;
}

std::span<const std::string_view> page_layout_labels() {
    static constexpr std::array<std::string_view, 7> kLabels{
        "Default",         "Single Page",          "Single Page Continuous",        "Two-Up (Facing)",
        "Two-Up Continuous (Facing)", "Two-Up (Cover Page)", "Two-Up Continuous (Cover Page)"};
    return kLabels;
}

// --- Security ------------------------------------------------------------------------------------

bool PermissionTests::allows(unsigned bit) const { return owner || (bits >> (bit - 1) & 1u) != 0; }

std::vector<PropertyRow> permission_rows(const PermissionTests& t) {
    const std::string_view printing = !t.can_print()               ? i18n::tr("Not allowed")
                                      : t.can_print_high_quality() ? i18n::tr("High resolution")
                                                                   : i18n::tr("Low resolution");
    return {row("Printing", std::string(printing)),
            row("Changing the document", std::string(allowed(t.can_modify()))),
            row("Document assembly", std::string(allowed(t.can_assemble()))),
            row("Content copying", std::string(allowed(t.can_copy()))),
            row("Content copying for accessibility", std::string(allowed(t.can_extract_for_accessibility()))),
            row("Commenting", std::string(allowed(t.can_annotate()))),
            row("Filling of form fields", std::string(allowed(t.can_fill_forms())))};
}

std::vector<PropertyRow> security_rows(const std::optional<engine::SecuritySummary>& summary) {
    if (!summary)
        return {row("Security method", std::string(i18n::tr("No security"))),
                row("Restrictions", std::string(i18n::tr("None — everything is allowed")))};
    const std::string_view opened = summary->changed      ? i18n::tr("— (protection is applied when you save)")
                                    : summary->unrestricted ? i18n::tr("Owner password (no restrictions apply)")
                                                            : i18n::tr("User password");
    return {row("Security method", std::string(i18n::tr("Password security"))), row("Encryption", summary->method),
            row("Opened with", std::string(opened))};
}

std::vector<SecurityAction> security_actions(const std::optional<engine::SecuritySummary>& summary, bool full_access,
                                             bool restrictions) {
    if (!summary) {
        if (full_access) return {{i18n::tr_noop("Protect using password…"), "protect.password"}};
        return {};
    }
    if (!full_access && !restrictions) return {};
    std::vector<SecurityAction> out;
    if (restrictions) out.push_back({i18n::tr_noop("Unlock…"), "protect.unlock"});
    out.push_back({i18n::tr_noop("Change settings…"), "protect.password"});
    out.push_back({i18n::tr_noop("Remove security"), "protect.remove"});
    return out;
}

}  // namespace zantorel::gui
