// The rule catalogue, the findings' templates and the report's lookups.
#include <algorithm>
#include <array>

#include "finding_texts.hpp"
#include "zantorel/a11y/checker.hpp"

namespace zantorel::a11y {

namespace {

struct RuleText {
    std::string_view name;
    CheckCategory category;
    std::string_view description;
    std::string_view help;
};

using C = CheckCategory;

constexpr std::array<RuleText, kRuleCount> kRules{{
    {"Accessibility permission flag", C::Document, "Accessibility permission flag is set",
     "Security settings must allow assistive technology to read the content (\"Enable text access for screen "
     "reader devices\"). Change the document's security to allow it."},
    {"Image-only PDF", C::Document, "Document is not image-only PDF",
     "Pages that are only pictures of text can't be read aloud or searched. Recognize text (OCR) to add a text "
     "layer."},
    {"Tagged PDF", C::Document, "Document is tagged PDF",
     "Tags give the document a logical structure that assistive technology follows. Tag the document "
     "(Automatically tag PDF)."},
    {"Logical Reading Order", C::Document, "Document structure provides a logical reading order",
     "Check that the tags read in the order a sighted reader would. Use the Reading Order tool or the Tags panel "
     "to correct it."},
    {"Primary language", C::Document, "Text language is specified",
     "Screen readers choose their voice from the document's language. Set it in Document Properties > Advanced > "
     "Language."},
    {"Title", C::Document, "Document title is showing in title bar",
     "The window should show a meaningful title rather than the file name. Set a title and Initial View > Show: "
     "Document Title."},
    {"Bookmarks", C::Document, "Bookmarks are present in large documents",
     "Documents of more than 20 pages need bookmarks for navigation. Add bookmarks for the main sections."},
    {"Color contrast", C::Document, "Document has appropriate color contrast",
     "Text must contrast enough with its background for people with low vision. Check the colours by eye or with "
     "a contrast tool."},
    {"Tagged content", C::PageContent, "All page content is tagged",
     "Everything on a page must be tagged or marked as an artifact (decoration, headers, footers). Tag the "
     "untagged content."},
    {"Tagged annotations", C::PageContent, "All annotations are tagged",
     "Comments, links and fields must be in the tag tree to be announced. Tag the annotations."},
    {"Tab order", C::PageContent, "Tab order is consistent with structure order",
     "Pages with links, comments or fields should tab in structure order. The fix sets each page's tab order to "
     "Use Document Structure."},
    {"Character encoding", C::PageContent, "Reliable character encoding is provided",
     "Fonts must map their characters to Unicode so text can be read and copied. Fix the fonts or recreate the "
     "PDF."},
    {"Tagged multimedia", C::PageContent, "All multimedia objects are tagged",
     "Video, sound and rich media must be tagged to be announced. Tag the multimedia annotations."},
    {"Screen flicker", C::PageContent, "Page will not cause screen flicker",
     "Animation that flashes can cause seizures. Check scripts and media for flicker."},
    {"Scripts", C::PageContent, "No inaccessible scripts",
     "Scripted content must be usable with a keyboard and assistive technology. Check the document's scripts."},
    {"Timed responses", C::PageContent, "Page does not require timed responses",
     "People may need more time to respond. Check that nothing has a time limit."},
    {"Navigation links", C::PageContent, "Navigation links are not repetitive",
     "Repeated navigation links should be skippable. Check links that appear on every page."},
    {"Tagged form fields", C::Forms, "All form fields are tagged",
     "Form fields must be in the tag tree (Form tags) to be announced. Tag the form fields."},
    {"Field descriptions", C::Forms, "All form fields have description",
     "Each field needs a tooltip that says what to enter. Add one in Field Properties > General > Tooltip."},
    {"Figures alternate text", C::AlternateText, "Figures require alternate text",
     "Pictures need alternate text that describes them, or must be marked decorative. Add alternate text to each "
     "figure."},
    {"Nested alternate text", C::AlternateText, "Alternate text that will never be read",
     "Alternate text inside an element that already has alternate text is never read. Remove the inner alternate "
     "text."},
    {"Associated with content", C::AlternateText, "Alternate text must be associated with some content",
     "Alternate text on an element without page content is never reached. Remove it or attach the element to "
     "content."},
    {"Hides annotation", C::AlternateText, "Alternate text should not hide annotation",
     "Alternate text on an element that contains a link or field hides that annotation from assistive "
     "technology. Move the alternate text."},
    {"Other elements alternate text", C::AlternateText, "Other elements that require alternate text",
     "Formulas and similar non-text elements need alternate text. Add alternate text to them."},
    {"Rows", C::Tables, "TR must be a child of Table, THead, TBody, or TFoot",
     "Table rows belong directly in a table or its head, body or foot. Fix the table's tags."},
    {"TH and TD", C::Tables, "TH and TD must be children of TR", "Table cells belong in a row. Fix the table's tags."},
    {"Headers", C::Tables, "Tables should have headers",
     "Header cells (TH) tell listeners what each column or row holds. Mark the header cells."},
    {"Regularity", C::Tables,
     "Tables must contain the same number of columns in each row and rows in each column",
     "Irregular tables confuse cell navigation. Give every row the same number of cells (counting spans)."},
    {"Summary", C::Tables, "Tables must have a summary",
     "A summary describes the table's purpose and layout. Add a Summary attribute to each table."},
    {"List items", C::Lists, "LI must be a child of L", "List items belong in a list. Fix the list's tags."},
    {"Lbl and LBody", C::Lists, "Lbl and LBody must be children of LI",
     "List labels and bodies belong in a list item. Fix the list's tags."},
    {"Appropriate nesting", C::Headings, "Appropriate nesting",
     "Heading levels shouldn't skip (an H1 followed by an H3). Retag the headings."},
}};

const RuleText& text_of(AccessibilityCheck rule) noexcept { return kRules[rule_number(rule) % kRuleCount]; }

}  // namespace

std::optional<AccessibilityCheck> rule_from_number(std::size_t number) noexcept {
    if (number >= kRuleCount) return std::nullopt;
    return static_cast<AccessibilityCheck>(number);
}

std::string_view rule_name(AccessibilityCheck rule) noexcept { return text_of(rule).name; }
std::string_view rule_description(AccessibilityCheck rule) noexcept { return text_of(rule).description; }
std::string_view rule_help(AccessibilityCheck rule) noexcept { return text_of(rule).help; }
CheckCategory rule_category(AccessibilityCheck rule) noexcept { return text_of(rule).category; }

bool rule_needs_manual_check(AccessibilityCheck rule) noexcept {
    using R = AccessibilityCheck;
    switch (rule) {
        case R::LogicalReadingOrder:
        case R::ColorContrast:
        case R::ScreenFlicker:
        case R::Scripts:
        case R::TimedResponses:
        case R::NavigationLinks: return true;
        default: return false;
    }
}

std::string_view category_name(CheckCategory category) noexcept {
    switch (category) {
        case C::Document: return "Document";
        case C::PageContent: return "Page Content";
        case C::Forms: return "Forms";
        case C::AlternateText: return "Alternate Text";
        case C::Tables: return "Tables";
        case C::Lists: return "Lists";
        case C::Headings: return "Headings";
    }
    return "Document";
}

std::string_view status_name(CheckStatus status) noexcept {
    switch (status) {
        case CheckStatus::Passed: return "Passed";
        case CheckStatus::Failed: return "Failed";
        case CheckStatus::NeedsManualCheck: return "Needs manual check";
        case CheckStatus::Skipped: return "Skipped";
    }
    return "Skipped";
}

std::string_view status_css_class(CheckStatus status) noexcept {
    switch (status) {
        case CheckStatus::Passed: return "Passed";
        case CheckStatus::Failed: return "Failed";
        case CheckStatus::NeedsManualCheck: return "Manual";
        case CheckStatus::Skipped: return "Skipped";
    }
    return "Skipped";
}

std::string fill_template(std::string_view template_text, const FindingArgs& args) {
    std::string out;
    out.reserve(template_text.size());
    std::size_t at = 0;
    while (at < template_text.size()) {
        const std::size_t open = template_text.find('{', at);
        if (open == std::string_view::npos) break;
        const std::size_t close = template_text.find('}', open + 1);
        if (close == std::string_view::npos) break;
        out.append(template_text.substr(at, open - at));
        const std::string_view piece = template_text.substr(open, close - open + 1);
        const auto match = std::ranges::find_if(args, [&](const FindingArg& arg) { return arg.first == piece; });
        out.append(match != args.end() ? std::string_view(match->second) : piece);
        at = close + 1;
    }
    out.append(template_text.substr(std::min(at, template_text.size())));
    return out;
}

namespace {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const std::size_t found = text.find(from, at);
        if (found == std::string_view::npos) break;
        out.append(text.substr(at, found - at));
        out.append(to);
        at = found + from.size();
    }
    out.append(text.substr(at));
    return out;
}

constexpr std::string_view kWhat = "{what}";

}  // namespace

Finding Finding::make(std::optional<std::uint64_t> page, std::string_view template_text, FindingArgs args) {
    Finding f;
    f.page = page;
    f.message = fill_template(template_text, args);
    f.args = std::move(args);
    f.template_text = std::string(template_text);
    return f;
}

Finding Finding::with_what(std::optional<std::uint64_t> page, std::string_view template_text, std::string_view what,
                           FindingArgs args) {
    Finding f;
    f.page = page;
    f.message = fill_template(replace_all(template_text, kWhat, what), args);
    args.emplace_back(std::string(kWhat), std::string(what));
    f.args = std::move(args);
    f.template_text = std::string(template_text);
    return f;
}

std::string Finding::localized(const Translate& translate) const {
    std::string text = translate(template_text);
    const auto what = std::ranges::find_if(args, [](const FindingArg& arg) { return arg.first == kWhat; });
    if (what != args.end()) text = replace_all(text, kWhat, translate(what->second));
    return fill_template(text, args);
}

Finding more_findings(std::uint64_t left_out) {
    return Finding::make(std::nullopt, texts::kMore, {{"{n}", std::to_string(left_out)}});
}

std::size_t AccessibilityReport::count_with_status(CheckStatus status) const noexcept {
    return static_cast<std::size_t>(std::ranges::count(results, status, &CheckResult::status));
}

const CheckResult* AccessibilityReport::result_for(AccessibilityCheck rule) const noexcept {
    const auto found = std::ranges::find(results, rule, &CheckResult::rule);
    return found == results.end() ? nullptr : &*found;
}

std::vector<const CheckResult*> AccessibilityReport::in_category(CheckCategory category) const {
    std::vector<const CheckResult*> out;
    for (const CheckResult& result : results)
        if (result.in_category(category)) out.push_back(&result);
    return out;
}

std::vector<std::string_view> translatable_texts() {
    std::vector<std::string_view> out;
    for (const RuleText& rule : kRules) {
        out.push_back(rule.name);
        out.push_back(rule.description);
        out.push_back(rule.help);
    }
    for (std::size_t c = 0; c < kCategoryCount; ++c) out.push_back(category_name(static_cast<CheckCategory>(c)));
    for (const CheckStatus s : {CheckStatus::Passed, CheckStatus::Failed, CheckStatus::NeedsManualCheck, CheckStatus::Skipped})
        out.push_back(status_name(s));
    out.insert(out.end(), texts::kAll.begin(), texts::kAll.end());
    out.insert(out.end(), texts::kReport.begin(), texts::kReport.end());
    return out;
}

CheckOptions CheckOptions::defaults() {
    CheckOptions options;
    for (std::size_t i = 0; i < kRuleCount; ++i) options.rules.insert(static_cast<AccessibilityCheck>(i));
    return options;
}

}  // namespace zantorel::a11y
