// ztredact: rewrites pages without the text, paths and image pixels under a set of
// areas and saves the result as a full rewrite, or counts the glyphs and inline
// images a page still shows under the areas; lists, adds, applies and clears
// redaction marks; scans, removes and sanitises hidden information; finds the
// built-in search patterns in text. Pages count from 1; PAGE is a number, a range FIRST-LAST, or
// "all"; each AREA is x0,y0,x1,y1 in page space.
#include <algorithm>
#include <cstdio>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "zantorel/base/json.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/redact/apply.hpp"
#include "zantorel/redact/interp.hpp"
#include "zantorel/redact/rewrite.hpp"
#include "zantorel/redact/tags.hpp"
#include "args.hpp"
#include "common.hpp"

namespace {

using ztredact::fail;
using ztredact::kFailed;
using ztredact::kUsage;
using ztredact::open_pdf;

namespace cos = zantorel::cos;
namespace base = zantorel::base;
namespace geom = zantorel::geom;
namespace redact = zantorel::redact;
namespace tools = zantorel::tools;

int usage() {
    std::fputs(
        "usage: ztredact rewrite IN PAGE x0,y0,x1,y1 [x0,y0,x1,y1 ...] OUT [--json]\n"
        "       ztredact count IN PAGE x0,y0,x1,y1 [x0,y0,x1,y1 ...] [--json]\n"
        "       ztredact marks IN [--json]\n"
        "       ztredact mark IN PAGE x0,y0,x1,y1 [--fill r,g,b|none] [--text T] [--font helvetica|times|courier]\n"
        "                [--size S] [--align 0|1|2] [--repeat] OUT\n"
        "       ztredact apply IN OUT [--pages 1,3,...] [--json]\n"
        "       ztredact clear IN OUT\n"
        "       ztredact scan IN [--json]\n"
        "       ztredact remove-hidden IN CATEGORY... OUT [--json]\n"
        "       ztredact sanitize IN OUT [--json]\n"
        "       ztredact find phone|email|card|ssn|date [FILE]\n"
        "PAGE: a number from 1, FIRST-LAST, or all\n"
        "rewrite takes off the pages, as apply does, the annotations and the form fields over the areas\n",
        stderr);
    return kUsage;
}

// The pages the PAGE argument names, 0-based; none (every page) for "all". Nothing when
// the word is none of a number from 1, FIRST-LAST and "all".
std::optional<std::optional<tools::PageSpan>> page_word(std::string_view text) {
    if (text == "all") return std::optional<tools::PageSpan>();
    const std::optional<tools::PageSpan> span = tools::parse_page_span(text);
    if (!span) return std::nullopt;
    return span;
}

// 0-based page indices of a page word in a document of `count` pages; none when the
// word names a page past them.
std::optional<std::vector<std::uint64_t>> page_indices(const std::optional<tools::PageSpan>& span,
                                                       std::uint64_t count) {
    if (count == 0) return std::nullopt;
    const tools::PageSpan pages = span.value_or(tools::PageSpan{0, count - 1});
    if (pages.last >= count) return std::nullopt;
    std::vector<std::uint64_t> out;
    for (std::uint64_t p = pages.first; p <= pages.last; ++p) out.push_back(p);
    return out;
}

std::optional<geom::Rect> area(const std::string& text) {
    const auto v = tools::parse_numbers(text, 4);
    if (!v) return std::nullopt;
    return geom::Rect::from_corners((*v)[0], (*v)[1], (*v)[2], (*v)[3]);
}

struct Request {
    cos::Document document;
    std::vector<std::uint64_t> pages;
    std::vector<geom::Rect> areas;
};

// IN PAGE AREA... from args[1] on; the areas end at the first argument that is not one.
// The exit status when the request can't be read (its message given).
std::expected<Request, int> read_request(const std::vector<std::string>& args, std::size_t& next) {
    if (args.size() < 4) return std::unexpected(usage());
    std::vector<geom::Rect> areas;
    next = 3;
    for (; next < args.size(); ++next) {
        const auto a = area(args[next]);
        if (!a) break;
        areas.push_back(*a);
    }
    if (areas.empty()) return std::unexpected(usage());
    const auto word = page_word(args[2]);
    if (!word) {
        std::fprintf(stderr, "ztredact: no such page: %s\n", args[2].c_str());
        return std::unexpected(usage());
    }
    auto doc = open_pdf(args[1]);
    if (!doc) return std::unexpected(kFailed);
    const auto pages = page_indices(*word, zantorel::content::list_pages(*doc).size());
    if (!pages) return std::unexpected(fail("no such page: " + args[2]));
    return Request{std::move(*doc), *pages, std::move(areas)};
}

base::Json rewrite_json(const redact::RedactionSummary& s, std::uint64_t pages_changed) {
    base::Json out = ztredact::summary_json(s);
    out["pages_changed"] = pages_changed;
    return out;
}

// Takes the annotations over the areas off a rewritten page, and collects the
// fields whose widgets lie there; the ids of the annotations taken off join `removed`.
std::optional<std::string> clear_page_annotations(cos::Document& document, std::uint64_t page,
                                                  std::span<const geom::Rect> areas, const redact::WidgetMap& widgets,
                                                  std::vector<std::string>& fields, redact::RedactionSummary& summary,
                                                  std::vector<cos::ObjectId>& removed) {
    const auto ref = zantorel::content::page_at(document, page);
    if (!ref) return "no such page: " + std::to_string(page + 1);
    if (auto cleaned = redact::clean_page_annotations(document, ref->id, areas, {}, widgets, fields, summary, &removed);
        !cleaned)
        return cleaned.error().message();
    return std::nullopt;
}

// Deletes the collected fields whole, and drops the structure tree's references to
// every annotation taken off, the widgets of those fields included.
std::optional<std::string> remove_collected_fields(cos::Document& document, const redact::WidgetMap& widgets,
                                                   std::span<const std::string> fields,
                                                   redact::RedactionSummary& summary,
                                                   std::vector<cos::ObjectId> removed) {
    if (auto deleted = redact::delete_collected_fields(document, fields, summary); !deleted)
        return deleted.error().message();
    for (const auto& [widget, name] : widgets)
        if (std::find(fields.begin(), fields.end(), name) != fields.end()) removed.push_back(widget);
    if (auto dropped = redact::drop_annotation_references(document, removed); !dropped)
        return dropped.error().message();
    return std::nullopt;
}

int run_rewrite(const std::vector<std::string>& args) {
    std::size_t next = 0;
    auto request = read_request(args, next);
    if (!request) return request.error();
    if (next + 1 != args.size() && !(next + 2 == args.size() && args[next + 1] == "--json")) return usage();
    const std::string& out_path = args[next];
    const bool json = next + 2 == args.size();
    redact::RedactionSummary summary;
    std::vector<cos::ObjectId> released;
    std::uint64_t changed = 0;
    redact::StructureIndex structure;
    const redact::WidgetMap widgets = redact::build_widget_map(request->document);
    std::vector<std::string> fields;
    std::vector<cos::ObjectId> removed;
    for (const std::uint64_t page : request->pages) {
        auto rewritten = redact::rewrite_marked_page(request->document, page, request->areas, summary, &structure);
        if (!rewritten) return fail(rewritten.error().message());
        released.insert(released.end(), rewritten->released_objects.begin(), rewritten->released_objects.end());
        const std::size_t annotations_before = removed.size();
        if (auto failed = clear_page_annotations(request->document, page, request->areas, widgets, fields, summary,
                                                 removed))
            return fail(*failed);
        changed += rewritten->page_changed || removed.size() != annotations_before;
    }
    if (auto failed = remove_collected_fields(request->document, widgets, fields, summary, std::move(removed)))
        return fail(*failed);
    if (auto pruned = redact::prune_inherited_xobject_names(request->document, released); !pruned)
        return fail(pruned.error().message());
    if (const int saved = ztredact::save_full(request->document, out_path)) return saved;
    if (json) {
        std::puts(base::write_json(rewrite_json(summary, changed)).c_str());
        return 0;
    }
    std::printf("%llu page(s) changed: %llu glyph(s) removed, %llu image(s) removed, %llu image(s) redacted, "
                "%llu path(s) removed, %llu path(s) clipped, %llu form(s) rewritten, %llu form(s) removed, "
                "%llu structure element(s) changed, %llu annotation(s) removed, %llu field(s) removed\n",
                static_cast<unsigned long long>(changed), static_cast<unsigned long long>(summary.glyphs_removed),
                static_cast<unsigned long long>(summary.images_removed),
                static_cast<unsigned long long>(summary.images_redacted),
                static_cast<unsigned long long>(summary.paths_removed),
                static_cast<unsigned long long>(summary.paths_clipped),
                static_cast<unsigned long long>(summary.forms_rewritten),
                static_cast<unsigned long long>(summary.forms_removed),
                static_cast<unsigned long long>(summary.structure_elements_changed),
                static_cast<unsigned long long>(summary.annotations_removed),
                static_cast<unsigned long long>(summary.fields_removed));
    return 0;
}

int run_count(const std::vector<std::string>& args) {
    std::size_t next = 0;
    auto request = read_request(args, next);
    if (!request) return request.error();
    const bool json = next + 1 == args.size() && args[next] == "--json";
    if (next != args.size() && !json) return usage();
    std::uint64_t total = 0;
    base::Json pages = base::Json::array();
    for (const std::uint64_t page : request->pages) {
        auto hits = redact::count_page_hits(request->document, page, request->areas);
        if (!hits) return fail(hits.error().message());
        total += *hits;
        pages.push_back({{"page", page + 1}, {"hits", *hits}});
    }
    if (json) {
        std::puts(base::write_json(base::Json{{"hits", total}, {"pages", pages}}).c_str());
        return 0;
    }
    std::printf("%llu hit(s)\n", static_cast<unsigned long long>(total));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args[0] == "rewrite") return run_rewrite(args);
    if (args[0] == "count") return run_count(args);
    if (args[0] == "marks") return ztredact::run_marks(argc, argv);
    if (args[0] == "mark") return ztredact::run_mark(argc, argv);
    if (args[0] == "apply") return ztredact::run_apply(argc, argv);
    if (args[0] == "clear") return ztredact::run_clear(argc, argv);
    if (args[0] == "scan") return ztredact::run_scan(argc, argv);
    if (args[0] == "remove-hidden") return ztredact::run_remove_hidden(argc, argv);
    if (args[0] == "sanitize") return ztredact::run_sanitize(argc, argv);
    if (args[0] == "find") return ztredact::run_find(argc, argv);
    return usage();
}
