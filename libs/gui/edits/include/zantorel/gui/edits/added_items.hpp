// What a tab holds of the user's work with added items on the canvas: the selected
// item, the item an edit is about to create, and the drag in progress.
#pragma once

#include <cstdint>
#include <optional>

namespace zantorel::gui::edits {

// An added item as the interface names it: its page and its index among that page's
// added items, in the order the engine lists them.
struct AddedItemKey {
    std::uint64_t page = 0;
    std::uint64_t index = 0;
    friend bool operator==(const AddedItemKey&, const AddedItemKey&) = default;
};

// What a drag holds on to: the item's body, or one of its corners.
struct AddedGrip {
    enum class Kind : std::uint8_t { Move, Corner };
    Kind kind = Kind::Move;
    bool left = false;  // a corner on the left edge (else the right)
    bool top = false;   // a corner on the top edge (else the bottom)
    friend bool operator==(const AddedGrip&, const AddedGrip&) = default;
};

// A drag of an added item: its page, its grip and where the press was, on screen.
struct AddedDrag {
    std::uint64_t page = 0;
    AddedGrip grip;
    float press_x = 0;
    float press_y = 0;
};

struct AddedSelection {
    std::optional<AddedItemKey> selected;
    // Becomes the selection once the page lists that many items.
    std::optional<AddedItemKey> pending;
    std::optional<AddedDrag> drag;
};

}  // namespace zantorel::gui::edits
