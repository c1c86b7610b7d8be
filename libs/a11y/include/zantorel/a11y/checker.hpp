// The accessibility checker: its 32 rules in seven categories, the statuses of a
// result, the findings with the English template they were made from, the report and
// the options of a run.
//
// Every finding keeps its template and arguments so that the interface can show it in
// its own language (`Finding::localized`); `message` is the English text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::a11y {

// The rules, numbered 0 to 31 in the catalogue's order.
enum class AccessibilityCheck : std::uint8_t {
    PermissionFlag = 0,
    ImageOnly = 1,
    TaggedPdf = 2,
    LogicalReadingOrder = 3,
    PrimaryLanguage = 4,
    Title = 5,
    Bookmarks = 6,
    ColorContrast = 7,
    TaggedContent = 8,
    TaggedAnnotations = 9,
    TabOrder = 10,
    CharacterEncoding = 11,
    TaggedMultimedia = 12,
    ScreenFlicker = 13,
    Scripts = 14,
    TimedResponses = 15,
    NavigationLinks = 16,
    TaggedFormFields = 17,
    FieldDescriptions = 18,
    FiguresAltText = 19,
    NestedAltText = 20,
    AssociatedWithContent = 21,
    HidesAnnotation = 22,
    OtherElementsAltText = 23,
    Rows = 24,
    HeadersAndCells = 25,
    Headers = 26,
    Regularity = 27,
    Summary = 28,
    ListItems = 29,
    LabelsAndBodies = 30,
    AppropriateNesting = 31,
};

inline constexpr std::size_t kRuleCount = 32;

enum class CheckCategory : std::uint8_t { Document, PageContent, Forms, AlternateText, Tables, Lists, Headings };
inline constexpr std::size_t kCategoryCount = 7;

enum class CheckStatus : std::uint8_t { Passed, Failed, NeedsManualCheck, Skipped };

// The rule with a number; nothing past 31.
std::optional<AccessibilityCheck> rule_from_number(std::size_t number) noexcept;
constexpr std::uint8_t rule_number(AccessibilityCheck rule) noexcept { return static_cast<std::uint8_t>(rule); }

// The English texts of a rule (the interface translates them).
std::string_view rule_name(AccessibilityCheck rule) noexcept;
std::string_view rule_description(AccessibilityCheck rule) noexcept;
std::string_view rule_help(AccessibilityCheck rule) noexcept;
CheckCategory rule_category(AccessibilityCheck rule) noexcept;
// Whether the rule is never tested and always asks for a look by a person.
bool rule_needs_manual_check(AccessibilityCheck rule) noexcept;

std::string_view category_name(CheckCategory category) noexcept;
std::string_view status_name(CheckStatus status) noexcept;
// The class of a status cell in the HTML report: Passed, Failed, Manual or Skipped.
std::string_view status_css_class(CheckStatus status) noexcept;

// Every English text of the checker that the interface translates: the rules' names,
// descriptions and help texts, categories, statuses, the findings' templates and
// phrases, and the report's fixed texts (with repeats).
std::vector<std::string_view> translatable_texts();

// A placeholder with its braces ("{p}") and its value.
using FindingArg = std::pair<std::string, std::string>;
using FindingArgs = std::vector<FindingArg>;

// The interface's translation: an English text in, the text in the interface language out.
using Translate = std::function<std::string(std::string_view)>;

// The template with each placeholder that matches an argument replaced by its value;
// unmatched placeholders stay as they are and values are not filled again.
std::string fill_template(std::string_view template_text, const FindingArgs& args);

// One problem found by a rule.
struct Finding {
    std::optional<std::uint64_t> page;  // 0-based; none for the whole document
    std::optional<geom::Rect> bounds;   // in the page's user space, for highlighting
    std::string message;                // the template filled in, in English
    FindingArgs args;
    std::string template_text;          // the English template
    std::optional<cos::ObjectId> object;

    // A finding without bounds or object, its message filled from the arguments.
    static Finding make(std::optional<std::uint64_t> page, std::string_view template_text, FindingArgs args);
    // A finding whose template holds "{what}", an English phrase translated on its own.
    static Finding with_what(std::optional<std::uint64_t> page, std::string_view template_text, std::string_view what,
                             FindingArgs args);
    // The text in the interface language: the template and the "{what}" phrase
    // translated, then filled.
    std::string localized(const Translate& translate) const;

    friend bool operator==(const Finding&, const Finding&) = default;
};

// A rule keeps this many findings and then one that counts the rest.
inline constexpr std::size_t kMaxFindingsPerRule = 200;
// "… and {n} more" with n the number left out.
Finding more_findings(std::uint64_t left_out);

struct CheckResult {
    std::vector<Finding> findings;  // at most 201
    CheckStatus status = CheckStatus::Skipped;
    AccessibilityCheck rule = AccessibilityCheck::PermissionFlag;

    bool in_category(CheckCategory category) const noexcept { return rule_category(rule) == category; }
    friend bool operator==(const CheckResult&, const CheckResult&) = default;
};

struct AccessibilityReport {
    std::vector<CheckResult> results;  // 32, in rule order

    std::size_t count_with_status(CheckStatus status) const noexcept;
    const CheckResult* result_for(AccessibilityCheck rule) const noexcept;
    std::vector<const CheckResult*> in_category(CheckCategory category) const;
    friend bool operator==(const AccessibilityReport&, const AccessibilityReport&) = default;
};

struct CheckOptions {
    // 0-based pages to check, in this order; none: every page. Indices past the last
    // page are passed over.
    std::optional<std::vector<std::uint64_t>> pages;
    std::set<AccessibilityCheck> rules;

    // Every page and all 32 rules.
    static CheckOptions defaults();
    friend bool operator==(const CheckOptions&, const CheckOptions&) = default;
};

struct ContentScan;

// Runs the checker over the document; it only reads it.
AccessibilityReport check_accessibility(const cos::Document& document, const CheckOptions& options);

// The findings of the document rules 0, 1, 2, 4, 5 and 6 (nothing for another rule).
std::vector<Finding> check_document_rule(const cos::Document& document, AccessibilityCheck rule,
                                         std::uint64_t page_count, const ContentScan& scan);
// The findings of the page rules 8 to 12, 17 and 18 (nothing for another rule).
std::vector<Finding> check_page_rule(const cos::Document& document, AccessibilityCheck rule,
                                     const std::vector<content::PageRef>& pages,
                                     const std::vector<std::uint64_t>& selected, const ContentScan& scan,
                                     bool has_structure_tree);

// An annotation's Rect, normalised, when it is four finite numbers with an area.
std::optional<geom::Rect> annotation_rect(const cos::Document& document, const cos::Dictionary& annotation);
// The value under the key as a text string, trimmed of white space; none when empty.
std::optional<std::string> trimmed_text_entry(const cos::Document& document, const cos::Dictionary& dict,
                                               std::string_view key);

}  // namespace zantorel::a11y
