// Panels for the tests: the application's three and a few letters.
#pragma once

#include <array>
#include <ostream>
#include <string_view>
#include <utility>

#include "tavrin/ui/docking/json.hpp"
#include "tavrin/ui/docking/model.hpp"

enum class TP : unsigned char { Canvas, Tools, Inspector, A, B, C, D, X };

template <>
struct tavrin::ui::PanelNames<TP> {
    static constexpr std::array<std::pair<std::string_view, TP>, 8> entries{{
        {"canvas", TP::Canvas},
        {"tools", TP::Tools},
        {"inspector", TP::Inspector},
        {"a", TP::A},
        {"b", TP::B},
        {"c", TP::C},
        {"d", TP::D},
        {"x", TP::X},
    }};
};

inline std::ostream& operator<<(std::ostream& out, TP panel) {
    for (const auto& [name, p] : tavrin::ui::PanelNames<TP>::entries)
        if (p == panel) return out << name;
    return out << "?";
}

namespace tavrin::ui {
inline std::ostream& operator<<(std::ostream& out, const DockError& error) { return out << error.message(); }
inline void PrintTo(const Layout<TP>& layout, std::ostream* out) { *out << serialize(layout).dump(); }
inline void PrintTo(const Location<TP>& location, std::ostream* out) { *out << serialize(location).dump(); }
}  // namespace tavrin::ui

using Layout = tavrin::ui::Layout<TP>;
using Node = tavrin::ui::Node<TP>;
using Action = tavrin::ui::Action<TP>;
using Placement = tavrin::ui::Placement<TP>;
using Location = tavrin::ui::Location<TP>;
using StackEntry = tavrin::ui::StackEntry<TP>;
using Floating = tavrin::ui::Floating<TP>;
using tavrin::ui::DockError;
using tavrin::ui::Rect;
using tavrin::ui::SplitAxis;
using tavrin::ui::SplitSize;
using tavrin::ui::Zone;

inline Node tabs(std::vector<TP> panels, std::size_t active = 0) { return Node::tabs(std::move(panels), active); }
inline Node hsplit(Node a, Node b, SplitSize size = {SplitSize::Ratio, 0.5f}) {
    return Node::split(SplitAxis::Horizontal, size, std::move(a), std::move(b));
}
inline Node vsplit(Node a, Node b, SplitSize size = {SplitSize::Ratio, 0.5f}) {
    return Node::split(SplitAxis::Vertical, size, std::move(a), std::move(b));
}
inline Layout tree(Node root) { return Layout{std::move(root), {}}; }
