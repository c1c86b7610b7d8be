// ztredact's commands over redaction marks: listing them, adding one through the
// annotation library, applying them and clearing them. A file is written only when
// the command succeeds.
#include <array>
#include <cstdio>
#include <string_view>

#include "args.hpp"
#include "common.hpp"
#include "zantorel/annot/create.hpp"
#include "zantorel/base/json.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/redact/apply.hpp"
#include "zantorel/redact/marks.hpp"
#include "zantorel/redact/objects.hpp"

namespace ztredact {

namespace {

namespace annot = zantorel::annot;
namespace geom = zantorel::geom;
namespace redact = zantorel::redact;
namespace tools = zantorel::tools;

int usage_of(const char* line) {
    std::fprintf(stderr, "usage: ztredact %s\n", line);
    return kUsage;
}

base::Json numbers(std::span<const double> values) {
    base::Json out = base::Json::array();
    for (double v : values) out.push_back(v);
    return out;
}

base::Json mark_json(const redact::RedactionMark& mark) {
    base::Json areas = base::Json::array();
    for (const geom::Rect& a : mark.areas) areas.push_back(numbers(std::array{a.x0, a.y0, a.x1, a.y1}));
    base::Json out = base::Json::object();
    out["page"] = mark.page_index + 1;
    out["annotation"] = mark.annotation.number;
    out["areas"] = areas;
    out["fill"] = mark.fill ? numbers(*mark.fill) : base::Json();
    out["overlay_text"] = mark.overlay_text;
    out["font"] = std::string(annot::label(mark.font));
    out["font_size"] = mark.font_size;
    out["text_color"] = numbers(mark.text_color);
    out["align"] = mark.align;
    out["repeat"] = mark.repeat;
    return out;
}

std::optional<annot::CommentFont> font_named(std::string_view name) {
    if (name == "helvetica") return annot::CommentFont::Helvetica;
    if (name == "times") return annot::CommentFont::TimesRoman;
    if (name == "courier") return annot::CommentFont::Courier;
    return std::nullopt;
}

// 1-based page numbers separated by commas as 0-based indices.
std::optional<std::vector<std::uint64_t>> page_list(std::string_view text) {
    std::vector<std::uint64_t> out;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto index = tools::parse_position(text.substr(0, comma));
        if (!index) return std::nullopt;
        out.push_back(*index);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// The request of `mark`: the options read into a new Redact comment.
std::optional<annot::NewComment> mark_request(const tools::Args& args, std::uint64_t page, const geom::Rect& area) {
    annot::CommentKind::Redact redact;
    redact.quads.push_back({area.x0, area.y1, area.x1, area.y1, area.x0, area.y0, area.x1, area.y0});
    annot::NewComment request;
    request.page = page;
    request.style.fill = annot::Rgb{0, 0, 0};
    if (const auto fill = args.option("fill")) {
        if (*fill == "none") {
            request.style.fill.reset();
        } else {
            const auto rgb = tools::parse_numbers(*fill, 3);
            if (!rgb) return std::nullopt;
            request.style.fill = annot::Rgb{(*rgb)[0], (*rgb)[1], (*rgb)[2]};
        }
    }
    if (const auto text = args.option("text")) redact.overlay_text = *text;
    if (const auto font = args.option("font")) {
        const auto named = font_named(*font);
        if (!named) return std::nullopt;
        redact.overlay.font = *named;
    }
    if (const auto size = args.option("size")) {
        const auto value = tools::parse_value<double>(*size);
        if (!value) return std::nullopt;
        redact.overlay.size = *value;
    }
    if (const auto align = args.option("align")) {
        const auto value = tools::parse_value<unsigned>(*align);
        if (!value || *value > 2) return std::nullopt;
        redact.overlay.align = static_cast<std::uint8_t>(*value);
    }
    redact.overlay.repeat = args.flag("repeat");
    request.kind = std::move(redact);
    return request;
}

}  // namespace

int run_marks(int argc, char** argv) {
    constexpr std::string_view kFlags[] = {"json"};
    const auto args = tools::parse_args(argc, argv, 2, {}, kFlags);
    if (!args || args->positional.size() != 1) return usage_of("marks IN [--json]");
    auto doc = open_pdf(args->positional[0]);
    if (!doc) return kFailed;
    const auto marks = redact::collect_redaction_marks(*doc);
    if (args->flag("json")) {
        base::Json out = base::Json::array();
        for (const auto& mark : marks) out.push_back(mark_json(mark));
        std::puts(base::write_json(out).c_str());
        return 0;
    }
    for (const auto& mark : marks) {
        std::printf("page %llu, annotation %u: %zu area(s)%s%s%s\n", static_cast<unsigned long long>(mark.page_index + 1),
                    mark.annotation.number, mark.areas.size(), mark.fill ? ", filled" : "",
                    mark.overlay_text.empty() ? "" : ", text: ", mark.overlay_text.c_str());
    }
    std::printf("%zu mark(s)\n", marks.size());
    return 0;
}

int run_mark(int argc, char** argv) {
    constexpr const char* kUsageLine =
        "mark IN PAGE x0,y0,x1,y1 [--fill r,g,b|none] [--text T] [--font helvetica|times|courier] [--size S] "
        "[--align 0|1|2] [--repeat] OUT";
    constexpr std::string_view kOptions[] = {"fill", "text", "font", "size", "align"};
    constexpr std::string_view kFlags[] = {"repeat"};
    const auto args = tools::parse_args(argc, argv, 2, kOptions, kFlags);
    if (!args || args->positional.size() != 4) return usage_of(kUsageLine);
    const auto page = tools::parse_position(args->positional[1]);
    const auto corners = tools::parse_numbers(args->positional[2], 4);
    if (!page || !corners) return usage_of(kUsageLine);
    const geom::Rect area = geom::Rect::from_corners((*corners)[0], (*corners)[1], (*corners)[2], (*corners)[3]);
    const auto request = mark_request(*args, *page, area);
    if (!request) return usage_of(kUsageLine);
    auto doc = open_pdf(args->positional[0]);
    if (!doc) return kFailed;
    if (*page >= zantorel::content::list_pages(*doc).size()) return fail("no such page: " + args->positional[1]);
    const auto position = annot::create_annotation(*doc, *request, annot::CommentMeta{});
    if (!position) return fail(position.error().message());
    return save_full(*doc, args->positional[3]);
}

int run_apply(int argc, char** argv) {
    constexpr std::string_view kOptions[] = {"pages"};
    constexpr std::string_view kFlags[] = {"json"};
    const auto args = tools::parse_args(argc, argv, 2, kOptions, kFlags);
    if (!args || args->positional.size() != 2) return usage_of("apply IN OUT [--pages 1,3,...] [--json]");
    std::optional<std::vector<std::uint64_t>> pages;
    if (const auto list = args->option("pages")) {
        pages = page_list(*list);
        if (!pages) return usage_of("apply IN OUT [--pages 1,3,...] [--json]");
    }
    auto doc = open_pdf(args->positional[0]);
    if (!doc) return kFailed;
    const auto summary =
        redact::apply_redactions(*doc, pages ? std::optional<std::span<const std::uint64_t>>(*pages) : std::nullopt);
    if (!summary) return fail(summary.error().message());
    if (const int saved = save_full(*doc, args->positional[1], summary->removed_strings)) return saved;
    if (args->flag("json")) {
        std::puts(base::write_json(summary_json(*summary)).c_str());
        return 0;
    }
    std::printf("%llu mark(s) applied on %llu page(s): %llu glyph(s), %llu image(s), %llu path(s), "
                "%llu annotation(s) and %llu field(s) removed\n",
                static_cast<unsigned long long>(summary->marks_applied), static_cast<unsigned long long>(summary->pages),
                static_cast<unsigned long long>(summary->glyphs_removed),
                static_cast<unsigned long long>(summary->images_removed + summary->images_redacted),
                static_cast<unsigned long long>(summary->paths_removed),
                static_cast<unsigned long long>(summary->annotations_removed),
                static_cast<unsigned long long>(summary->fields_removed));
    return 0;
}

int run_clear(int argc, char** argv) {
    const auto args = tools::parse_args(argc, argv, 2, {});
    if (!args || args->positional.size() != 2) return usage_of("clear IN OUT");
    auto doc = open_pdf(args->positional[0]);
    if (!doc) return kFailed;
    const auto removed = redact::remove_redaction_marks(*doc, std::nullopt);
    if (!removed) return fail(removed.error().message());
    if (const int saved = save_full(*doc, args->positional[1])) return saved;
    std::printf("%llu mark(s) removed\n", static_cast<unsigned long long>(*removed));
    return 0;
}

}  // namespace ztredact
