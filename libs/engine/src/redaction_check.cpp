#include "redaction_check.hpp"

#include <algorithm>

#include "services.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/render/geometry.hpp"
#include "zantorel/render/text_reader.hpp"

namespace zantorel::engine {

namespace {

EngineError unreadable_page(std::uint64_t index) {
    return EngineError(EngineError::Kind::Redact, "page " + std::to_string(checked_increment(index)) +
                                                      " has content that can't be read, so it can't be redacted safely");
}

EngineError text_left_under_marks(std::uint64_t count) {
    return EngineError(EngineError::Kind::Redact, "redaction could not be verified: " + std::to_string(count) +
                                                      " item(s) were still found under the marks, so nothing was "
                                                      "changed");
}

std::vector<std::uint64_t> marked_pages(const std::vector<RedactionMark>& marks) {
    std::vector<std::uint64_t> pages;
    for (const RedactionMark& m : marks) pages.push_back(m.page_index);
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    return pages;
}

// The overlay the redaction draws over each mark: a stream whose dictionary says
// ZTMark /Redaction.
bool is_redaction_overlay(const cos::Document& document, const cos::Object& entry) {
    const cos::ObjectRef resolved = document.resolve(entry);
    const cos::Dictionary* dict = resolved->as_dictionary();
    if (!dict) return false;
    const cos::Object* mark = dict->get("ZTMark");
    return mark && mark->as_name() == std::optional<std::string_view>("Redaction");
}

// The overlay streams leave the page's Contents array, so text the overlay draws
// (a label over the mark) does not count as text under the mark.
std::expected<void, EngineError> drop_overlays(cos::Document& copy, const content::PageRef& page) {
    const cos::Object* contents = page.dict.get("Contents");
    if (!contents) return {};
    const cos::ObjectRef resolved = copy.resolve(*contents);
    const cos::Array* entries = resolved->as_array();
    if (!entries) return {};
    cos::Array kept;
    for (const cos::Object& entry : *entries)
        if (!is_redaction_overlay(copy, entry)) kept.push_back(entry);
    return set_page_contents(copy, page.id, cos::Object::array(std::move(kept)));
}

bool is_blank(std::string_view text) { return base::trim_white_space(text).empty(); }

// Whether the item lies at least half under one of the rectangles, each tested alone.
bool under_a_mark(const Rect& item, const std::vector<Rect>& marks) {
    const double area = (item.x1 - item.x0) * (item.y1 - item.y0);
    if (!(area > 0)) return false;
    for (const Rect& m : marks) {
        const double w = std::max(0.0, std::min(item.x1, m.x1) - std::max(item.x0, m.x0));
        const double h = std::max(0.0, std::min(item.y1, m.y1) - std::max(item.y0, m.y0));
        if (0.5 * area <= w * h) return true;
    }
    return false;
}

}  // namespace

std::vector<Rect> mark_rects_of_page(const std::vector<RedactionMark>& marks, std::uint64_t page) {
    std::vector<Rect> rects;
    for (const RedactionMark& m : marks)
        if (m.page_index == page) rects.insert(rects.end(), m.areas.begin(), m.areas.end());
    return rects;
}

Rect text_item_box(const PageRecord& page, const render::TextGlyph& item) {
    render::PageGeometry geometry;
    geometry.page_box = {static_cast<float>(page.box.x0), static_cast<float>(page.box.y0),
                         static_cast<float>(page.box.x1), static_cast<float>(page.box.y1)};
    geometry.size = {static_cast<float>(page.width), static_cast<float>(page.height)};
    const std::int32_t turn = ((page.rotation % 360) + 360) % 360;
    geometry.rotation = static_cast<std::uint16_t>(turn % 90 == 0 ? turn : 0);
    const auto [x0, y0, x1, y1] = item.box();
    const auto box = geometry.view_rect_to_pdf(x0, y0, x1, y1);
    return Rect::from_corners(box[0], box[1], box[2], box[3]);
}

std::expected<void, EngineError> set_page_contents(cos::Document& document, cos::ObjectId page, cos::Object contents) {
    auto loaded = document.load_object(page.number);
    if (!loaded) return std::unexpected(EngineError::failed(loaded.error().message()));
    const cos::Dictionary* dict = (*loaded)->as_dictionary();
    if (!dict || (*loaded)->as_stream())
        return std::unexpected(EngineError::failed("page " + page.to_string() + " is not a dictionary"));
    cos::Dictionary updated = *dict;
    updated.set("Contents", std::move(contents));
    document.set_object(page.number, page.generation, cos::Object::from_dictionary(std::move(updated)));
    return {};
}

std::expected<void, EngineError> verify_redactions(const cos::Document& redacted,
                                                   const std::vector<RedactionMark>& marks,
                                                   const std::vector<PageRecord>& pages,
                                                   const std::optional<std::string>& password) {
    const std::vector<std::uint64_t> marked = marked_pages(marks);
    if (marked.empty()) return {};

    cos::Document copy = redacted;
    const std::vector<content::PageRef> tree = content::list_pages(copy);
    for (std::uint64_t index : marked) {
        if (index >= tree.size()) continue;
        if (auto dropped = drop_overlays(copy, tree[index]); !dropped) return dropped;
    }
    auto written = services::save_document(copy, cos::SaveOptions::defaults());
    if (!written) return std::unexpected(EngineError::write_failed(written.error().message()));

    auto reader = render::TextReader::open(base::SharedBytes(std::move(*written)), password.value_or(""));
    std::uint64_t found = 0;
    for (std::uint64_t index : marked) {
        if (index >= pages.size() || !reader) return std::unexpected(unreadable_page(index));
        auto text = reader->page_text(index);
        if (!text || !*text) return std::unexpected(unreadable_page(index));
        const std::vector<Rect> rects = mark_rects_of_page(marks, index);
        for (const render::TextGlyph& item : (*text)->glyphs) {
            if (is_blank(item.text)) continue;
            if (under_a_mark(text_item_box(pages[index], item), rects)) found = checked_increment(found);
        }
    }
    if (found != 0) return std::unexpected(text_left_under_marks(found));
    return {};
}

}  // namespace zantorel::engine
