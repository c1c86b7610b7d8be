#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <iterator>
#include <thread>

#include "zantorel/annot/addressing.hpp"
#include "zantorel/annot/link_listing.hpp"
#include "zantorel/annot/links.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/annot/updates.hpp"
#include "zantorel/base/freed_memory.hpp"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::annot {

namespace {

AnnotError message(std::string text) { return AnnotError::message_text(std::move(text)); }

AnnotResult<Rect> validate_link_rect(const Rect& r) {
    if (!std::isfinite(r.x0) || !std::isfinite(r.y0) || !std::isfinite(r.x1) || !std::isfinite(r.y1))
        return std::unexpected(message("the link area must have finite coordinates"));
    const Rect n{std::min(r.x0, r.x1), std::min(r.y0, r.y1), std::max(r.x0, r.x1), std::max(r.y0, r.y1)};
    const double w = n.width(), h = n.height();
    if (!std::isfinite(w) || !std::isfinite(h) || w < 2 || h < 2)
        return std::unexpected(message("the link area is too small or too large"));
    return n;
}

std::string_view highlight_name(LinkHighlight h) {
    switch (h) {
        case LinkHighlight::None: return "N";
        case LinkHighlight::Invert: return "I";
        case LinkHighlight::Outline: return "O";
        case LinkHighlight::Inset: return "P";
    }
    return "I";
}

void apply_link_style(cos::Dictionary& dict, const LinkStyle& style) {
    cos::Dictionary bs;
    bs.set("W", cos::Object::real(style.border ? std::clamp(style.width, 0.5, 12.0) : 0.0));
    bs.set("S", cos::Object::name(style.dashed ? "D" : (style.underline ? "U" : "S")));
    if (style.dashed) bs.set("D", cos::Object::array({cos::Object::from_i64(3)}));
    dict.set("BS", cos::Object::from_dictionary(std::move(bs)));
    dict.remove("Border");
    dict.set("C", colour_array(style.colour));
    dict.set("H", cos::Object::name(highlight_name(style.highlight)));
}

AnnotResult<void> apply_link_target(const cos::Document& doc, cos::Dictionary& dict, const LinkTarget& target) {
    if (const auto* page = std::get_if<LinkTarget::Page>(&target.value)) {
        auto id = page_id(doc, page->page);
        if (!id) return std::unexpected(id.error());
        dict.remove("A");
        dict.set("Dest", cos::Object::array({cos::Object::reference(*id), cos::Object::name("Fit")}));
    } else if (const auto* web = std::get_if<LinkTarget::Web>(&target.value)) {
        const std::string_view address = base::trim_white_space(web->address);
        if (address.empty()) return std::unexpected(message("type the web address first"));
        dict.remove("Dest");
        cos::Dictionary action;
        action.set("S", cos::Object::name("URI"));
        action.set("URI", cos::Object::string(cos::PdfString::literal(address)));
        dict.set("A", cos::Object::from_dictionary(std::move(action)));
    }
    return {};
}

struct FoundLink {
    cos::ObjectId page;
    cos::ObjectId link;
};

AnnotResult<FoundLink> find_link(const cos::Document& doc, std::size_t page, std::size_t position) {
    auto id = page_id(doc, page);
    if (!id) return std::unexpected(id.error());
    const cos::Array annots = page_annots(doc, id->number);
    if (position >= annots.size()) return std::unexpected(AnnotError::no_comment(page, position));
    const auto ref = annots[position].as_reference();
    if (!ref) return std::unexpected(message("an inline link can't be edited"));
    const cos::ObjectRef object = doc.get_object(ref->number);
    const cos::Dictionary* dict = object->as_dictionary();
    if (!dict || dict->get_name("Subtype") != "Link") return std::unexpected(message("that annotation isn't a link"));
    return FoundLink{*id, *ref};
}

std::optional<std::size_t> page_destination(const cos::Document& doc, const std::vector<cos::ObjectId>& pages,
                                            const cos::Object& destination) {
    const cos::ObjectRef resolved = doc.resolve(destination);
    const cos::Array* array = resolved->as_array();
    if (!array || array->empty()) return std::nullopt;
    if (const auto ref = (*array)[0].as_reference()) {
        const auto it = std::ranges::find(pages, *ref);
        if (it == pages.end()) return std::nullopt;
        return static_cast<std::size_t>(it - pages.begin());
    }
    if ((*array)[0].kind() == cos::ObjectKind::Integer)
        if (const auto n = (*array)[0].as_integer(); n && *n >= 0) return static_cast<std::size_t>(*n);
    return std::nullopt;
}

LinkTarget target_of(const cos::Document& doc, const std::vector<cos::ObjectId>& pages, const cos::Dictionary& dict) {
    if (const cos::Object* dest = dict.get("Dest")) {
        if (const auto page = page_destination(doc, pages, *dest)) return LinkTarget::Page{*page};
        return LinkTarget::Other{"named destination"};
    }
    if (const cos::Object* a = dict.get("A")) {
        const cos::ObjectRef resolved = doc.resolve(*a);
        if (const cos::Dictionary* action = resolved->as_dictionary()) {
            const auto s = action->get_name("S");
            if (!s) return LinkTarget::Other{"no action"};
            if (*s == "URI") {
                std::string address;
                if (const cos::Object* uri = action->get("URI"))
                    if (const cos::ObjectRef text = doc.resolve(*uri); text->as_string())
                        address = base::utf8_lossy(text->as_string()->bytes);
                return LinkTarget::Web{std::move(address)};
            }
            if (*s == "GoTo") {
                if (const cos::Object* d = action->get("D"))
                    if (const auto page = page_destination(doc, pages, *d)) return LinkTarget::Page{*page};
                return LinkTarget::Other{"named destination"};
            }
            return LinkTarget::Other{base::utf8_lossy(*s)};
        }
    }
    return LinkTarget::Other{"no action"};
}

LinkStyle style_of(const cos::Document& doc, const cos::Dictionary& dict) {
    LinkStyle style;
    double width = 1;
    const cos::Dictionary* bs = nullptr;
    cos::ObjectRef bs_object;
    if (const cos::Object* value = dict.get("BS")) {
        bs_object = doc.resolve(*value);
        bs = bs_object->as_dictionary();
    }
    if (bs) {
        const cos::Object* w = bs->get("W");
        width = w && w->as_f64() ? *w->as_f64() : 1;
        style.dashed = bs->get_name("S") == "D";
        style.underline = bs->get_name("S") == "U";
    } else if (const std::vector<double> border = resolved_numbers(doc, dict.get("Border")); border.size() >= 3) {
        width = border[2];
    }
    style.border = width > 0;
    style.width = width > 0 ? width : 1;
    if (const std::vector<double> c = resolved_numbers(doc, dict.get("C")); c.size() == 3) style.colour = {c[0], c[1], c[2]};
    const auto h = dict.get_name("H");
    style.highlight = h == "N" ? LinkHighlight::None
                    : h == "O" ? LinkHighlight::Outline
                    : h == "P" ? LinkHighlight::Inset
                               : LinkHighlight::Invert;
    return style;
}

bool is_link_entry(const cos::Document& doc, const cos::Object& entry) {
    const cos::ObjectRef resolved = doc.resolve(entry);
    const cos::Dictionary* dict = resolved->as_dictionary();
    return dict && dict->get_name("Subtype") == "Link";
}

}  // namespace

std::string_view label(LinkHighlight highlight) {
    switch (highlight) {
        case LinkHighlight::None: return "None";
        case LinkHighlight::Invert: return "Invert";
        case LinkHighlight::Outline: return "Outline";
        case LinkHighlight::Inset: return "Inset";
    }
    return "Invert";
}

AnnotResult<std::size_t> create_link(cos::Document& doc, std::size_t page, const Rect& rect, const LinkTarget& target,
                                     const LinkStyle& style) {
    auto id = page_id(doc, page);
    if (!id) return std::unexpected(id.error());
    auto area = validate_link_rect(rect);
    if (!area) return std::unexpected(area.error());
    if (std::holds_alternative<LinkTarget::Other>(target.value))
        return std::unexpected(message("choose a page or a web address"));
    cos::Dictionary dict;
    dict.set("Type", cos::Object::name("Annot"));
    dict.set("Subtype", cos::Object::name("Link"));
    dict.set("Rect", rect_array(*area));
    dict.set("P", cos::Object::reference(*id));
    dict.set("F", cos::Object::from_i64(4));
    apply_link_style(dict, style);
    if (auto applied = apply_link_target(doc, dict, target); !applied) return std::unexpected(applied.error());
    const auto link = doc.add_dictionary(std::move(dict));
    if (!link) return std::unexpected(message("the document has no free object number left"));
    return append_to_annots(doc, *id, *link);
}

AnnotResult<void> edit_link(cos::Document& doc, std::size_t page, std::size_t position, const std::optional<Rect>& rect,
                            const std::optional<LinkTarget>& target, const std::optional<LinkStyle>& style) {
    auto found = find_link(doc, page, position);
    if (!found) return std::unexpected(found.error());
    cos::Dictionary dict = dictionary_of(doc, found->link.number);
    if (rect) {
        auto area = validate_link_rect(*rect);
        if (!area) return std::unexpected(area.error());
        dict.set("Rect", rect_array(*area));
    }
    if (style) apply_link_style(dict, *style);
    if (target)
        if (auto applied = apply_link_target(doc, dict, *target); !applied) return applied;
    doc.set_object(found->link.number, found->link.generation, cos::Object::from_dictionary(std::move(dict)));
    return {};
}

AnnotResult<void> remove_link(cos::Document& doc, std::size_t page, std::size_t position) {
    auto found = find_link(doc, page, position);
    if (!found) return std::unexpected(found.error());
    cos::Array annots = page_annots(doc, found->page.number);
    annots.erase(annots.begin() + static_cast<std::ptrdiff_t>(position));
    return write_page_annots(doc, found->page, std::move(annots));
}

AnnotResult<std::size_t> remove_links(cos::Document& doc, const std::optional<std::vector<std::size_t>>& pages) {
    auto ids = annot_page_ids(doc);
    if (!ids) return std::unexpected(ids.error());
    std::size_t removed = 0;
    for (std::size_t page = 0; page < ids->size(); ++page) {
        if (pages && std::ranges::find(*pages, page) == pages->end()) continue;
        const cos::Array annots = page_annots(doc, (*ids)[page].number);
        cos::Array kept;
        for (const cos::Object& entry : annots)
            if (!is_link_entry(doc, entry)) kept.push_back(entry);
        if (kept.size() == annots.size()) continue;
        removed += annots.size() - kept.size();
        if (auto written = write_page_annots(doc, (*ids)[page], std::move(kept)); !written)
            return std::unexpected(written.error());
    }
    return removed;
}

namespace {

// An annotation object loaded on the way, whether it is a widget, and a widget's object.
struct LoadedAnnotation {
    std::uint32_t number = 0;
    bool widget = false;
    cos::ObjectRef object;
};

// The links of pages [first, end), in page order, and the annotation objects loaded.
struct LinkRun {
    std::vector<LinkInfo> links;
    std::vector<LoadedAnnotation> loaded;
};

void list_run_links(const cos::Document& doc, const std::vector<cos::ObjectId>& pages, std::size_t first,
                    std::size_t end, LinkRun& run) {
    for (std::size_t page = first; page < end; ++page) {
        const cos::Array annots = page_annots(doc, pages[page].number);
        for (std::size_t index = 0; index < annots.size(); ++index) {
            const cos::ObjectRef resolved = doc.resolve(annots[index]);
            const cos::Dictionary* dict = resolved->as_dictionary();
            const std::optional<std::string_view> subtype = dict ? dict->get_name("Subtype") : std::nullopt;
            if (const auto id = annots[index].as_reference()) {
                if (subtype == "Widget") run.loaded.push_back({id->number, true, resolved});
                else run.loaded.push_back({id->number, false, {}});
            }
            if (subtype != "Link") continue;
            const std::vector<double> r = resolved_numbers(doc, dict->get("Rect"));
            if (r.size() != 4) continue;
            LinkInfo info;
            info.page = page;
            info.index = index;
            info.id = annots[index].as_reference();
            info.rect = {std::min(r[0], r[2]), std::min(r[1], r[3]), std::max(r[0], r[2]), std::max(r[1], r[3])};
            info.target = target_of(doc, pages, *dict);
            info.style = style_of(doc, *dict);
            run.links.push_back(std::move(info));
        }
    }
}

// Pages per run of a walk shared between threads, and the fewest pages worth sharing.
// A page of a form may hold dozens of widgets to load, so runs are short and a document
// of a few dozen pages is shared too.
constexpr std::size_t kPagesPerRun = 4;
constexpr std::size_t kPagesToShare = 16;
constexpr std::size_t kMostWalkers = 8;

// Every link of the pages in page order, and each annotation object loaded on the way.
// A long document is walked by several threads: runs of pages are handed out in order
// and joined in page order, so the answer is that of one walk from the first page; the
// failure of the earliest run that failed is thrown on, as one walk would throw it.
LinkRun walk_page_links(const cos::Document& doc, const std::vector<cos::ObjectId>& pages) {
    const std::size_t count = pages.size();
    const std::size_t walkers = std::min<std::size_t>(std::max(1U, std::thread::hardware_concurrency()), kMostWalkers);
    LinkRun all;
    if (count < kPagesToShare || walkers <= 1) {
        list_run_links(doc, pages, 0, count, all);
        return all;
    }
    const std::size_t runs = (count + kPagesPerRun - 1) / kPagesPerRun;
    std::vector<LinkRun> parts(runs);
    std::vector<std::exception_ptr> failures(runs);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    base::run_beside(walkers, [&](std::size_t) {
        for (std::size_t run = next.fetch_add(1); run < runs && !failed.load(); run = next.fetch_add(1)) {
            try {
                list_run_links(doc, pages, run * kPagesPerRun, std::min(count, (run + 1) * kPagesPerRun), parts[run]);
            } catch (...) {
                failures[run] = std::current_exception();
                failed.store(true);
            }
        }
        // The walkers are kept threads: what their parsing freed would stay resident.
        base::return_freed_memory();
    });
    for (std::size_t run = 0; run < runs; ++run) {
        if (failures[run]) std::rethrow_exception(failures[run]);
        std::ranges::move(parts[run].links, std::back_inserter(all.links));
        std::ranges::move(parts[run].loaded, std::back_inserter(all.loaded));
    }
    return all;
}

}  // namespace

std::vector<LinkInfo> list_links(const cos::Document& doc) {
    auto pages = annot_page_ids(doc);
    if (!pages) return {};
    return walk_page_links(doc, *pages).links;
}

std::vector<LinkInfo> list_links(const cos::Document& doc, std::vector<bool>& not_widgets,
                                 std::unordered_map<std::uint32_t, cos::ObjectRef>* widgets) {
    auto pages = annot_page_ids(doc);
    if (!pages) return {};
    LinkRun walked = walk_page_links(doc, *pages);
    for (LoadedAnnotation& a : walked.loaded) {
        if (a.widget) {
            if (widgets) widgets->try_emplace(a.number, std::move(a.object));
            continue;
        }
        if (a.number >= not_widgets.size()) not_widgets.resize(std::size_t{a.number} + 1);
        not_widgets[a.number] = true;
    }
    return std::move(walked.links);
}

AnnotResult<std::size_t> create_web_links(cos::Document& doc, const std::vector<FoundAddress>& addresses,
                                          const LinkStyle& style) {
    std::size_t made = 0;
    for (const FoundAddress& found : addresses)
        for (const Rect& box : found.boxes) {
            auto link = create_link(doc, found.page, box, LinkTarget::Web{found.address}, style);
            if (!link) return std::unexpected(link.error());
            ++made;
        }
    return made;
}

}  // namespace zantorel::annot
