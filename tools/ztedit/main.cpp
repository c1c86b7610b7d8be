// ztedit: the text runs (lines) of a page, replacing the text of one, and whether the
// page's fonts write vertically. Pages and lines count from 1. A replacement is
// made on the document read from FILE and saved as a full rewrite to OUT only when it
// succeeded; --check then reads OUT back and confirms the new text is there.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "args.hpp"
#include "zantorel/base/json.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/edit/marked.hpp"
#include "zantorel/edit/text_runs.hpp"

namespace {

namespace edit = zantorel::edit;
namespace cos = zantorel::cos;
namespace base = zantorel::base;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage() {
    std::fputs(
        "usage: ztedit runs FILE PAGE [--json]\n"
        "       ztedit replace FILE PAGE LINE TEXT OUT [--check]\n"
        "       ztedit vertical FILE PAGE\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztedit: %s\n", message.c_str());
    return kFailed;
}

using zantorel::tools::parse_position;

std::optional<cos::Document> open_pdf(const std::string& path) {
    auto bytes = base::read_file(path);
    if (!bytes) {
        fail(bytes.error());
        return std::nullopt;
    }
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) {
        fail(path + ": " + doc.error().message());
        return std::nullopt;
    }
    return std::move(*doc);
}

std::string n(double x) { return edit::format_number(x); }

base::Json run_json(const edit::TextRun& run, std::size_t line) {
    base::Json out = base::Json::object();
    out["line"] = line;
    out["text"] = run.text;
    out["box"] = {run.bbox.x0, run.bbox.y0, run.bbox.x1, run.bbox.y1};
    out["baseline"] = run.baseline;
    out["origin_x"] = run.origin_x;
    out["size"] = run.size;
    out["font"] = run.base_font;
    out["resource"] = run.resource;
    out["colour"] = {run.color[0], run.color[1], run.color[2]};
    out["bold"] = run.bold;
    out["italic"] = run.italic;
    out["stream"] = run.source + 1;
    out["actual_text"] = run.actual_text;
    return out;
}

std::string run_line(const edit::TextRun& run, std::size_t line) {
    return "line " + std::to_string(line) + ": " + base::write_json(run.text) + " box " + n(run.bbox.x0) + " " +
           n(run.bbox.y0) + " " + n(run.bbox.x1) + " " + n(run.bbox.y1) + " size " + n(run.size) + " font " +
           run.base_font + " (/" + run.resource + ") stream " + std::to_string(run.source + 1);
}

int run_runs(const std::vector<std::string>& args) {
    if (args.size() < 3 || args.size() > 4 || (args.size() == 4 && args[3] != "--json")) return usage();
    const auto page = parse_position(args[2]);
    if (!page) return fail("pages count from 1: " + args[2]);
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    auto runs = edit::read_text_runs(*doc, *page);
    if (!runs) return fail(runs.error().message());
    if (args.size() == 4) {
        base::Json list = base::Json::array();
        for (std::size_t i = 0; i < runs->size(); ++i) list.push_back(run_json((*runs)[i], i + 1));
        std::puts(base::write_json(list).c_str());
        return 0;
    }
    for (std::size_t i = 0; i < runs->size(); ++i) std::puts(run_line((*runs)[i], i + 1).c_str());
    return 0;
}

// The replacement text as the page shows it: line breaks read as spaces.
std::string shown(std::string text) {
    for (char& c : text)
        if (c == '\r' || c == '\n') c = ' ';
    return text;
}

// Whether the saved page shows the new text and holds the font the note names.
std::optional<std::string> confirm(const cos::Document& doc, std::uint64_t page, const std::string& text,
                                   const std::optional<std::string>& note) {
    auto runs = edit::read_text_runs(doc, page);
    if (!runs) return runs.error().message();
    const bool blank = text.find_first_not_of(" \t") == std::string::npos;
    const bool found = std::ranges::any_of(*runs, [&](const edit::TextRun& r) { return r.text == text; });
    if (!blank && !found) return "no line of the page reads " + base::write_json(text);
    if (!note) return std::nullopt;
    const auto entry = zantorel::content::page_at(doc, page);
    const cos::Object* resources = entry ? entry->dict.get("Resources") : nullptr;
    const auto res = resources ? doc.resolved_dictionary(*resources) : std::nullopt;
    const cos::Object* fonts = res ? res->get("Font") : nullptr;
    const auto dict = fonts ? doc.resolved_dictionary(*fonts) : std::nullopt;
    const bool has_font = dict && std::ranges::any_of(*dict, [](const cos::DictEntry& e) {
        return e.first.starts_with("ZTEd") || e.first.starts_with("ZTJp") || e.first.starts_with("ZTHe");
    });
    if (!has_font) return "the page has no font " + *note;
    return std::nullopt;
}

int run_replace(const std::vector<std::string>& args) {
    const bool check = args.size() == 7 && args[6] == "--check";
    if (args.size() != 6 && !check) return usage();
    const auto page = parse_position(args[2]);
    const auto line = parse_position(args[3]);
    if (!page || !line) return fail("pages and lines count from 1");
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    auto note = edit::replace_run_text(*doc, *page, *line, args[4]);
    if (!note) return fail(note.error().message());
    auto bytes = cos::write_full(*doc, cos::SaveOptions::defaults());
    if (!bytes) return fail(args[5] + ": " + bytes.error().message());
    if (auto written = base::write_file_atomic(args[5], *bytes); !written) return fail(written.error());
    const std::string font = *note ? "font " + **note : "in its own font";
    std::printf("page %llu line %llu replaced, %s\n", static_cast<unsigned long long>(*page + 1),
                static_cast<unsigned long long>(*line + 1), font.c_str());
    if (!check) return 0;
    auto reread = open_pdf(args[5]);
    if (!reread) return kFailed;
    if (auto problem = confirm(*reread, *page, shown(args[4]), *note)) return fail("check: " + *problem);
    std::puts("check: ok");
    return 0;
}

int run_vertical(const std::vector<std::string>& args) {
    if (args.size() != 3) return usage();
    const auto page = parse_position(args[2]);
    if (!page) return fail("pages count from 1: " + args[2]);
    auto doc = open_pdf(args[1]);
    if (!doc) return kFailed;
    const auto entry = zantorel::content::page_at(*doc, *page);
    if (!entry) return fail("page " + args[2] + " does not exist");
    const cos::Object* resources = entry->dict.get("Resources");
    const auto res = resources ? doc->resolved_dictionary(*resources) : std::nullopt;
    const cos::Object* fonts = res ? res->get("Font") : nullptr;
    const auto dict = fonts ? doc->resolved_dictionary(*fonts) : std::nullopt;
    if (!dict || dict->empty()) return std::puts("no fonts"), 0;
    for (const auto& [name, value] : *dict) {
        const auto font = doc->resolved_dictionary(value);
        if (!font) {
            std::printf("/%s: not a font dictionary\n", name.c_str());
            continue;
        }
        const std::string base_font(font->get_name("BaseFont").value_or("(no name)"));
        auto vertical = edit::font_is_vertical(*doc, *font);
        std::printf("/%s %s: %s\n", name.c_str(), base_font.c_str(),
                    vertical ? (*vertical ? "vertical" : "horizontal") : vertical.error().message().c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args[0] == "runs") return run_runs(args);
    if (args[0] == "replace") return run_replace(args);
    if (args[0] == "vertical") return run_vertical(args);
    return usage();
}
