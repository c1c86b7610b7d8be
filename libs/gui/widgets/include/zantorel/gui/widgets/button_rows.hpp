// The rows of push buttons that end the dialogs: a primary action, as a rule followed
// by "Cancel". A row owns nothing: it sets the caller's flags when a button is clicked
// (a disabled primary button can't be), and the dialog's owner acts on them after the
// frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui {

struct RowClicks {
    bool primary = false;
    bool cancel = false;
};

// The translated primary label (primary button) and "Cancel", left to right.
RowClicks dialog_buttons(Context& ctx, std::string_view primary_label);
// The same with the primary button enabled or not, and "Cancel" left out on request.
RowClicks button_row(Context& ctx, std::string_view primary_label, bool primary_enabled, bool with_cancel = true);

// The same row, primary then "Cancel", against the right edge of the space left.
RowClicks button_row_at_right(Context& ctx, std::string_view primary_label, bool primary_enabled);

// A button pair: the translated primary label (primary button), then the secondary
// one, each enabled or not; a disabled button reports no click. `cancel` holds the
// secondary button's click.
RowClicks button_pair_row(Context& ctx, std::string_view primary_label, std::string_view secondary_label,
                          bool primary_enabled, bool secondary_enabled);
// The text-recognition dialog's "Recognize text", usable while the dialog can start,
// and "Cancel", always usable.
void ocr_start_row(Context& ctx, bool can_start, bool& start, bool& cancel);
// The redaction marks row's "Redact all" and "Clear all", both disabled without marks:
// a click leaves "redact.apply" or "redact.clear" in the host's pending command.
void redaction_footer_buttons(Context& ctx, std::uint64_t marks, std::optional<std::string>& pending);
// The accessibility checker's "Start Checking" and "Cancel", always usable.
void accessibility_start_row(Context& ctx, bool& start, bool& cancel);

// A row laid out from the right edge: the primary button rightmost, then each further
// button to the left of the one before, all translated; the English label of the button
// clicked in this frame, as it was passed in.
std::optional<std::string_view> dialog_button_row(Context& ctx, std::string_view primary,
                                                  std::span<const std::string_view> further = {});

// Primary sets confirm and close, "Cancel" sets close ("OK" of Replace Pages and Rotate
// Pages, "Extract", "Create PDF Comment Summary").
void confirm_close_row(Context& ctx, std::string_view primary_label, bool enabled, bool& confirm, bool& close);

// The print dialog's primary label and its rule.
std::string_view print_primary_label(bool printer_chosen);
// The export rule: from the first page (at least 1) to the smaller of the last page and
// the page count, or every page; enabled when that holds a page.
bool export_range_has_pages(bool all_pages, std::uint64_t first, std::uint64_t last, std::uint64_t page_count);

}  // namespace zantorel::gui
