// The rows of push buttons that end the dialogs: a primary action, as a rule followed
// by "Cancel". A row owns nothing: it sets the caller's flags when a button is clicked
// (a disabled primary button can't be), and the dialog's owner acts on them after the
// frame.
#pragma once

#include <cstdint>
#include <functional>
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

// The fixed rows. "Create": the frame's clicks written into the flags.
void create_row(Context& ctx, bool& create, bool& cancel);
// "OK" alone: the frame's click written into the flag.
void ok_row(Context& ctx, bool& ok);
// Primary sets confirm and close, "Cancel" sets close ("OK" of Replace Pages and Rotate
// Pages, "Extract", "Create PDF Comment Summary").
void confirm_close_row(Context& ctx, std::string_view primary_label, bool enabled, bool& confirm, bool& close);
// Primary sets confirm, "Cancel" sets cancel ("OK" of the link and stamp dialogs, "Apply"
// of the password dialog, the print and export dialogs).
void confirm_cancel_row(Context& ctx, std::string_view primary_label, bool enabled, bool& confirm, bool& cancel);

// The print dialog's primary label and its rule.
std::string_view print_primary_label(bool printer_chosen);
// The export rule: from the first page (at least 1) to the smaller of the last page and
// the page count, or every page; enabled when that holds a page.
bool export_range_has_pages(bool all_pages, std::uint64_t first, std::uint64_t last, std::uint64_t page_count);

// The footer of the tool dialogs, by what the open dialog is.
enum class ToolFooterKind : std::uint8_t { Split, NumberPages, Recovery, DocumentPropertiesChanged, Other };
struct ToolFooterClicks {
    bool split = false;       // "Split" (only while the request is valid)
    bool ok = false;          // "OK" of Number pages or of Document Properties
    bool recover = false;     // "Recover"
    bool discard = false;     // "Discard"
    bool close = false;       // every button closes the dialog
};
ToolFooterClicks tool_dialog_footer(Context& ctx, ToolFooterKind kind, bool split_valid = false);

// The caller's first part, 16 points of space, its second part, each in a group.
void two_part_footer(const std::function<void()>& first, const std::function<void()>& second);

}  // namespace zantorel::gui
