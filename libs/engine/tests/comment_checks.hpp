// What the comment and link tests against outside tools share: opening a file in an
// engine with a fixed clock, naming listed comments, MuPDF's view of a file's comments
// and links (mutool run), and the word boxes pdftotext -bbox reports.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::engine::testing {

inline const std::string kTexDocs = "/usr/share/doc/texlive-doc";

inline DocId open_with_clock(Engine& engine, const base::SharedBytes& bytes, const std::string& name,
                             std::optional<std::string> password = std::nullopt) {
    engine.clock_override = [] { return std::int64_t{1704450000}; };
    auto id = engine.open(OpenRequest::file_bytes(name, std::move(password), bytes, std::nullopt));
    EXPECT_TRUE(id) << name << ": " << (id ? "" : id.error().message());
    return id ? *id : DocId{};
}

inline AnnotRef ref_of(const CommentEntry& e) { return AnnotRef{e.id, e.index, e.subtype}; }
inline AnnotRef ref_of(const LinkRecord& l) { return AnnotRef{l.id, l.index, "Link"}; }

// Splits a line at a separator.
inline std::vector<std::string> fields_of(const std::string& line, char separator = '|') {
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, separator)) out.push_back(field);
    if (!line.empty() && line.back() == separator) out.emplace_back();
    return out;
}

inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        if (!line.starts_with("warning:")) out.push_back(line);
    return out;
}

// One mutool run script written to the folder and run over a file; the lines it
// prints (MuPDF's warnings left out).
inline std::vector<std::string> mutool_script(const TempDir& dir, const std::string& script,
                                              const std::filesystem::path& pdf) {
    const auto path = dir.file("script.js");
    std::ofstream(path) << script;
    const CommandResult r = run_command("mutool run '" + path.string() + "' '" + pdf.string() + "'");
    EXPECT_EQ(r.status, 0) << r.output;
    return lines_of(r.output);
}

// Every comment MuPDF reads, one line each: page from 0|type|contents|author (both
// trimmed, as the comment list has them)|
// number of the object IRT names|State.
inline const std::string kMutoolComments = R"(var doc = new Document(scriptArgs[0]);
function number(o) { return o && o.isIndirect() ? o.asIndirect() : ""; }
function text(o) { return !o ? "" : o.isString() ? o.asString() : o.isName() ? o.asName() : String(o); }
for (var p = 0; p < doc.countPages(); ++p) {
  var annots = doc.loadPage(p).getAnnotations();
  for (var i = 0; i < annots.length; ++i) {
    var a = annots[i], o = a.getObject();
    print([p, a.getType(), a.getContents().trim().replace(/\n/g, "\\n"), a.getAuthor().trim(), number(o.get("IRT")),
           text(o.get("State"))].join("|"));
  }
}
)";

// Every link MuPDF reads, one line each: page from 0|x0 y0 x1 y1 in PDF space|URI as
// MuPDF writes it ("#page=N..." for pages from 1)|the page from 0 it resolves to, or -1.
inline const std::string kMutoolLinks = R"(var doc = new Document(scriptArgs[0]);
for (var p = 0; p < doc.countPages(); ++p) {
  var page = doc.loadPage(p), box = page.bound(), h = box[3] - box[1];
  var links = page.getLinks();
  for (var i = 0; i < links.length; ++i) {
    var l = links[i], b = l.bounds, target = -1;
    if (l.uri.charAt(0) == "#") target = doc.resolveLink(l.uri).page;
    print([p, [b[0], h - b[3], b[2], h - b[1]].map(function (v) { return v.toFixed(2); }).join(" "), l.uri,
           target].join("|"));
  }
}
)";

// The words pdftotext -bbox finds on page `page` (from 0), their boxes in PDF space.
struct Word {
    std::string text;
    Rect box;
};
inline std::vector<Word> words_of(const std::filesystem::path& pdf, std::uint64_t page, double page_height) {
    const std::string n = std::to_string(page + 1);
    const CommandResult r = run_command("pdftotext -bbox -f " + n + " -l " + n + " '" + pdf.string() + "' - 2>/dev/null");
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<Word> words;
    const auto number = [&](const std::string& line, const std::string& key) {
        const std::size_t at = line.find(key + "=\"");
        return at == std::string::npos ? 0.0 : std::stod(line.substr(at + key.size() + 2));
    };
    for (const std::string& line : lines_of(r.output)) {
        const std::size_t open = line.find("<word ");
        if (open == std::string::npos) continue;
        const std::size_t start = line.find('>', open) + 1;
        const std::size_t end = line.find("</word>", start);
        words.push_back({line.substr(start, end - start),
                         Rect{number(line, "xMin"), page_height - number(line, "yMax"), number(line, "xMax"),
                              page_height - number(line, "yMin")}});
    }
    return words;
}

}  // namespace zantorel::engine::testing
