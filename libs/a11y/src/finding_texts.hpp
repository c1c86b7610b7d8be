// The English templates of the checker's findings and the phrases of its structure
// findings; the interface translates each of them (they are its catalogue keys).
#pragma once

#include <array>
#include <string_view>

namespace zantorel::a11y::texts {

inline constexpr std::string_view kNoScreenReaders = "The security settings don't allow screen readers to read the text";
inline constexpr std::string_view kImageOnly = "No page has text: the document appears to be images of pages";
inline constexpr std::string_view kNoTags = "The document has no tags (structure tree)";
inline constexpr std::string_view kNotMarked = "The document isn't marked as tagged (MarkInfo Marked)";
inline constexpr std::string_view kNoLanguage = "No document language is set";
inline constexpr std::string_view kNoTitle = "The document has no title";
inline constexpr std::string_view kFileNameShown = "The window shows the file name, not the title (Initial View > Show)";
inline constexpr std::string_view kNoBookmarks = "{n} pages and no bookmarks";
inline constexpr std::string_view kNothingTagged = "The document isn't tagged, so none of its content is";
inline constexpr std::string_view kUntaggedItem = "Page {p}: {n} untagged content item";
inline constexpr std::string_view kUntaggedItems = "Page {p}: {n} untagged content items";
inline constexpr std::string_view kFieldUntagged = "Form field on page {p} isn't tagged";
inline constexpr std::string_view kAnnotationUntagged = "{} annotation on page {p} isn't tagged";
inline constexpr std::string_view kTabOrder = "Page {p} doesn't tab in structure order";
inline constexpr std::string_view kFontUnmapped = "Font {} on page {p} doesn't map its characters to Unicode";
inline constexpr std::string_view kUnnamedFontUnmapped = "Font (unnamed) on page {p} doesn't map its characters to Unicode";
inline constexpr std::string_view kNoDescription = "Field \"{}\" on page {p} has no description (tooltip)";
inline constexpr std::string_view kMore = "\u2026 and {n} more";

inline constexpr std::string_view kElementOnPage = "{ty} element on page {p}: {what}";
inline constexpr std::string_view kElement = "{ty} element: {what}";
inline constexpr std::string_view kNoAlt = "no alternate text";
inline constexpr std::string_view kHiddenAlt = "its alternate text is inside another element's and will never be read";
inline constexpr std::string_view kAltWithoutContent = "alternate text on an element with no page content";
inline constexpr std::string_view kAltHidesAnnotation = "alternate text hides an annotation inside it";
inline constexpr std::string_view kRowMisplaced = "not in a Table, THead, TBody or TFoot";
inline constexpr std::string_view kCellMisplaced = "not in a TR";
inline constexpr std::string_view kNoHeaderCells = "no header cells (TH)";
inline constexpr std::string_view kColumnMismatch = "rows have between {min} and {max} columns";
inline constexpr std::string_view kNoSummary = "no summary";
inline constexpr std::string_view kItemMisplaced = "not in an L (list)";
inline constexpr std::string_view kItemPartMisplaced = "not in an LI (list item)";
inline constexpr std::string_view kFirstHeadingSkips = "the first heading is an H{n}; headings should not skip levels";
inline constexpr std::string_view kHeadingSkips = "H{n} follows an H{d}; headings should not skip levels";

inline constexpr std::array kAll{
    kNoScreenReaders, kImageOnly, kNoTags, kNotMarked, kNoLanguage, kNoTitle, kFileNameShown, kNoBookmarks,
    kNothingTagged, kUntaggedItem, kUntaggedItems, kFieldUntagged, kAnnotationUntagged, kTabOrder, kFontUnmapped,
    kUnnamedFontUnmapped, kNoDescription, kMore, kElementOnPage, kElement, kNoAlt, kHiddenAlt, kAltWithoutContent,
    kAltHidesAnnotation, kRowMisplaced, kCellMisplaced, kNoHeaderCells, kColumnMismatch, kNoSummary, kItemMisplaced,
    kItemPartMisplaced, kFirstHeadingSkips, kHeadingSkips,
};

// The fixed texts of the HTML report.
inline constexpr std::string_view kReportTitle = "Accessibility Report";
inline constexpr std::string_view kFilename = "Filename";
inline constexpr std::string_view kReportCreated = "Report created";
inline constexpr std::string_view kSummary = "Summary";
inline constexpr std::string_view kDetailedReport = "Detailed Report";
inline constexpr std::string_view kRuleName = "Rule Name";
inline constexpr std::string_view kStatus = "Status";
inline constexpr std::string_view kDescription = "Description";
inline constexpr std::string_view kProblemsFound =
    "The checker found problems which may prevent the document from being fully accessible.";
inline constexpr std::string_view kNoProblems = "The checker found no problems in this document.";

inline constexpr std::array kReport{kReportTitle,    kFilename, kReportCreated, kSummary,       kDetailedReport,
                                    kRuleName,       kStatus,   kDescription,   kProblemsFound, kNoProblems};

}  // namespace zantorel::a11y::texts
