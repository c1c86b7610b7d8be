// When the frame loop hands the window its icon. A large logo takes longer than a frame to
// decode and give to the window system, so it waits until the start has settled: the first
// frames, and the frames that show the first pages as their pixels arrive, come first.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace zantorel::gui::shell {

// The icon is set once the loop had nothing to do for kIconQuiet, and at the latest once
// the loop has run for kIconLatest.
inline constexpr std::chrono::milliseconds kIconQuiet{100};
inline constexpr std::chrono::milliseconds kIconLatest{2000};

enum class IconStep : std::uint8_t {
    SetNow,        // the start has taken long enough: the icon waits for nothing more
    WaitForQuiet,  // wait kIconQuiet for anything; the icon goes when nothing came
    Wait,          // a frame is due soon: wait for it as usual
};

// The step for a loop with nothing to do, `since_start` into its run, whose next asked-for
// frame is `until_due` away (none: no frame is asked for). A page whose pixels are being
// drawn asks for its frame only when they are ready, so no frame being due says nothing
// about the start having settled; only a quiet moment does.
IconStep later_icon_step(std::chrono::nanoseconds since_start, std::optional<std::chrono::nanoseconds> until_due);

}  // namespace zantorel::gui::shell
