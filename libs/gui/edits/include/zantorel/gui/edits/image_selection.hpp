// The image of a page selected on its own in the content editing tool, and its drag.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zantorel::gui::edits {

struct ImageSelection {
    enum class State : std::uint8_t { Selected, Moving, Scaling };
    std::size_t page = 0;
    std::uint64_t index = 0;
    State state = State::Selected;
    std::array<float, 2> press{};   // where the drag began, on screen
    std::array<float, 2> anchor{};  // the corner that stays while scaling
    friend bool operator==(const ImageSelection&, const ImageSelection&) = default;
};

}  // namespace zantorel::gui::edits
