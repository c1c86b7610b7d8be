#include "zantorel/annot/list.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <string_view>

#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::annot {

namespace {

// Single-precision numbers in their total order: -0 below +0, NaNs at the ends.
std::int32_t total_order_key(float v) {
    const auto bits = std::bit_cast<std::int32_t>(v);
    return bits < 0 ? static_cast<std::int32_t>(bits ^ 0x7FFFFFFF) : bits;
}

std::string line_feeds(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

float parsed_or_zero(std::string_view token) {
    float v = 0;
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, v);
    return ec == std::errc() && ptr == end ? v : 0.0f;
}

// The text colour of a DA: the three tokens before its first "rg".
std::optional<std::array<float, 3>> da_colour(const cos::Document& doc, const cos::Dictionary& dict) {
    const auto da = resolved_text(doc, dict, "DA");
    if (!da) return std::nullopt;
    const std::vector<std::string> tokens = white_space_tokens(*da);
    const auto rg = std::ranges::find(tokens, "rg");
    if (rg == tokens.end() || rg - tokens.begin() < 3) return std::nullopt;
    return std::array<float, 3>{parsed_or_zero(*(rg - 3)), parsed_or_zero(*(rg - 2)), parsed_or_zero(*(rg - 1))};
}

CommentListEntry entry_of(const cos::Document& doc, const cos::Dictionary& dict, std::string_view subtype,
                          std::size_t page, std::size_t index, std::optional<cos::ObjectId> id) {
    CommentListEntry e;
    e.page = page;
    e.index = index;
    e.id = id;
    e.subtype = base::utf8_lossy(subtype);
    if (const std::vector<float> r = number_array_f32(doc, dict, "Rect"); r.size() == 4)
        e.rect = {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])};
    if (const std::vector<float> c = number_array_f32(doc, dict, "C"); c.size() == 3) e.colour = {c[0], c[1], c[2]};
    if (subtype == "FreeText")
        if (auto text_colour = da_colour(doc, dict)) e.colour = text_colour;
    const std::vector<float> q = number_array_f32(doc, dict, "QuadPoints");
    for (std::size_t i = 0; i + 8 <= q.size(); i += 8) {
        std::array<float, 8> quad{};
        std::copy_n(q.begin() + static_cast<std::ptrdiff_t>(i), 8, quad.begin());
        e.quad_points.push_back(quad);
    }
    if (const cos::Object* irt = dict.get("IRT"))
        if (const cos::ObjectRef target = doc.resolve(*irt); const cos::Dictionary* parent = target->as_dictionary())
            e.in_reply_to = resolved_text(doc, *parent, "NM");
    e.author = resolved_text(doc, dict, "T");
    if (auto contents = resolved_text(doc, dict, "Contents")) e.contents = line_feeds(std::move(*contents));
    e.modified = resolved_text(doc, dict, "M");
    e.name = resolved_text(doc, dict, "NM");
    e.state = resolved_text(doc, dict, "State");
    e.locked = (annot_flags(doc, dict) & kLockedFlag) != 0;
    if (const cos::Object* it = dict.get("IT"))
        if (const cos::ObjectRef intent = doc.resolve(*it); intent->as_name()) e.intent = base::utf8_lossy(*intent->as_name());
    e.fill_sign = is_fill_sign_item(doc, dict);
    return e;
}

}  // namespace

std::vector<CommentListEntry> list_comments(const cos::Document& doc) {
    auto pages = annot_page_ids(doc);
    if (!pages) return {};
    std::vector<CommentListEntry> list;
    for (std::size_t page = 0; page < pages->size(); ++page) {
        const cos::Array annots = page_annots(doc, (*pages)[page].number);
        for (std::size_t index = 0; index < annots.size(); ++index) {
            const cos::ObjectRef annot = doc.resolve(annots[index]);
            const cos::Dictionary* dict = annot->as_dictionary();
            if (!dict) continue;
            const auto subtype = dict->get_name("Subtype");
            if (!subtype || !is_comment_subtype(*subtype)) continue;
            list.push_back(entry_of(doc, *dict, *subtype, page, index, annots[index].as_reference()));
        }
    }
    std::ranges::stable_sort(list, [](const CommentListEntry& a, const CommentListEntry& b) {
        if (a.page != b.page) return a.page < b.page;
        return total_order_key(a.rect[3]) > total_order_key(b.rect[3]);
    });
    return list;
}

}  // namespace zantorel::annot
