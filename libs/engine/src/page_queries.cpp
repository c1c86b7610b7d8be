// Page questions of the interface answered from the object tree and the page layout.
#include <cmath>

#include "zantorel/engine/document.hpp"
#include "zantorel/organize/boxes.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace zantorel::engine {

std::vector<organize::PageBoxes> DocumentState::page_boxes() const {
    if (!editor) return {};
    auto boxes = organize::page_boxes(editor->document);
    if (!boxes) return {};
    return std::move(*boxes);
}

std::vector<cos::ObjectId> DocumentState::page_object_ids() const {
    if (!editor) return {};
    auto pages = organize::walk_page_tree(editor->document);
    if (!pages) return {};
    std::vector<cos::ObjectId> ids;
    ids.reserve(pages->size());
    for (const organize::PageEntry& page : *pages) ids.push_back(page.id);
    return ids;
}

std::expected<Point, std::string> DocumentState::page_move_delta(std::uint64_t page, double dx, double dy) const {
    if (page >= summary.pages.size()) return std::unexpected(std::string("the page no longer exists"));
    const PageRecord& record = summary.pages[page];
    const double W = record.box.x1 - record.box.x0;
    const double H = record.box.y1 - record.box.y0;
    const double u = dx / std::max(record.width, 0.001);
    const double v = dy / std::max(record.height, 0.001);
    Point move;
    switch (record.rotation) {
        case 90: move = Point{W * v, H * u}; break;
        case 180: move = Point{-W * u, H * v}; break;
        case 270: move = Point{-W * v, -H * u}; break;
        default: move = Point{W * u, -H * v}; break;
    }
    if (!std::isfinite(move.x) || !std::isfinite(move.y))
        return std::unexpected(std::string("the move must be finite and non-zero"));
    return move;
}

}  // namespace zantorel::engine
