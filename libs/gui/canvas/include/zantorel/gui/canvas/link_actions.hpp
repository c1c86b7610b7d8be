// What a click on a link of a page asks for, taken from the document's link records, and
// the note shown while the pointer rests on the link.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/engine/document.hpp"
#include "zantorel/render/geometry.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::gui::canvas {

struct LinkAction {
    struct GoTo {
        std::size_t page = 0;
        render::DestinationView view;
        friend bool operator==(const GoTo&, const GoTo&) = default;
    };
    struct Uri {
        std::string address;
        friend bool operator==(const Uri&, const Uri&) = default;
    };
    // Another PDF file: the file as the link names it, the place in it and whether the
    // link asks for a new window (the file opens in a tab of this window either way).
    struct LinkedPdf {
        std::string file;
        engine::LinkDestination destination;
        bool new_window = false;
    };
    // Layers switched on, off or over; radio groups of layers kept when asked.
    struct Layers {
        std::vector<engine::LayerStateChange> changes;
        bool preserve_radio_groups = true;
        friend bool operator==(const Layers&, const Layers&) = default;
    };
    // An action the view does not carry out, named by its kind.
    struct Unsupported {
        std::string kind;
        friend bool operator==(const Unsupported&, const Unsupported&) = default;
    };
    std::variant<GoTo, Uri, LinkedPdf, Layers, Unsupported> value;
};

// The action of a link record; none for a link without an action.
std::optional<LinkAction> link_action(const engine::LinkRecord& link);

// The hover note of a link's action: a page by its label ("?" beyond the document).
std::string link_hover_note(const LinkAction& action, std::span<const render::PageGeometry> pages);

}  // namespace zantorel::gui::canvas
