// Restyling a comment and the replace-text marks.
#include <algorithm>
#include <cmath>

#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/create.hpp"
#include "zantorel/annot/edits.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/annot/redraw.hpp"
#include "zantorel/annot/updates.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::annot {

namespace {

// How many line endings the comment has: a line's two, a callout's one, else none.
std::size_t line_ending_count(const cos::Dictionary& dict) {
    const auto subtype = dict.get_name("Subtype");
    if (subtype == "Line" || subtype == "PolyLine") return 2;
    if (subtype == "FreeText" && dict.contains_key("CL")) return 1;
    return 0;
}

}  // namespace

AnnotResult<void> restyle_comment(cos::Document& doc, std::size_t page, std::size_t position, const StyleChange& change,
                                  const CommentMeta& meta) {
    auto located = locate_comment(doc, page, position);
    if (!located) return std::unexpected(located.error());
    if (auto unlocked = ensure_unlocked(doc, located->comment); !unlocked) return unlocked;
    const cos::Dictionary saved = dictionary_of(doc, located->comment.number);
    const std::string subtype = base::utf8_lossy(saved.get_name("Subtype").value_or(""));
    if (!build_appearance(saved)) return std::unexpected(AnnotError::cant_restyle(subtype));
    const bool colour_ok =
        !change.colour || (std::isfinite(change.colour->r) && std::isfinite(change.colour->g) && std::isfinite(change.colour->b));
    if (!colour_ok || (change.opacity && !std::isfinite(*change.opacity)) || (change.width && !std::isfinite(*change.width)))
        return std::unexpected(AnnotError::message_text("invalid style"));
    if (change.line_endings) {
        const std::size_t wanted = line_ending_count(saved);
        if (wanted == 0 || change.line_endings->size() != wanted)
            return std::unexpected(AnnotError::message_text("this comment has no line endings to change"));
    }
    if (auto check = check_redrawable(doc, saved); !check) return check;
    if (auto written = write_style(doc, located->comment, change, subtype == "FreeText", meta); !written) return written;
    return regenerate_or_restore(doc, located->comment, saved);
}

Rect caret_rect_after(const Quad& last) {
    const double right = std::max({last[0], last[2], last[4], last[6]});
    const double bottom = std::min({last[1], last[3], last[5], last[7]});
    const double top = std::max({last[1], last[3], last[5], last[7]});
    const double h = std::clamp(0.6 * (top - bottom), 4.0, 24.0);
    return {right - h / 2, bottom - 0.6 * h, right + h / 2, bottom + 0.4 * h};
}

AnnotResult<std::size_t> replace_text(cos::Document& doc, std::size_t page, const std::vector<Quad>& quads,
                                      std::string_view text, std::string_view author, const CommentStyle& strike_style,
                                      const CommentStyle& caret_style, const CommentMeta& meta) {
    if (quads.empty()) return std::unexpected(AnnotError::message_text("select the text to replace first"));
    NewComment strike{strike_style, "", std::string(author), CommentKind::TextMarkup{MarkupKind::StrikeOut, quads}, page};
    auto strike_at = create_annotation(doc, strike, meta);
    if (!strike_at) return std::unexpected(strike_at.error());
    auto strike_id = locate_comment(doc, page, *strike_at);
    if (!strike_id) return std::unexpected(strike_id.error());
    if (auto marked = mark_text_edit_strikeout(doc, strike_id->comment); !marked) return std::unexpected(marked.error());
    NewComment caret{caret_style, std::string(text), std::string(author), CommentKind::Caret{caret_rect_after(quads.back())},
                     page};
    auto caret_at = create_annotation(doc, caret, meta);
    if (!caret_at) return std::unexpected(caret_at.error());
    auto caret_id = locate_comment(doc, page, *caret_at);
    if (!caret_id) return std::unexpected(caret_id.error());
    if (auto joined = join_replace_group(doc, caret_id->comment, strike_id->comment); !joined)
        return std::unexpected(joined.error());
    return *strike_at;
}

}  // namespace zantorel::annot
