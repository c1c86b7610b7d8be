// The checker's run and the rules it tests itself: the document rules and the page rules.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "common.hpp"
#include "finding_texts.hpp"
#include "zantorel/a11y/checker.hpp"
#include "zantorel/a11y/content.hpp"
#include "zantorel/a11y/structure.hpp"
#include "zantorel/a11y/structure_rules.hpp"
#include "zantorel/a11y/tags.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/crypt/records.hpp"

namespace zantorel::a11y {

namespace {

using R = AccessibilityCheck;

std::string page_number(std::uint64_t index) { return std::to_string(index + 1); }

bool is_true(const cos::Object* value) { return value && value->as_bool() == true; }

// ---------------------------------------------------------------------------
// Document rules

std::vector<Finding> permission_findings(const cos::Document& document) {
    const std::optional<crypt::Permissions> permissions = document.permissions();
    if (!permissions || (static_cast<std::uint32_t>(permissions->p) & 0x200) != 0) return {};
    return {Finding::make(std::nullopt, texts::kNoScreenReaders, {})};
}

std::vector<Finding> tagging_findings(const cos::Document& document, const cos::Dictionary& catalog) {
    std::vector<Finding> out;
    if (!catalog.contains_key("StructTreeRoot"))
        out.push_back(Finding::make(std::nullopt, texts::kNoTags, {}));
    const cos::Dictionary mark_info = detail::resolved_subdictionary(document, catalog, "MarkInfo");
    if (!is_true(mark_info.get("Marked")))
        out.push_back(Finding::make(std::nullopt, texts::kNotMarked, {}));
    return out;
}

std::vector<Finding> title_findings(const cos::Document& document, const cos::Dictionary& catalog) {
    std::vector<Finding> out;
    const cos::Dictionary info = detail::resolved_subdictionary(document, document.trailer(), "Info");
    if (!trimmed_text_entry(document, info, "Title"))
        out.push_back(Finding::make(std::nullopt, texts::kNoTitle, {}));
    const cos::Dictionary preferences = detail::resolved_subdictionary(document, catalog, "ViewerPreferences");
    const cos::Object* display = preferences.get("DisplayDocTitle");
    if (!display || !is_true(document.resolve(*display).get()))
        out.push_back(Finding::make(std::nullopt, texts::kFileNameShown, {}));
    return out;
}

std::vector<Finding> bookmark_findings(const cos::Document& document, const cos::Dictionary& catalog,
                                       std::uint64_t page_count) {
    if (page_count <= 20) return {};
    const cos::Object* outlines = catalog.get("Outlines");
    const std::optional<cos::Dictionary> dict = outlines ? document.resolved_dictionary(*outlines) : std::nullopt;
    if (dict && dict->contains_key("First")) return {};
    return {Finding::make(std::nullopt, texts::kNoBookmarks, {{"{n}", std::to_string(page_count)}})};
}

// ---------------------------------------------------------------------------
// Page rules

std::vector<Finding> untagged_content_findings(const ContentScan& scan, bool has_structure_tree) {
    std::vector<Finding> out;
    if (scan.untagged.empty()) return out;
    if (!has_structure_tree) {
        out.push_back(Finding::make(std::nullopt, texts::kNothingTagged, {}));
        return out;
    }
    for (const auto& [page, count] : scan.untagged)
        out.push_back(Finding::make(page,
                                    count == 1 ? texts::kUntaggedItem
                                               : texts::kUntaggedItems,
                                    {{"{p}", page_number(page)}, {"{n}", std::to_string(count)}}));
    return out;
}

bool is_multimedia(std::string_view subtype) {
    return subtype == "3D" || subtype == "Screen" || subtype == "Movie" || subtype == "Sound" || subtype == "RichMedia";
}

// Whether the annotation falls under rule 9, 12 or 17.
bool considered(R rule, const std::optional<std::string_view>& subtype) {
    switch (rule) {
        case R::TaggedMultimedia: return subtype && is_multimedia(*subtype);
        case R::TaggedFormFields: return subtype == "Widget";
        default: return !subtype || (*subtype != "Widget" && *subtype != "PrinterMark" && !is_multimedia(*subtype));
    }
}

std::vector<Finding> annotation_findings(const cos::Document& document, R rule,
                                         const std::vector<content::PageRef>& pages,
                                         const std::vector<std::uint64_t>& selected, bool has_structure_tree) {
    std::vector<Finding> out;
    for (const std::uint64_t index : selected) {
        for (const auto& [id, annotation] : page_annotations(document, pages[index])) {
            const std::optional<std::string_view> subtype = annotation.get_name("Subtype");
            if (!considered(rule, subtype)) continue;
            if (has_structure_tree && annotation.contains_key("StructParent")) continue;
            Finding f = subtype == "Widget"
                            ? Finding::make(index, texts::kFieldUntagged, {{"{p}", page_number(index)}})
                            : Finding::make(index, texts::kAnnotationUntagged,
                                            {{"{p}", page_number(index)},
                                             {"{}", subtype ? detail::name_text(*subtype) : std::string("Unknown")}});
            f.bounds = annotation_rect(document, annotation);
            out.push_back(std::move(f));
        }
    }
    return out;
}

std::vector<Finding> tab_order_findings(const cos::Document& document, const std::vector<content::PageRef>& pages,
                                        const std::vector<std::uint64_t>& selected) {
    std::vector<Finding> out;
    for (const std::uint64_t index : selected) {
        if (page_annotations(document, pages[index]).empty()) continue;
        if (pages[index].dict.get_name("Tabs") == "S") continue;
        out.push_back(Finding::make(index, texts::kTabOrder, {{"{p}", page_number(index)}}));
    }
    return out;
}

bool maps_to_unicode(const cos::Document& document, const cos::Dictionary& font) {
    if (font.contains_key("ToUnicode")) return true;
    const std::optional<std::string_view> subtype = font.get_name("Subtype");
    if (subtype == "Type3") return font.contains_key("Encoding");
    if (subtype == "Type0") {
        const std::optional<std::string_view> encoding = font.get_name("Encoding");
        if (encoding && encoding->starts_with("Identity")) return false;
        const cos::Object* descendants = font.get("DescendantFonts");
        if (!descendants) return false;
        const cos::ObjectRef array = document.resolve(*descendants);
        if (!array->as_array() || array->as_array()->empty()) return false;
        const std::optional<cos::Dictionary> cid_font = document.resolved_dictionary(array->as_array()->front());
        if (!cid_font) return false;
        const cos::Dictionary info = detail::resolved_subdictionary(document, *cid_font, "CIDSystemInfo");
        const cos::Object* ordering = info.get("Ordering");
        const cos::ObjectRef value = ordering ? document.resolve(*ordering) : nullptr;
        const cos::PdfString* text = value ? value->as_string() : nullptr;
        if (!text) return false;
        const std::string o = base::utf8_lossy(text->bytes);
        return o == "GB1" || o == "CNS1" || o == "Japan1" || o == "Korea1" || o == "KR";
    }
    if (const cos::Object* encoding = font.get("Encoding")) {
        const cos::ObjectRef resolved = document.resolve(*encoding);
        if (resolved->as_name() || resolved->as_dictionary()) return true;
    }
    const cos::Dictionary descriptor = detail::resolved_subdictionary(document, font, "FontDescriptor");
    const std::optional<std::int64_t> flags = descriptor.get_integer("Flags");
    if (!flags || (*flags & 4) == 0) return true;
    const std::optional<std::string_view> base_font = font.get_name("BaseFont");
    return base_font == "ZapfDingbats" || base_font == "Symbol";
}

std::vector<Finding> encoding_findings(const cos::Document& document, const ContentScan& scan) {
    std::vector<Finding> out;
    std::unordered_set<cos::ObjectId> judged;
    for (const auto& [page, fonts] : scan.fonts) {
        for (const cos::ObjectId& id : fonts) {
            if (!judged.insert(id).second) continue;
            const cos::ObjectRef object = document.get_object(id.number);
            const cos::Dictionary* font = object->as_dictionary();
            if (!font || maps_to_unicode(document, *font)) continue;
            if (const auto base_font = font->get_name("BaseFont"))
                out.push_back(Finding::make(page, texts::kFontUnmapped,
                                            {{"{}", detail::name_text(*base_font)}, {"{p}", page_number(page)}}));
            else
                out.push_back(Finding::make(page, texts::kUnnamedFontUnmapped,
                                            {{"{p}", page_number(page)}}));
        }
    }
    return out;
}

constexpr std::size_t kMaxFieldNameLevels = 64;

std::string full_field_name(const cos::Document& document, cos::ObjectId field) {
    std::vector<std::string> names;
    std::optional<cos::ObjectId> at = field;
    for (std::size_t visited = 0; at && visited < kMaxFieldNameLevels; ++visited) {
        const cos::ObjectRef object = document.get_object(at->number);
        const cos::Dictionary* dict = object->as_dictionary();
        if (!dict) break;
        if (auto name = trimmed_text_entry(document, *dict, "T")) names.push_back(std::move(*name));
        at = dict->get_reference("Parent");
    }
    std::string out;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!out.empty()) out += '.';
        out += *it;
    }
    return out;
}

std::vector<Finding> field_description_findings(const cos::Document& document,
                                                const std::vector<content::PageRef>& pages,
                                                const std::vector<std::uint64_t>& selected) {
    std::vector<Finding> out;
    std::unordered_set<cos::ObjectId> judged;
    for (const std::uint64_t index : selected) {
        for (const auto& [id, widget] : page_annotations(document, pages[index])) {
            if (widget.get_name("Subtype") != "Widget") continue;
            std::optional<cos::ObjectId> field;
            if (widget.contains_key("T"))
                field = id;
            else
                field = widget.get_reference("Parent");
            if (!field || !judged.insert(*field).second) continue;
            const cos::ObjectRef object = document.get_object(field->number);
            const cos::Dictionary* dict = object->as_dictionary();
            if (dict && trimmed_text_entry(document, *dict, "TU")) continue;
            Finding f = Finding::make(index, texts::kNoDescription,
                                      {{"{}", full_field_name(document, *field)}, {"{p}", page_number(index)}});
            f.bounds = annotation_rect(document, widget);
            out.push_back(std::move(f));
        }
    }
    return out;
}

// Rules 19 to 23 name elements; their findings on a figure's page take its bounds.
void attach_figure_bounds(const cos::Document& document, std::vector<Finding>& findings,
                          std::optional<std::unordered_map<cos::ObjectId, FigurePlace>>& figures) {
    const bool needed = std::ranges::any_of(findings, [](const Finding& f) { return f.object.has_value(); });
    if (!needed) return;
    if (!figures) figures = figure_bounds_map(list_figures(document));
    for (Finding& f : findings) {
        if (!f.page || !f.object) continue;
        const auto found = figures->find(*f.object);
        if (found != figures->end() && found->second.page_index == *f.page) f.bounds = found->second.bounds;
    }
}

CheckResult result_of(AccessibilityCheck rule, std::vector<Finding> findings, std::uint64_t total) {
    CheckResult result;
    result.rule = rule;
    if (total > kMaxFindingsPerRule) {
        findings.resize(std::min(findings.size(), kMaxFindingsPerRule));
        findings.push_back(more_findings(total - kMaxFindingsPerRule));
    }
    result.status = findings.empty() ? CheckStatus::Passed : CheckStatus::Failed;
    result.findings = std::move(findings);
    return result;
}

}  // namespace

std::optional<geom::Rect> annotation_rect(const cos::Document& document, const cos::Dictionary& annotation) {
    const cos::Object* rect = annotation.get("Rect");
    if (!rect) return std::nullopt;
    const cos::ObjectRef resolved = document.resolve(*rect);
    const cos::Array* array = resolved->as_array();
    if (!array || array->size() != 4) return std::nullopt;
    const auto n = rect_numbers(document, std::span<const cos::Object, 4>(array->data(), 4));
    for (const auto& x : n)
        if (!x || !std::isfinite(*x)) return std::nullopt;
    if (*n[0] == *n[2] || *n[1] == *n[3]) return std::nullopt;
    return geom::Rect::from_corners(*n[0], *n[1], *n[2], *n[3]);
}

std::optional<std::string> trimmed_text_entry(const cos::Document& document, const cos::Dictionary& dict,
                                              std::string_view key) {
    const std::optional<std::string> text = cos::dictionary_text(document, dict, key);
    if (!text) return std::nullopt;
    const std::string_view trimmed = base::trim_white_space(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

std::vector<Finding> check_document_rule(const cos::Document& document, AccessibilityCheck rule,
                                         std::uint64_t page_count, const ContentScan& scan) {
    const cos::Dictionary catalog = detail::catalog_dictionary(document).value_or(cos::Dictionary());
    switch (rule) {
        case R::PermissionFlag: return permission_findings(document);
        case R::ImageOnly:
            if (!scan.has_text && scan.has_image)
                return {Finding::make(std::nullopt, texts::kImageOnly, {})};
            return {};
        case R::TaggedPdf: return tagging_findings(document, catalog);
        case R::PrimaryLanguage:
            if (!trimmed_text_entry(document, catalog, "Lang"))
                return {Finding::make(std::nullopt, texts::kNoLanguage, {})};
            return {};
        case R::Title: return title_findings(document, catalog);
        case R::Bookmarks: return bookmark_findings(document, catalog, page_count);
        default: return {};
    }
}

std::vector<Finding> check_page_rule(const cos::Document& document, AccessibilityCheck rule,
                                     const std::vector<content::PageRef>& pages,
                                     const std::vector<std::uint64_t>& selected, const ContentScan& scan,
                                     bool has_structure_tree) {
    switch (rule) {
        case R::TaggedContent: return untagged_content_findings(scan, has_structure_tree);
        case R::TaggedAnnotations:
        case R::TaggedMultimedia:
        case R::TaggedFormFields: return annotation_findings(document, rule, pages, selected, has_structure_tree);
        case R::TabOrder: return tab_order_findings(document, pages, selected);
        case R::CharacterEncoding: return encoding_findings(document, scan);
        case R::FieldDescriptions: return field_description_findings(document, pages, selected);
        default: return {};
    }
}

AccessibilityReport check_accessibility(const cos::Document& document, const CheckOptions& options) {
    const std::vector<content::PageRef> pages = content::list_pages(document);
    std::vector<std::uint64_t> selected;
    if (options.pages) {
        for (const std::uint64_t index : *options.pages)
            if (index < pages.size()) selected.push_back(index);
    } else {
        for (std::uint64_t i = 0; i < pages.size(); ++i) selected.push_back(i);
    }
    const bool has_structure_tree = struct_tree_root(document) != nullptr;
    const ContentScan scan = scan_pages(document, pages, selected);
    std::vector<RuleFindings> structure = run_structure_rules(document, pages, options);

    AccessibilityReport report;
    report.results.reserve(kRuleCount);
    std::optional<std::unordered_map<cos::ObjectId, FigurePlace>> figures;
    for (std::size_t n = 0; n < kRuleCount; ++n) {
        const auto rule = static_cast<AccessibilityCheck>(n);
        if (!options.rules.contains(rule)) {
            report.results.push_back({{}, CheckStatus::Skipped, rule});
            continue;
        }
        if (rule_needs_manual_check(rule)) {
            report.results.push_back({{}, CheckStatus::NeedsManualCheck, rule});
            continue;
        }
        std::vector<Finding> findings;
        std::uint64_t total = 0;
        if (n >= rule_number(R::FiguresAltText)) {
            const auto found = std::ranges::find(structure, rule, &RuleFindings::rule);
            if (found != structure.end()) {
                findings = std::move(found->findings);
                total = found->total;
            }
            if (rule <= R::OtherElementsAltText) attach_figure_bounds(document, findings, figures);
        } else {
            findings = rule_category(rule) == CheckCategory::Document
                           ? check_document_rule(document, rule, pages.size(), scan)
                           : check_page_rule(document, rule, pages, selected, scan, has_structure_tree);
            total = findings.size();
        }
        report.results.push_back(result_of(rule, std::move(findings), total));
    }
    return report;
}

}  // namespace zantorel::a11y
