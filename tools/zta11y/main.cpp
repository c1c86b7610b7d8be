// zta11y: the accessibility library from the command line.
//
//   zta11y check FILE [--pages A-B] [--rules N,N,...] [--json]
//       the checker's 32 results with their findings
//   zta11y report FILE OUT.html [--pages A-B] [--lang CODE] [--date YYYY-MM-DD]
//       the report as an HTML page (English)
//   zta11y tags FILE [--json]        the tag list: depth, type (and its role), page, id, properties
//   zta11y figures FILE [--json]     the tagged figures with their pages and bounds
//   zta11y headings FILE [--json]    the headings for bookmarks
//   zta11y autotag IN OUT
//   zta11y decorative IN FIGURE OUT
//   zta11y alt IN FIGURE TEXT|--remove OUT
//   zta11y set IN TAG type|title|actual|alt|lang VALUE|--remove OUT
//   zta11y move IN TAG SIBLING before|after OUT
//
// Pages count from 1. FIGURE, TAG and SIBLING are object numbers (the generation is
// the document's). An edit writes OUT only when it succeeds, as an update of IN when
// that can be appended, else (or with --full) in full; --no-object-streams keeps a
// full save's objects out of object streams. Every command takes --password P for an
// encrypted file.
#include <expected>
#include <filesystem>
#include <set>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "args.hpp"
#include "zantorel/a11y/alt.hpp"
#include "zantorel/a11y/autotag.hpp"
#include "zantorel/a11y/checker.hpp"
#include "zantorel/a11y/headings.hpp"
#include "zantorel/a11y/report_html.hpp"
#include "zantorel/a11y/structure.hpp"
#include "zantorel/a11y/tags.hpp"
#include "zantorel/base/text.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"

namespace {

namespace a11y = zantorel::a11y;
namespace cos = zantorel::cos;
using nlohmann::json;

constexpr int kUsage = 2;
constexpr int kFailed = 3;

int usage() {
    std::fputs(
        "usage: zta11y check FILE [--pages A-B] [--rules N,N,...] [--json]\n"
        "       zta11y report FILE OUT.html [--pages A-B] [--lang CODE] [--date YYYY-MM-DD]\n"
        "       zta11y tags|figures|headings FILE [--json]\n"
        "       zta11y autotag IN OUT\n"
        "       zta11y decorative IN FIGURE OUT\n"
        "       zta11y alt IN FIGURE TEXT|--remove OUT\n"
        "       zta11y set IN TAG type|title|actual|alt|lang VALUE|--remove OUT\n"
        "       zta11y move IN TAG SIBLING before|after OUT\n"
        "  pages count from 1; FIGURE, TAG and SIBLING are object numbers;\n"
        "  edits take --full and --no-object-streams; every command takes --password P\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "zta11y: %s\n", message.c_str());
    return kFailed;
}

struct Arguments {
    std::vector<std::string> words;
    std::optional<std::string> pages, rules, lang, date, password;
    bool json = false;
    bool remove = false;
    bool full = false;
    bool object_streams = true;
};

std::optional<Arguments> split_arguments(int argc, char** argv) {
    Arguments a;
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--json") {
            a.json = true;
            continue;
        }
        if (word == "--remove") {
            a.remove = true;
            continue;
        }
        if (word == "--full") {
            a.full = true;
            continue;
        }
        if (word == "--no-object-streams") {
            a.object_streams = false;
            continue;
        }
        std::optional<std::string>* option = word == "--pages"   ? &a.pages
                                             : word == "--rules" ? &a.rules
                                             : word == "--lang"  ? &a.lang
                                             : word == "--date"  ? &a.date
                                             : word == "--password" ? &a.password
                                                                 : nullptr;
        if (!option) {
            a.words.emplace_back(word);
            continue;
        }
        if (i + 1 >= argc) return std::nullopt;
        *option = argv[++i];
    }
    return a;
}

// "A-B" or "A", counted from 1, as 0-based indices.
std::optional<std::vector<std::uint64_t>> parse_pages(std::string_view text) {
    const std::optional<zantorel::tools::PageSpan> span = zantorel::tools::parse_page_span(text);
    if (!span || span->last - span->first >= 10'000'000) return std::nullopt;
    std::vector<std::uint64_t> pages;
    for (std::uint64_t p = span->first; p <= span->last; ++p) pages.push_back(p);
    return pages;
}

std::optional<std::set<a11y::AccessibilityCheck>> parse_rules(std::string_view text) {
    std::set<a11y::AccessibilityCheck> rules;
    for (std::string_view piece : zantorel::base::split_at_any(text, ",")) {
        const auto n = zantorel::tools::parse_value<std::uint64_t>(piece);
        const auto rule = n ? a11y::rule_from_number(*n) : std::nullopt;
        if (!rule) return std::nullopt;
        rules.insert(*rule);
    }
    return rules;
}

std::expected<cos::Document, std::string> open_document(const std::string& path,
                                                        const std::optional<std::string>& password) {
    auto bytes = zantorel::base::read_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    auto doc = cos::Document::open(zantorel::base::SharedBytes(std::move(*bytes)), password);
    if (!doc) return std::unexpected(path + ": " + doc.error().message());
    return std::move(*doc);
}

int save(const cos::Document& doc, const std::string& out, const Arguments& a) {
    cos::SaveOptions options;
    options.object_streams = a.object_streams;
    auto bytes = a.full ? cos::write_full(doc, options) : doc.save(options);
    if (!bytes) return fail(bytes.error().message());
    if (auto written = zantorel::base::write_file_atomic(out, *bytes); !written) return fail(written.error());
    return 0;
}

json rect_json(const std::optional<zantorel::geom::Rect>& r) {
    if (!r) return nullptr;
    return json::array({r->x0, r->y0, r->x1, r->y1});
}

json optional_json(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

std::string id_text(const std::optional<cos::ObjectId>& id) { return id ? id->to_string() : std::string("-"); }

// --- reading ------------------------------------------------------------------

std::optional<a11y::CheckOptions> check_options(const Arguments& a) {
    a11y::CheckOptions options = a11y::CheckOptions::defaults();
    if (a.pages) {
        options.pages = parse_pages(*a.pages);
        if (!options.pages) return std::nullopt;
    }
    if (a.rules) {
        auto rules = parse_rules(*a.rules);
        if (!rules) return std::nullopt;
        options.rules = std::move(*rules);
    }
    return options;
}

int run_check(const Arguments& a) {
    if (a.words.size() != 1) return usage();
    const auto options = check_options(a);
    if (!options) return usage();
    auto doc = open_document(a.words[0], a.password);
    if (!doc) return fail(doc.error());
    const a11y::AccessibilityReport report = a11y::check_accessibility(*doc, *options);
    if (a.json) {
        json results = json::array();
        for (const a11y::CheckResult& r : report.results) {
            json findings = json::array();
            for (const a11y::Finding& f : r.findings)
                findings.push_back({{"message", f.message},
                                    {"template", f.template_text},
                                    {"page", f.page ? json(*f.page + 1) : json(nullptr)},
                                    {"bounds", rect_json(f.bounds)},
                                    {"object", f.object ? json(f.object->to_string()) : json(nullptr)}});
            results.push_back({{"rule", a11y::rule_number(r.rule)},
                               {"name", a11y::rule_name(r.rule)},
                               {"category", a11y::category_name(a11y::rule_category(r.rule))},
                               {"status", a11y::status_name(r.status)},
                               {"findings", std::move(findings)}});
        }
        std::cout << json{{"results", std::move(results)}}.dump(1) << "\n";
        return 0;
    }
    for (const a11y::CheckResult& r : report.results) {
        std::cout << int(a11y::rule_number(r.rule)) << " " << a11y::rule_name(r.rule) << ": "
                  << a11y::status_name(r.status) << "\n";
        for (const a11y::Finding& f : r.findings) std::cout << "  " << f.message << "\n";
    }
    return 0;
}

int run_report(const Arguments& a) {
    if (a.words.size() != 2) return usage();
    const auto options = check_options(a);
    if (!options) return usage();
    auto doc = open_document(a.words[0], a.password);
    if (!doc) return fail(doc.error());
    const std::string name = std::filesystem::path(a.words[0]).filename().string();
    const std::string page = a11y::accessibility_report_html(
        a11y::check_accessibility(*doc, *options), name, a.date.value_or("1970-01-01"), a.lang.value_or("en"),
        [](std::string_view english) { return std::string(english); });
    if (auto written = zantorel::base::write_file_atomic(a.words[1], zantorel::base::as_bytes(page)); !written)
        return fail(written.error());
    return 0;
}

int run_tags(const Arguments& a) {
    if (a.words.size() != 1) return usage();
    auto doc = open_document(a.words[0], a.password);
    if (!doc) return fail(doc.error());
    const std::vector<a11y::TagRow> rows = a11y::list_tags(*doc);
    if (a.json) {
        const std::optional<cos::Dictionary> root = a11y::struct_tree_root_dict(*doc);
        const cos::Dictionary role_map = root ? a11y::role_map_of(*doc, *root) : cos::Dictionary();
        json out = json::array();
        for (const a11y::TagRow& r : rows)
            out.push_back({{"id", r.id.to_string()},
                           {"type", r.type},
                           {"role", a11y::resolve_role(*doc, role_map, r.type)},
                           {"depth", r.depth},
                           {"page", r.page_index ? json(*r.page_index + 1) : json(nullptr)},
                           {"parent", r.parent ? json(r.parent->to_string()) : json(nullptr)},
                           {"title", optional_json(r.title)},
                           {"actual_text", optional_json(r.actual_text)},
                           {"alt", optional_json(r.alt)},
                           {"lang", optional_json(r.lang)}});
        std::cout << out.dump(1) << "\n";
        return 0;
    }
    for (const a11y::TagRow& r : rows) {
        std::cout << std::string(2 * r.depth, ' ') << r.type << " (" << r.id.to_string() << ", page "
                  << (r.page_index ? std::to_string(*r.page_index + 1) : std::string("-")) << ")";
        if (r.title) std::cout << " title=" << json(*r.title).dump();
        if (r.alt) std::cout << " alt=" << json(*r.alt).dump();
        if (r.actual_text) std::cout << " actual=" << json(*r.actual_text).dump();
        if (r.lang) std::cout << " lang=" << json(*r.lang).dump();
        std::cout << "\n";
    }
    return 0;
}

int run_figures(const Arguments& a) {
    if (a.words.size() != 1) return usage();
    auto doc = open_document(a.words[0], a.password);
    if (!doc) return fail(doc.error());
    json out = json::array();
    for (const a11y::FigureInfo& f : a11y::list_figures(*doc)) {
        if (!a.json) {
            std::cout << f.id.to_string() << " page "
                      << (f.page_index ? std::to_string(*f.page_index + 1) : std::string("-")) << " bounds "
                      << rect_json(f.bounds).dump() << " alt " << optional_json(f.alt).dump() << "\n";
            continue;
        }
        out.push_back({{"id", f.id.to_string()},
                       {"page", f.page_index ? json(*f.page_index + 1) : json(nullptr)},
                       {"bounds", rect_json(f.bounds)},
                       {"alt", optional_json(f.alt)}});
    }
    if (a.json) std::cout << out.dump(1) << "\n";
    return 0;
}

int run_headings(const Arguments& a) {
    if (a.words.size() != 1) return usage();
    auto doc = open_document(a.words[0], a.password);
    if (!doc) return fail(doc.error());
    json out = json::array();
    for (const a11y::HeadingEntry& h : a11y::collect_headings(*doc)) {
        if (!a.json) {
            std::cout << "H" << int(h.level) << " page " << h.page_index + 1 << " " << id_text(h.id) << " " << h.title
                      << "\n";
            continue;
        }
        out.push_back({{"level", h.level},
                       {"page", h.page_index + 1},
                       {"id", h.id ? json(h.id->to_string()) : json(nullptr)},
                       {"title", h.title}});
    }
    if (a.json) std::cout << out.dump(1) << "\n";
    return 0;
}

// --- edits ------------------------------------------------------------------

// An object number of the command line (FIGURE, TAG, SIBLING); none for anything else.
std::optional<std::uint32_t> object_number(std::string_view text) {
    return zantorel::tools::parse_bounded<std::uint32_t>(text, 1, UINT32_MAX);
}

cos::ObjectId object_of(const cos::Document& doc, std::uint32_t number) {
    return cos::ObjectId{number, doc.generation(number)};
}

std::optional<a11y::TagProperty> parse_property(std::string_view text) {
    if (text == "type") return a11y::TagProperty::Type;
    if (text == "title") return a11y::TagProperty::Title;
    if (text == "actual") return a11y::TagProperty::ActualText;
    if (text == "alt") return a11y::TagProperty::Alt;
    if (text == "lang") return a11y::TagProperty::Lang;
    return std::nullopt;
}

// Runs the edit on a copy of the document; OUT is written only when it succeeds.
template <class Edit>
int edit_and_save(const Arguments& a, const std::string& in, const std::string& out, Edit&& edit) {
    auto doc = open_document(in, a.password);
    if (!doc) return fail(doc.error());
    cos::Document working = *doc;
    if (auto refusal = edit(working)) return fail(*refusal);
    return save(working, out, a);
}

template <class T, class E>
std::optional<std::string> refusal_of(const std::expected<T, E>& result) {
    if (result) return std::nullopt;
    return result.error().message();
}

int run_edit(std::string_view command, const Arguments& a) {
    const auto& w = a.words;
    if (command == "autotag") {
        if (w.size() != 2) return usage();
        return edit_and_save(a, w[0], w[1], [](cos::Document& doc) -> std::optional<std::string> {
            auto outcome = a11y::autotag_document(doc);
            if (!outcome) return outcome.error().message();
            std::cout << "tagged " << outcome->pages << " pages with " << outcome->paragraphs << " paragraphs\n";
            return std::nullopt;
        });
    }
    if (command == "decorative") {
        const auto figure = w.size() == 3 ? object_number(w[1]) : std::nullopt;
        if (!figure) return usage();
        return edit_and_save(a, w[0], w[2], [&](cos::Document& doc) -> std::optional<std::string> {
            return refusal_of(a11y::mark_figure_decorative(doc, object_of(doc, *figure)));
        });
    }
    if (command == "alt") {
        const auto figure = w.size() == (a.remove ? 3u : 4u) ? object_number(w[1]) : std::nullopt;
        if (!figure) return usage();
        return edit_and_save(a, w[0], w.back(), [&](cos::Document& doc) -> std::optional<std::string> {
            return refusal_of(
                a11y::set_alt_text(doc, object_of(doc, *figure), a.remove ? std::nullopt : std::optional(w[2])));
        });
    }
    if (command == "set") {
        if (w.size() != (a.remove ? 4u : 5u)) return usage();
        const auto tag = object_number(w[1]);
        const auto property = parse_property(w[2]);
        if (!tag || !property) return usage();
        return edit_and_save(a, w[0], w.back(), [&](cos::Document& doc) -> std::optional<std::string> {
            return refusal_of(a11y::set_tag_property(doc, object_of(doc, *tag), *property,
                                                     a.remove ? std::nullopt : std::optional(w[3])));
        });
    }
    if (command == "move") {
        if (w.size() != 5 || (w[3] != "before" && w[3] != "after")) return usage();
        const auto tag = object_number(w[1]);
        const auto sibling = object_number(w[2]);
        if (!tag || !sibling) return usage();
        return edit_and_save(a, w[0], w[4], [&](cos::Document& doc) -> std::optional<std::string> {
            return refusal_of(a11y::move_tag(doc, object_of(doc, *tag), object_of(doc, *sibling), w[3] == "after"));
        });
    }
    return usage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string_view command = argv[1];
    const auto arguments = split_arguments(argc, argv);
    if (!arguments) return usage();
    if (command == "check") return run_check(*arguments);
    if (command == "report") return run_report(*arguments);
    if (command == "tags") return run_tags(*arguments);
    if (command == "figures") return run_figures(*arguments);
    if (command == "headings") return run_headings(*arguments);
    return run_edit(command, *arguments);
}
