// Pieces the checker and Signatures panels put in their rows: the context menu of a
// checker result and the explanation of its rule, the "Validate all" button and the
// expandable header of a signature row. Each only files a request or reports a click;
// the panel that owns them acts after the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/a11y/checker.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/panels/requests.hpp"
#include "zantorel/gui/theme/palette.hpp"

namespace zantorel::gui::panels {

// The accessibility checker's rules are numbered 0 to 31.
inline constexpr std::size_t kCheckerRuleCount = a11y::kRuleCount;

using CheckStatus = a11y::CheckStatus;
// The icon a result of this status shows.
std::string_view check_status_icon(CheckStatus status);

struct CheckResult {
    std::size_t rule = 0;
    CheckStatus status = CheckStatus::Passed;
};

// What a result's menu asks of the checker panel; `rule` for Fix and SkipRule only.
enum class CheckerRequestKind : std::uint8_t { Fix, SkipRule, CheckAgain, ShowReport, Options };
struct CheckerRequest {
    CheckerRequestKind kind = CheckerRequestKind::CheckAgain;
    std::optional<std::size_t> rule;
    friend bool operator==(const CheckerRequest&, const CheckerRequest&) = default;
};

// The rules the checker can mend by itself: the document's language (4), a title shown
// in the window's title bar (5) and tab order by document structure (10).
bool rule_has_automatic_fix(std::size_t rule);

enum class CheckMenuAction : std::uint8_t { Fix, SkipRule, Explain, CheckAgain, ShowReport, Options };
struct CheckMenuEntry {
    std::string label;  // English; translated when drawn
    CheckMenuAction action = CheckMenuAction::Fix;
    bool enabled = true;
    bool separator_before = false;
};
// The entries of a result's context menu, in order, with their enabled states.
std::vector<CheckMenuEntry> check_result_menu_entries(const CheckResult& result);
// What choosing an entry does: files the request (replacing one already there), or
// toggles the explained rule for Explain.
void choose_check_menu_entry(CheckMenuAction action, const CheckResult& result, std::optional<CheckerRequest>& request,
                             std::optional<std::size_t>& explained_rule);

// The explanation of a rule: its help text from the checker's rule list, translated.
std::expected<std::string, std::string> rule_explanation_text(std::size_t rule);

// The result's context menu, opened by a secondary click on the row drawn just before
// (at least 170 points wide); answers whether it is open.
bool check_result_menu(Context& ctx, const CheckResult& result, std::optional<CheckerRequest>& request,
                       std::optional<std::size_t>& explained_rule);
// The rule's explanation as a label in the palette's secondary text colour.
void rule_explanation(Context& ctx, std::size_t rule, const ThemePalette& palette);
// The Signatures page without signatures: the icon "signature" at 32 points, 6 points,
// then "This document has no signatures.".
void signatures_empty_state(Context& ctx, const ThemePalette& palette);
// "Validate all": a click files ValidateAll, replacing a request already there.
void validate_all_button(Context& ctx, std::optional<SignaturePanelRequest>& request);
// The chevron button, the row's icon and its title; true when the button or the title
// was clicked (the panel then flips the row's expanded state).
bool signature_row_header(Context& ctx, bool expanded, std::string_view icon, Color32 tint, std::string_view title,
                          const ThemePalette& palette);

}  // namespace zantorel::gui::panels
