// Entries of context menus that stand for an edit: drawing one prepares a request, a
// click stores it in the caller's pending slot and closes the menu, and the caller
// applies it after the menu has been drawn.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"

namespace zantorel::gui::chrome {

// The arrange operations of form fields.
enum class ArrangeCode : std::uint8_t {
    AlignLeft,
    AlignRight,
    AlignTop,
    AlignBottom,
    AlignCenterHorizontally,
    AlignCenterVertically,
    DistributeHorizontally,
    DistributeVertically,
    SameWidth,
    SameHeight,
    SameSize,
};

struct ArrangeEntry {
    std::string_view label;  // English; translate to show
    ArrangeCode code;
};
// The "Align", "Distribute" and "Set Fields to Same Size" submenus, in their order.
inline constexpr std::array<ArrangeEntry, 6> kAlignEntries{{
    {"Left", ArrangeCode::AlignLeft},
    {"Right", ArrangeCode::AlignRight},
    {"Top", ArrangeCode::AlignTop},
    {"Bottom", ArrangeCode::AlignBottom},
    {"Center vertically", ArrangeCode::AlignCenterVertically},
    {"Center horizontally", ArrangeCode::AlignCenterHorizontally},
}};
inline constexpr std::array<ArrangeEntry, 2> kDistributeEntries{{
    {"Horizontally", ArrangeCode::DistributeHorizontally},
    {"Vertically", ArrangeCode::DistributeVertically},
}};
inline constexpr std::array<ArrangeEntry, 3> kSameSizeEntries{{
    {"Height", ArrangeCode::SameHeight},
    {"Width", ArrangeCode::SameWidth},
    {"Both", ArrangeCode::SameSize},
}};

// The review states of a comment, in the order of the "Set status" submenu.
enum class ReviewState : std::uint8_t { None, Accepted, Rejected, Cancelled, Completed };
inline constexpr std::array<std::pair<ReviewState, std::string_view>, 5> kReviewStateEntries{{
    {ReviewState::None, i18n::tr_noop("None")},
    {ReviewState::Accepted, i18n::tr_noop("Accepted")},
    {ReviewState::Cancelled, i18n::tr_noop("Cancelled")},
    {ReviewState::Completed, i18n::tr_noop("Completed")},
    {ReviewState::Rejected, i18n::tr_noop("Rejected")},
}};

// One entry of the open menu with the translated label, described to assistive tools;
// a click closes the menu. Answers whether it was clicked (a disabled entry never is).
bool menu_action_entry(Context& ctx, std::string_view label, bool enabled);

// An entry that stores `request` in `slot` when clicked (dropping what the slot held)
// and drops it otherwise.
template <class T>
void menu_action_item(Context& ctx, std::optional<T>& slot, std::string_view label, bool enabled, T request) {
    if (menu_action_entry(ctx, label, enabled)) slot = std::move(request);
}

// The "Set status" submenu's body: `make` turns the chosen state into the caller's request.
template <class T, class Make>
void review_state_menu(Context& ctx, std::optional<T>& slot, Make make) {
    for (const auto& [state, label] : kReviewStateEntries)
        if (menu_action_entry(ctx, label, true)) slot = make(state);
}

}  // namespace zantorel::gui::chrome
