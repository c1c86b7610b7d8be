#include "later_icon.hpp"

namespace zantorel::gui::shell {

IconStep later_icon_step(std::chrono::nanoseconds since_start, std::optional<std::chrono::nanoseconds> until_due) {
    if (since_start >= kIconLatest) return IconStep::SetNow;
    if (until_due && *until_due <= kIconQuiet) return IconStep::Wait;
    return IconStep::WaitForQuiet;
}

}  // namespace zantorel::gui::shell
