// The update dialog: whether a check ran and what it found, the download's progress,
// and the buttons that download, install or close. It reads the update state and
// reports what the user asked for; the App acts on the report.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "zantorel/gui/updates/updates.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::updates {

// What the dialog shows for a state, translated.
struct UpdateDialogTexts {
    enum class Status : std::uint8_t { Plain, Spinner, Strong };
    Status status_kind = Status::Plain;
    std::string status;
    std::string detail;  // muted, under the status; may be empty
    bool progress_spinner = false;
    std::string progress;  // under the note; may be empty
    std::optional<std::string> offered;  // the download address the buttons offer
    bool ready = false;                  // the download is verified and can be installed
};
UpdateDialogTexts update_dialog_texts(const UpdateState& state, std::string_view current, std::string_view service_page);

struct UpdateDialogReport {
    bool install = false;
    bool close = false;
    std::optional<std::string> download_address;  // only in the frame "Download" was clicked
};

// The button row, right to left: "Install and restart" and "Later" while ready, else
// "Download" and "Later" while an address is offered, else "Close". `offered` keeps the
// address only when "Download" was clicked; without a built-in updater "Download" also
// closes.
void update_dialog_buttons(Context& ctx, bool ready, bool built_in_updater, std::optional<std::string>& offered,
                           UpdateDialogReport& report);

// The dialog's body, 420 points wide.
UpdateDialogReport update_dialog(Context& ctx, const UpdateState& state, bool can_download, std::string_view current,
                                 std::string_view service_page);

}  // namespace zantorel::gui::updates
