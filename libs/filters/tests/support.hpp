// Helpers shared by the filter tests: byte conversions, an LZW encoder that
// produces test data, and runners for outside tools (python3, qpdf) used to
// cross-check decoded output.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "zantorel/filters/filters.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::filters::testing {

using base::ByteVec;
using base::ByteView;

inline ByteVec B(std::string_view s) { return ByteVec(s.begin(), s.end()); }
inline std::string S(ByteView b) { return std::string(b.begin(), b.end()); }

inline ByteVec random_bytes(std::size_t n, unsigned seed, unsigned alphabet = 256) {
    std::mt19937 rng(seed);
    ByteVec out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng() % alphabet);
    return out;
}

// Text-like data that compresses well and builds long LZW strings.
inline ByteVec sample_text(std::size_t n) {
    static constexpr std::string_view kWords[] = {"stream ", "endstream ", "obj ", "/Type ", "/Page ",
                                                  "0 0 612 792 ", "BT /F1 12 Tf ", "(Hello) Tj ", "ET\n"};
    std::mt19937 rng(7);
    ByteVec out;
    while (out.size() < n) {
        auto w = kWords[rng() % std::size(kWords)];
        out.insert(out.end(), w.begin(), w.end());
    }
    out.resize(n);
    return out;
}

// A scratch folder removed when the helper goes away.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() / ("zt-filters-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path write(const std::string& name, ByteView bytes) const {
        auto p = path_ / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return p;
    }

private:
    std::filesystem::path path_;
};

// The standard output of a shell command, or nothing when it fails.
inline std::optional<ByteVec> run_command(const std::string& command) {
    const std::optional<std::string> out = zantorel::testing::tool_output(command);
    if (!out) return std::nullopt;
    return ByteVec(out->begin(), out->end());
}

using zantorel::testing::have_tool;

// Runs a python3 expression over the input bytes (bound to `data`) and answers
// what the expression gives (bytes), e.g. "zlib.decompress(data)".
inline std::optional<ByteVec> python_bytes(const std::string& expression, ByteView input) {
    TempDir dir;
    auto in = dir.write("in.bin", input);
    auto script = dir.path() / "run.py";
    std::ofstream(script) << "import sys, zlib, base64\n"
                          << "data = open(sys.argv[1], 'rb').read()\n"
                          << "sys.stdout.buffer.write(" << expression << ")\n";
    return run_command("python3 '" + script.string() + "' '" + in.string() + "'");
}

// LZW encoder mirroring the decoder's code-width rule: every code is written
// with the width the decoder will read it at. With `clear_when_full` a clear
// code follows the code that fills the table; otherwise the table stays full.
inline ByteVec lzw_encode(ByteView data, bool early, bool clear_when_full = true) {
    ByteVec out;
    std::uint64_t acc = 0;
    unsigned nacc = 0;
    unsigned dec_next = 258;  // the decoder's next free entry when it reads the next code
    bool first = true;
    auto width = [&] {
        unsigned v = dec_next + (early ? 1 : 0);
        return v < 512 ? 9u : v < 1024 ? 10u : v < 2048 ? 11u : 12u;
    };
    auto put = [&](unsigned code, unsigned w) {
        acc = (acc << w) | code;
        nacc += w;
        while (nacc >= 8) {
            out.push_back(static_cast<std::uint8_t>(acc >> (nacc - 8)));
            nacc -= 8;
        }
    };
    std::map<std::string, unsigned> dict;
    unsigned next = 258;
    auto reset = [&] {
        dict.clear();
        next = 258;
        dec_next = 258;
        first = true;
    };
    auto emit_data = [&](unsigned code) {
        put(code, width());
        if (!first && dec_next < 4096) ++dec_next;
        first = false;
    };
    put(256, 9);
    reset();
    auto code_of = [&](const std::string& w) {
        return w.size() == 1 ? static_cast<unsigned>(static_cast<std::uint8_t>(w[0])) : dict.at(w);
    };
    std::string w;
    for (std::uint8_t k : data) {
        std::string wk = w + static_cast<char>(k);
        if (w.empty() || wk.size() == 1 || dict.count(wk)) {
            w = wk;
            continue;
        }
        emit_data(code_of(w));
        if (next < 4096) dict[wk] = next++;
        if (clear_when_full && next == 4096) {
            put(256, width());
            reset();
        }
        w = std::string(1, static_cast<char>(k));
    }
    if (!w.empty()) emit_data(code_of(w));
    put(257, width());
    if (nacc > 0) out.push_back(static_cast<std::uint8_t>(acc << (8 - nacc)));
    return out;
}

// A minimal PDF holding one stream object (number 1) with the given dictionary
// entries, for decoding by qpdf.
inline ByteVec pdf_with_stream(const std::string& dict_entries, ByteView data) {
    std::string pdf = "%PDF-1.7\n";
    std::vector<std::size_t> offsets;
    offsets.push_back(pdf.size());
    pdf += "1 0 obj\n<< /Length " + std::to_string(data.size()) + " " + dict_entries + " >>\nstream\n";
    pdf.append(reinterpret_cast<const char*>(data.data()), data.size());
    pdf += "\nendstream\nendobj\n";
    offsets.push_back(pdf.size());
    pdf += "2 0 obj\n<< /Type /Catalog /Pages 3 0 R >>\nendobj\n";
    offsets.push_back(pdf.size());
    pdf += "3 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    std::size_t xref = pdf.size();
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (auto off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 4 /Root 2 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return B(pdf);
}

// The stream data qpdf decodes from such a file, or nothing when qpdf cannot.
inline std::optional<ByteVec> qpdf_decode(const std::string& dict_entries, ByteView data) {
    TempDir dir;
    auto file = dir.write("in.pdf", pdf_with_stream(dict_entries, data));
    return run_command("qpdf --show-object=1 --filtered-stream-data --decode-level=all '" + file.string() +
                       "' 2>/dev/null");
}

}  // namespace zantorel::filters::testing
