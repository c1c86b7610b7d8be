// Helpers of the export tests: a private folder and outside tools.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/export/page.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::exports::testing {

// A shell command's exit status, with its standard output and error together.
using CommandResult = zantorel::testing::RunResult;
inline CommandResult run_command(const std::string& command) { return zantorel::testing::run_tool(command); }
using zantorel::testing::have_tool;

inline std::string quoted(const std::string& path) { return "'" + path + "'"; }

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "zt-export-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// LibreOffice run headless once in DIR with a profile of its own there, through
// scripts/soffice-run (a new profile's first start waited for, one LibreOffice at a time,
// its output and exit code in the result when it fails): ARGUMENTS are its command-line
// words as shell text, EXPECT the file (relative to DIR) it is to make.
inline CommandResult libreoffice(const TempDir& dir, const std::string& expect, const std::string& arguments) {
    return run_command("cd " + quoted(dir.path()) + " && " + quoted(std::string(ZT_SOURCE_DIR) + "/scripts/soffice-run") +
                       " " + quoted(dir.file("profile")) + " --expect " + quoted(dir.file(expect)) + " -- " + arguments);
}

inline bool write_bytes(const std::string& path, const base::ByteVec& bytes) {
    return base::write_file_atomic(path, bytes).has_value();
}

// A paragraph of one line: its box starts at (x, top), is 60 points wide and one
// font size high.
inline TextItem item(std::string text, double x, double top, double size = 12, Colour colour = {}, bool bold = false) {
    TextItem t;
    t.text = std::move(text);
    t.x0 = x;
    t.x1 = x + 60;
    t.y1 = top;
    t.y0 = top - size;
    t.size = size;
    t.color = colour;
    t.bold = bold;
    return t;
}

inline ExportPage page_of(std::vector<TextItem> texts, double width = 612, double height = 792) {
    ExportPage page;
    page.texts = std::move(texts);
    page.width = width;
    page.height = height;
    return page;
}

// A picture placed over the box, drawn at the box's size.
inline ImageItem picture(double x0, double y0, double x1, double y1) {
    ImageItem image;
    image.ext = "png";
    image.data = {0x89, 'P', 'N', 'G'};
    image.x0 = x0;
    image.y0 = y0;
    image.x1 = x1;
    image.y1 = y1;
    image.width = x1 - x0;
    image.height = y1 - y0;
    return image;
}

// A single-line item of `size` points whose box starts at (x, top) and is `width` wide.
inline TextItem line(std::string text, double x, double top, double width = 40, double size = 10) {
    TextItem item;
    item.text = std::move(text);
    item.x0 = x;
    item.x1 = x + width;
    item.y1 = top;
    item.y0 = top - size * 1.2;
    item.size = size;
    return item;
}

// A paragraph of `lines` lines of 10-point text from (x, top), `width` wide.
inline TextItem paragraph(std::string text, double x, double top, int lines, double width = 230) {
    TextItem item = line(std::move(text), x, top, width);
    item.y0 = top - 12.0 * lines;
    return item;
}

// Text a page sets in two columns: paragraphs down the left column and the right
// one, whose tops now and then meet, under a title across both and over a footnote.
inline std::vector<TextItem> two_columns() {
    std::vector<TextItem> texts = {line("Title across both columns", 200, 760, 220)};
    const int left[] = {3, 5, 2, 6, 4}, right[] = {4, 3, 6, 2, 5};
    double top = 730;
    for (int i = 0; i < 5; ++i) {
        texts.push_back(paragraph("left " + std::to_string(i) + " " + std::string(120, 'l'), 50, top, left[i]));
        top -= 12.0 * left[i] + 6;
    }
    top = 730;
    for (int i = 0; i < 5; ++i) {
        texts.push_back(paragraph("right " + std::to_string(i) + " " + std::string(120, 'r'), 300, top, right[i]));
        top -= 12.0 * right[i] + 6;
    }
    texts.push_back(line("Footnote across the page", 50, 60, 470, 8));
    return texts;
}

// Two columns of contents (LaTeX News's, issues 1-36): a line an entry, an issue's
// heading at the column's edge and its entries indented, each ending in its page
// number at the column's right edge; both columns on one grid of lines, so that nearly
// every line meets one of the other column, as a table's cells do.
inline std::vector<TextItem> contents_columns(const std::vector<int>& left, const std::vector<int>& right) {
    std::vector<TextItem> texts = {line("Contents", 44, 662, 43, 12)};
    const auto column = [&](const std::vector<int>& issues, double x, double top, char name) {
        for (std::size_t i = 0; i < issues.size(); ++i) {
            texts.push_back(line(std::string(1, name) + std::to_string(i) + " Issue, June 1994 5", x, top, 245));
            top -= 13.2;
            for (int e = 0; e < issues[i]; ++e, top -= 13.2)
                texts.push_back(line(std::string(1, name) + std::to_string(i) + "." + std::to_string(e) + " Entry . . . 5",
                                     x + 15, top, 230));
            top -= 13.2;  // the blank line before the next issue
        }
    };
    column(left, 44, 637, 'l');
    column(right, 309, 663, 'r');
    return texts;
}

inline std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

}  // namespace zantorel::exports::testing
