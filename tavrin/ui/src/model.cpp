#include <cmath>

#include "tavrin/ui/docking/types.hpp"

namespace tavrin::ui {

std::string_view DockError::message() const noexcept {
    switch (kind) {
        case LimitExceeded: return "docking layout exceeds its size or depth limit";
        case DuplicatePanel: return "panel occurs in more than one docking location";
        case MissingPanel: return "source panel is not present in the docking layout";
        case MissingDestination: return "docking destination is no longer present";
        case ActiveOutOfBounds: return "active docking tab is out of bounds";
        case InvalidGeometry: return "docking geometry is not finite and bounded";
        case UnsupportedPlacement: return "docking destination does not support this placement";
        case NotAllowed: return "this panel does not allow the requested docking operation";
    }
    return "docking error";
}

namespace {

// Finite, not negative (negative zero counts as zero) and at most `max`.
bool bounded_extent(float value, float max) { return std::isfinite(value) && value >= 0.0f && value <= max; }

bool bounded_coordinate(float value) { return std::isfinite(value) && std::fabs(value) <= kMaxExtent; }

}  // namespace

bool valid_split_size(SplitSize size) noexcept {
    return bounded_extent(size.value, size.kind == SplitSize::Ratio ? 1.0f : kMaxExtent);
}

bool valid_stack_height(std::optional<float> height) noexcept {
    return !height || bounded_extent(*height, kMaxExtent);
}

bool valid_floating_rect(const Rect& rect) noexcept {
    return bounded_coordinate(rect.x) && bounded_coordinate(rect.y) && std::isfinite(rect.width) &&
           std::isfinite(rect.height) && rect.width > 0.0f && rect.height > 0.0f && rect.width <= kMaxExtent &&
           rect.height <= kMaxExtent;
}

}  // namespace tavrin::ui
