// The dock layout: a tree of splits, tab groups and collapsible stacks that fills the
// dock area, plus a list of floating panel windows. Every type here is a plain value
// over the application's panel identifier `P` (small, copyable, comparable, hashable),
// which the library never interprets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tavrin::ui {

// Hard limits of a valid layout.
inline constexpr std::size_t kMaxFloatingWindows = 4096;
inline constexpr std::size_t kMaxTreeDepth = 64;
inline constexpr std::size_t kMaxTreeNodes = 8192;
inline constexpr std::size_t kMaxGroupPanels = 4096;
inline constexpr std::size_t kMaxPanels = 4096;
inline constexpr std::size_t kMaxSplitPath = 63;
inline constexpr float kMaxExtent = 1'000'000.0f;

// The error of every operation of the library; `message()` is shown to users.
struct DockError {
    enum Kind : std::uint8_t {
        LimitExceeded,
        DuplicatePanel,
        MissingPanel,
        MissingDestination,
        ActiveOutOfBounds,
        InvalidGeometry,
        UnsupportedPlacement,
        NotAllowed,
    };
    Kind kind;

    std::string_view message() const noexcept;
    bool operator==(const DockError&) const = default;
};

using DockResult = std::expected<void, DockError>;

inline std::unexpected<DockError> dock_error(DockError::Kind kind) { return std::unexpected(DockError{kind}); }

// A rectangle in points: x, y, width, height.
struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    bool operator==(const Rect&) const = default;
};

enum class SplitAxis : std::uint8_t { Horizontal, Vertical };

// How a split shares its extent: the first child's share, or a fixed extent of one child.
struct SplitSize {
    enum Kind : std::uint8_t { Ratio, FixedFirst, FixedSecond };
    Kind kind = Ratio;
    float value = 0.5f;
    bool operator==(const SplitSize&) const = default;
};

// Where a dropped panel goes relative to a group; the numeric value is the order 0..4.
enum class Zone : std::uint8_t { Center, Left, Right, Top, Bottom };

// An owning pointer with value semantics: copying copies the pointee. Used for the
// children of a split, so that a whole layout copies and compares as one value.
template <class T>
class Box {
public:
    Box(T value) : ptr_(std::make_unique<T>(std::move(value))) {}
    Box(const Box& other) : ptr_(std::make_unique<T>(*other.ptr_)) {}
    Box(Box&&) noexcept = default;
    Box& operator=(const Box& other) {
        if (this != &other) ptr_ = std::make_unique<T>(*other.ptr_);
        return *this;
    }
    Box& operator=(Box&&) noexcept = default;

    T& operator*() { return *ptr_; }
    const T& operator*() const { return *ptr_; }
    T* operator->() { return ptr_.get(); }
    const T* operator->() const { return ptr_.get(); }
    friend bool operator==(const Box& a, const Box& b) { return *a.ptr_ == *b.ptr_; }

private:
    std::unique_ptr<T> ptr_;
};

template <class P>
struct StackEntry {
    P panel;
    bool open = true;
    std::optional<float> height;  // weight when the stack's body space is shared
    bool operator==(const StackEntry&) const = default;
};

template <class P>
struct Node {
    struct Split {
        SplitAxis axis = SplitAxis::Horizontal;
        SplitSize size;
        Box<Node> first;
        Box<Node> second;
        bool operator==(const Split&) const = default;
    };
    struct Tabs {
        std::vector<P> panels;
        std::size_t active = 0;
        bool operator==(const Tabs&) const = default;
    };
    struct Stack {
        std::vector<StackEntry<P>> entries;
        bool operator==(const Stack&) const = default;
    };

    std::variant<Split, Tabs, Stack> value;
    bool operator==(const Node&) const = default;

    static Node split(SplitAxis axis, SplitSize size, Node first, Node second) {
        return Node{Split{axis, size, Box<Node>(std::move(first)), Box<Node>(std::move(second))}};
    }
    static Node tabs(std::vector<P> panels, std::size_t active = 0) { return Node{Tabs{std::move(panels), active}}; }
    static Node stack(std::vector<StackEntry<P>> entries) { return Node{Stack{std::move(entries)}}; }

    Split* as_split() { return std::get_if<Split>(&value); }
    const Split* as_split() const { return std::get_if<Split>(&value); }
    Tabs* as_tabs() { return std::get_if<Tabs>(&value); }
    const Tabs* as_tabs() const { return std::get_if<Tabs>(&value); }
    Stack* as_stack() { return std::get_if<Stack>(&value); }
    const Stack* as_stack() const { return std::get_if<Stack>(&value); }
};

template <class P>
struct Floating {
    std::vector<P> panels;  // the window's tabs, never empty
    std::size_t active = 0;
    Rect rect;
    bool operator==(const Floating&) const = default;
};

// Where a panel goes relative to an anchor panel: into the anchor's group in front of
// `before` (at the end when absent or not in that group), or beside the group in a zone
// (`Center` meaning into the group right after the anchor).
template <class P>
struct Placement {
    struct Tab {
        std::optional<P> before;
        bool operator==(const Tab&) const = default;
    };
    struct Split {
        Zone zone = Zone::Center;
        bool operator==(const Split&) const = default;
    };

    std::variant<Tab, Split> value;
    bool operator==(const Placement&) const = default;

    static Placement tab(std::optional<P> before = std::nullopt) { return Placement{Tab{std::move(before)}}; }
    static Placement split(Zone zone) { return Placement{Split{zone}}; }

    const Tab* as_tab() const { return std::get_if<Tab>(&value); }
    // The zone of a `Split` placement; nothing for a `Tab` placement.
    std::optional<Zone> zone() const {
        if (auto* s = std::get_if<Split>(&value)) return s->zone;
        return std::nullopt;
    }
    // True for the placements that join the anchor's group: `Tab` and `Split(Center)`.
    bool joins_group() const { return zone().value_or(Zone::Center) == Zone::Center; }
};

// Open state and height of a panel that stood in a stack.
struct StackState {
    bool open = true;
    std::optional<float> height;
    bool operator==(const StackState&) const = default;
};

// A remembered position of one panel, from `Layout::locate`, consumed by `Layout::restore`.
template <class P>
struct Location {
    std::optional<Rect> floating;
    std::optional<P> anchor;
    Placement<P> placement = Placement<P>::tab();
    std::optional<SplitSize> size{};
    std::optional<StackState> stack{};
    std::vector<P> sibling{};
    bool operator==(const Location&) const = default;
};

// What the application allows for one panel.
struct PanelCapabilities {
    bool movable = true;
    bool floatable = true;
    bool closable = true;
    bool accepts_tabs = true;
    bool operator==(const PanelCapabilities&) const = default;
    bool any() const { return movable || floatable || closable || accepts_tabs; }
    static constexpr PanelCapabilities none() { return {false, false, false, false}; }
};

// One change of a layout.
template <class P>
struct Action {
    struct Move {
        P panel;
        P anchor;
        Placement<P> placement;
        bool operator==(const Move&) const = default;
    };
    struct Float {
        P panel;
        Rect rect;
        bool operator==(const Float&) const = default;
    };
    struct Close {
        P panel;
        bool operator==(const Close&) const = default;
    };
    struct Activate {
        P panel;
        bool operator==(const Activate&) const = default;
    };
    struct Open {
        P panel;
        std::optional<P> anchor;
        bool operator==(const Open&) const = default;
    };
    struct OpenAt {
        P panel;
        P anchor;
        Placement<P> placement;
        bool operator==(const OpenAt&) const = default;
    };
    struct MoveFloating {
        P panel;
        Rect rect;
        bool operator==(const MoveFloating&) const = default;
    };
    // `path`: false goes to a split's first child, true to its second; empty names the root.
    struct ResizeSplit {
        std::vector<bool> path;
        SplitSize size;
        bool operator==(const ResizeSplit&) const = default;
    };
    struct SetStackOpen {
        P panel;
        bool open = true;
        bool operator==(const SetStackOpen&) const = default;
    };
    struct ResizeStack {
        P panel;
        std::optional<float> height;
        bool operator==(const ResizeStack&) const = default;
    };

    std::variant<Move, Float, Close, Activate, Open, OpenAt, MoveFloating, ResizeSplit, SetStackOpen, ResizeStack>
        value;
    bool operator==(const Action&) const = default;

    // Any one of the variants converts to an action.
    template <class V>
        requires(!std::is_same_v<std::remove_cvref_t<V>, Action> &&
                 std::is_constructible_v<decltype(value), V &&>)
    Action(V&& v) : value(std::forward<V>(v)) {}
};

template <class P>
struct Layout;

// The three value checks used throughout the library.
bool valid_split_size(SplitSize size) noexcept;
bool valid_stack_height(std::optional<float> height) noexcept;
bool valid_floating_rect(const Rect& rect) noexcept;

template <class P>
struct Layout {
    std::optional<Node<P>> root;
    std::vector<Floating<P>> floating;
    bool operator==(const Layout&) const = default;

    // The panels in walk order: the tree depth-first, then the floating windows. Bounded
    // by the layout limits; truncated silently on an oversized layout.
    std::vector<P> panels() const;
    bool contains(const P& panel) const;
    std::expected<Location<P>, DockError> locate(const P& panel) const;

    // Transactional: the layout is replaced by a valid result or left exactly as it was.
    DockResult apply(const Action<P>& action);
    template <class Capabilities>
    DockResult apply_checked(const Action<P>& action, Capabilities&& capabilities);
    DockResult restore(const P& panel, const Location<P>& location);
};

}  // namespace tavrin::ui
