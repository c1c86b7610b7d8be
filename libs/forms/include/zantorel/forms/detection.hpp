// Field detection on pages drawn as paper forms: the ruling of a page's own content
// (boxes and horizontal lines), and proposed text fields and check boxes from that
// ruling and the page's text, named from their labels. Nothing here changes the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/geom/matrix.hpp"

namespace zantorel::forms {

// The boxes (x0 y0 x1 y1) and horizontal lines (x0 y x1 y) a page draws, in page space.
struct PageRuling {
    std::vector<geom::Rect> boxes;
    std::vector<geom::Rect> lines;
    friend bool operator==(const PageRuling&, const PageRuling&) = default;
};

// The ruling of the page (0-based) from its own content streams: rectangles drawn
// with re or as four axis-aligned edges, very flat ones taken as lines, and the
// horizontal segments of other painted paths. Paths ended with n give nothing; a
// page past the last one, or content that cannot be decoded, gives empty lists.
PageRuling detect_fields(const cos::Document& document, std::size_t page_index);

// A piece of the page's text with its box in page space; a run of underscores is
// an item of its own.
struct TextItem {
    std::string text;
    geom::Rect box;
    friend bool operator==(const TextItem&, const TextItem&) = default;
};

enum class ProposedKind : std::uint8_t { Text, CheckBox };

struct FieldProposal {
    std::string name;
    geom::Rect rect;
    ProposedKind kind = ProposedKind::Text;
    friend bool operator==(const FieldProposal&, const FieldProposal&) = default;
};

// Text fields over underscore blanks, wide boxes and lines, check boxes over small
// squares, none covering an existing widget or another proposal; in reading order,
// named from their labels apart from the names in use and from each other.
std::vector<FieldProposal> propose_detected_fields(const std::vector<TextItem>& items, const PageRuling& ruling,
                                                   const std::vector<geom::Rect>& widget_rects,
                                                   const std::vector<std::string>& names_in_use);

// The name the labels give a field at the rectangle: the words to the right of a
// check box, to the left of a text field (or else just above it); empty when none.
std::string field_name_from_labels(const std::vector<TextItem>& labels, const geom::Rect& rect, bool check_box);

// Letters, digits, "-" and "/" kept, words joined by single spaces, at most 40
// characters, trimmed: "Date of birth (dd.mm.yyyy)" gives "Date of birth dd mm yyyy".
std::string label_to_field_name(std::string_view label);

}  // namespace zantorel::forms
