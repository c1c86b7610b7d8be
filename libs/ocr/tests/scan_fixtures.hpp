// Scanned pages for the text recognition tests, made once a test process by
// data/make_scans.py (reportlab, pdftoppm and qpdf): known words drawn as text, the
// same page as a 300 dpi picture, the picture turned a quarter, a line of text above a
// picture of other words and a truncated copy. Shared by the tests of every library
// that recognises text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "zantorel/testing/run_tool.hpp"

namespace zantorel::ocr::testing {

struct ScanFixtures {
    std::filesystem::path folder;
    std::filesystem::path lines, page_png, scan, turned, mixed, bad;
    // The words of lines.pdf, line by line.
    std::vector<std::string> words{"Invoice", "2024-0117:", "paid", "Amount", "1,234.56", "total",
                                   "Letters", "g(j)q",      "here"};
};

inline std::string fixture_source_dir() { return std::string(ZT_SOURCE_DIR) + "/libs/ocr/tests/data"; }

// Made on first use; every later call gives the same files. A fixture that can't be
// made fails the test that asked for it.
inline const ScanFixtures& scan_fixtures() {
    // Never destroyed: the folder is removed at exit, after every test.
    static const ScanFixtures* made = [] {
        auto* made_now = new ScanFixtures;
        ScanFixtures& f = *made_now;
        f.folder = std::filesystem::temp_directory_path() /
                   ("zt-scans-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        const std::string command = "/usr/bin/python3 '" + fixture_source_dir() + "/make_scans.py' '" +
                                    f.folder.string() + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        f.lines = f.folder / "lines.pdf";
        f.page_png = f.folder / "page.png";
        f.scan = f.folder / "scan.pdf";
        f.turned = f.folder / "turned.pdf";
        f.mixed = f.folder / "mixed.pdf";
        f.bad = f.folder / "bad.pdf";
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(scan_fixtures().folder, ec);
        });
        return made_now;
    }();
    return *made;
}

// What a command wrote to its standard output, and its exit status.
using CommandOutput = zantorel::testing::RunResult;
inline CommandOutput run_tool(const std::string& command) {
    return zantorel::testing::run_tool(command, zantorel::testing::StandardError::Apart);
}

// The words of a text, split at white space.
inline std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The words pdftotext finds on a page (1-based), with their boxes in points from the
// page's top-left corner (x0, y0, x1, y1).
struct BoxedWord {
    std::string text;
    std::array<float, 4> box{};
};
inline std::vector<BoxedWord> pdftotext_words(const std::filesystem::path& pdf, int page = 1) {
    const CommandOutput out = run_tool("pdftotext -bbox -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                       " '" + pdf.string() + "' - 2>&1");
    EXPECT_EQ(out.status, 0) << out.output;
    // Lines like <word xMin="20.0" yMin="23.1" xMax="77.0" yMax="39.7">Invoice</word>.
    auto attribute = [](const std::string& line, const std::string& name) {
        const std::size_t at = line.find(name + "=\"");
        return at == std::string::npos ? 0.0f : std::stof(line.substr(at + name.size() + 2));
    };
    std::vector<BoxedWord> words;
    std::istringstream lines(out.output);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t open = line.find("<word ");
        const std::size_t text_at = line.find('>', open);
        const std::size_t close = line.find("</word>");
        if (open == std::string::npos || text_at == std::string::npos || close == std::string::npos) continue;
        std::string text = line.substr(text_at + 1, close - text_at - 1);
        for (const auto& [entity, ch] : {std::pair{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}})
            for (std::size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, std::strlen(entity), ch);
        words.push_back({text, {attribute(line, "xMin"), attribute(line, "yMin"), attribute(line, "xMax"),
                                attribute(line, "yMax")}});
    }
    return words;
}

inline std::vector<std::string> texts_of(const std::vector<BoxedWord>& words) {
    std::vector<std::string> out;
    for (const BoxedWord& w : words) out.push_back(w.text);
    return out;
}

}  // namespace zantorel::ocr::testing
