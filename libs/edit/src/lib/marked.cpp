#include "zantorel/edit/marked.hpp"

#include <cmath>
#include <cstdio>
#include <limits>

#include "objects.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/edit/lib.hpp"
#include "zantorel/fonts/standard_text.hpp"

namespace zantorel::edit {

namespace {

using cos::Dictionary;
using cos::Object;

constexpr std::string_view kOpeningWrap = "q %Zantorel\n";
constexpr std::string_view kClosingWrap = "Q %Zantorel\n";

// How the page's own content uses the graphics-state stack: the Qs that find
// nothing of its own to restore, and the levels still open at its end above the
// lowest point it reached.
struct StackBalance {
    std::uint64_t surplus_restores = 0;
    std::uint64_t open_levels = 0;
};

StackBalance stack_balance(const cos::Document& document, const cos::Array& list,
                           const std::vector<std::optional<std::string>>& marks) {
    std::int64_t depth = 0, lowest = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (marks[i]) continue;
        const cos::ObjectRef entry = document.resolve(list[i]);
        const cos::Stream* stream = entry->as_stream();
        if (!stream) continue;
        auto data = stream->decoded_data_limited(document.decode_limit());
        if (!data) continue;
        for (const content::Operation& op : content::parse_content(base::ByteView(*data)).operations) {
            if (op.is("q")) {
                ++depth;
            } else if (op.is("Q")) {
                --depth;
                lowest = std::min(lowest, depth);
            }
        }
    }
    return {static_cast<std::uint64_t>(-lowest), static_cast<std::uint64_t>(depth - lowest)};
}

// "q %Zantorel\n" with one more q per surplus restore; "Q %Zantorel\n" with one
// more Q per open level.
std::string wrap_bytes(std::string_view plain, char op, std::uint64_t extra) {
    std::string out(1, op);
    for (std::uint64_t k = 0; k < extra; ++k) {
        out += ' ';
        out += op;
    }
    out += plain.substr(1);
    return out;
}

EditResult<Object> wrap_reference(cos::Document& document, std::string_view bytes) {
    auto id = detail::add_new_object(document, Object::stream(cos::Stream::make(mark_dictionary(kWrapMark), bytes)));
    if (!id) return std::unexpected(id.error());
    return Object::reference(*id);
}

EditResult<void> store_contents(cos::Document& document, const content::PageRef& page, cos::Array list) {
    return update_dictionary_object(document, page.id,
                                    [&](Dictionary& dict) { dict.set("Contents", Object::array(std::move(list))); });
}

std::vector<std::optional<std::string>> marks_of(const cos::Document& document, const cos::Array& list) {
    std::vector<std::optional<std::string>> marks;
    marks.reserve(list.size());
    for (const Object& entry : list) marks.push_back(stream_mark(document, entry));
    return marks;
}

EditResult<void> store_resources(cos::Document& document, const content::PageRef& page, Dictionary resources) {
    return update_dictionary_object(document, page.id, [&](Dictionary& dict) {
        dict.set("Resources", Object::from_dictionary(std::move(resources)));
    });
}

bool content_uses(std::optional<base::ByteView> content, std::string_view name) {
    if (!content || content->size() <= name.size()) return false;
    const std::string_view bytes = base::as_chars(*content);
    const std::string needle = "/" + std::string(name);
    return bytes.find(needle) != std::string_view::npos;
}

Dictionary standard_type1_font(std::string_view base_font) {
    Dictionary font;
    font.set("Type", Object::name("Font"));
    font.set("Subtype", Object::name("Type1"));
    font.set("BaseFont", Object::name(base_font));
    font.set("Encoding", Object::name("WinAnsiEncoding"));
    return font;
}

std::int64_t opacity_percent(double opacity) {
    const double n = std::round(opacity * 100);
    if (std::isnan(n)) return 0;
    if (n >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (n <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(n);
}

}  // namespace

std::string_view decoration_mark_name(DecorationKind kind) noexcept {
    switch (kind) {
        case DecorationKind::HeaderFooter: return "HeaderFooter";
        case DecorationKind::Watermark: return "Watermark";
        case DecorationKind::Background: return "Background";
    }
    return "HeaderFooter";
}

std::optional<DecorationKind> decoration_of_mark(std::string_view mark) noexcept {
    for (DecorationKind kind : {DecorationKind::HeaderFooter, DecorationKind::Watermark, DecorationKind::Background})
        if (mark == decoration_mark_name(kind)) return kind;
    return std::nullopt;
}

EditResult<cos::Array> page_content_list(cos::Document& document, const content::PageRef& page) {
    const cos::ObjectRef stored = document.get_object(page.id.number);
    const Dictionary* dict = stored->as_dictionary();
    const Object* contents = dict ? dict->get("Contents") : nullptr;
    if (!contents) return cos::Array();
    if (const cos::Array* array = contents->as_array()) return *array;
    if (contents->is_reference()) {
        const cos::ObjectRef target = document.resolve(*contents);
        if (const cos::Array* array = target->as_array()) return *array;
        return cos::Array{*contents};
    }
    auto id = detail::add_new_object(document, *contents);
    if (!id) return std::unexpected(id.error());
    return cos::Array{Object::reference(*id)};
}

std::optional<std::string> stream_mark(const cos::Document& document, const cos::Object& entry) {
    const cos::ObjectRef resolved = document.resolve(entry);
    const Dictionary* dict = resolved->as_dictionary();
    if (!dict) return std::nullopt;
    const auto mark = dict->get_name(kMarkKey);
    if (!mark) return std::nullopt;
    return base::utf8_lossy(*mark);
}

Dictionary mark_dictionary(std::string_view name) {
    Dictionary dict;
    dict.set(std::string(kMarkKey), Object::name(name));
    return dict;
}

EditResult<void> append_marked_stream(cos::Document& document, const content::PageRef& page, std::string_view name,
                                      base::ByteView content, bool behind) {
    auto listed = page_content_list(document, page);
    if (!listed) return std::unexpected(listed.error());
    cos::Array list = std::move(*listed);
    auto added = detail::add_new_object(document, Object::stream(cos::Stream::new_flate(mark_dictionary(name), content)));
    if (!added) return std::unexpected(added.error());
    const Object reference = Object::reference(*added);
    if (behind) {
        list.insert(list.begin(), reference);
        return store_contents(document, page, std::move(list));
    }
    const std::vector<std::optional<std::string>> marks = marks_of(document, list);
    const bool wrapped = std::any_of(marks.begin(), marks.end(), [](const auto& m) { return m == kWrapMark; });
    const auto first_foreign = std::find(marks.begin(), marks.end(), std::nullopt);
    if (!wrapped && first_foreign != marks.end()) {
        const StackBalance balance = stack_balance(document, list, marks);
        auto opening = wrap_reference(document, wrap_bytes(kOpeningWrap, 'q', balance.surplus_restores));
        if (!opening) return std::unexpected(opening.error());
        auto closing = wrap_reference(document, wrap_bytes(kClosingWrap, 'Q', balance.open_levels));
        if (!closing) return std::unexpected(closing.error());
        list.insert(list.begin() + (first_foreign - marks.begin()), std::move(*opening));
        list.push_back(std::move(*closing));
    }
    list.push_back(reference);
    return store_contents(document, page, std::move(list));
}

EditResult<std::uint64_t> remove_decorations(cos::Document& document, std::span<const std::uint64_t> pages,
                                             DecorationKind kind) {
    const std::vector<content::PageRef> all = content::list_pages(document);
    for (std::uint64_t index : pages)
        if (index >= all.size()) return std::unexpected(EditError::page_missing(index));
    const std::string_view mark_name = decoration_mark_name(kind);
    std::uint64_t removed = 0;
    for (std::uint64_t index : pages) {
        const content::PageRef& page = all[static_cast<std::size_t>(index)];
        auto listed = page_content_list(document, page);
        if (!listed) return std::unexpected(listed.error());
        const std::vector<std::optional<std::string>> marks = marks_of(document, *listed);
        cos::Array kept;
        std::vector<std::optional<std::string>> kept_marks;
        for (std::size_t i = 0; i < listed->size(); ++i) {
            if (marks[i] == mark_name) {
                ++removed;
                continue;
            }
            kept.push_back((*listed)[i]);
            kept_marks.push_back(marks[i]);
        }
        // The wrap goes once nothing marked is drawn after it any more.
        const auto last_wrap = std::find(kept_marks.rbegin(), kept_marks.rend(), kWrapMark);
        if (last_wrap != kept_marks.rend()) {
            const bool marked_after = std::any_of(kept_marks.rbegin(), last_wrap, [](const auto& m) {
                return m && *m != kWrapMark;
            });
            if (!marked_after) {
                cos::Array unwrapped;
                for (std::size_t i = 0; i < kept.size(); ++i)
                    if (kept_marks[i] != kWrapMark) unwrapped.push_back(std::move(kept[i]));
                kept = std::move(unwrapped);
            }
        }
        if (kept.size() == listed->size()) continue;
        if (auto stored = store_contents(document, page, std::move(kept)); !stored)
            return std::unexpected(stored.error());
    }
    return removed;
}

EditResult<void> ensure_decoration_resources(cos::Document& document, const content::PageRef& page, bool with_opacity,
                                             double opacity, std::optional<base::ByteView> content) {
    Dictionary resources = detail::page_resources_copy(document, page.dict);
    Dictionary fonts = detail::dictionary_copy(document, resources.get("Font"));
    fonts.set("ZTHelv", Object::from_dictionary(standard_type1_font("Helvetica")));
    if (content_uses(content, "ZTTimes")) fonts.set("ZTTimes", Object::from_dictionary(standard_type1_font("Times-Roman")));
    if (content_uses(content, "ZTCour")) fonts.set("ZTCour", Object::from_dictionary(standard_type1_font("Courier")));
    resources.set("Font", Object::from_dictionary(std::move(fonts)));
    if (with_opacity) {
        Dictionary states = detail::dictionary_copy(document, resources.get("ExtGState"));
        Dictionary state;
        state.set("Type", Object::name("ExtGState"));
        state.set("CA", Object::real(opacity));
        state.set("ca", Object::real(opacity));
        states.set(opacity_state_name(opacity), Object::from_dictionary(std::move(state)));
        resources.set("ExtGState", Object::from_dictionary(std::move(states)));
    }
    return store_resources(document, page, std::move(resources));
}

std::string opacity_state_name(double opacity) { return "ZTGS" + std::to_string(opacity_percent(opacity)); }

EditResult<void> add_artwork_resource(cos::Document& document, const content::PageRef& page,
                                      const PageArtwork& artwork) {
    Dictionary resources = detail::page_resources_copy(document, page.dict);
    Dictionary xobjects = detail::dictionary_copy(document, resources.get("XObject"));
    xobjects.set("ZTPic" + std::to_string(artwork.id.number), Object::reference(artwork.id));
    resources.set("XObject", Object::from_dictionary(std::move(xobjects)));
    return store_resources(document, page, std::move(resources));
}

EditResult<void> add_page_decoration(cos::Document& document, std::uint64_t page_index, std::string_view name,
                                     base::ByteView content) {
    auto page = page_entry_at(document, page_index);
    if (!page) return std::unexpected(page.error());
    if (auto r = ensure_decoration_resources(document, *page, false, 0, content); !r) return r;
    return append_marked_stream(document, *page, name, content, false);
}

std::string format_number(double x) {
    if (!std::isfinite(x) || std::fabs(x) < 0.0005) return "0";
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.3f", x);
    std::string out(buf);
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    if (out == "-0") return "0";
    return out;
}

EditError standard_font_error(char32_t c) {
    return EditError::message_text("the standard fonts can't draw " + fonts::quoted_char_with_code(c) +
                                   "; only Western European characters can be added as text for now");
}

}  // namespace zantorel::edit
