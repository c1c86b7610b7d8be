// Flate streams of real PDF files, decoded by us and by qpdf.
//
// Streams are located by a rough scan of the raw file ("N G obj << ... >>
// stream"), enough to pick a sample without an object parser.
#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "support.hpp"
#include "zantorel/base/util.hpp"

namespace zantorel::filters::testing {
namespace {

struct Located {
    unsigned number;
    std::string dict;
    std::size_t start, end;
};

std::int64_t param(std::string_view dict, std::string_view key, std::int64_t fallback) {
    for (std::size_t at = dict.find(key); at != std::string_view::npos; at = dict.find(key, at + 1)) {
        std::size_t p = at + key.size();
        if (p < dict.size() && std::isalnum(static_cast<unsigned char>(dict[p]))) continue;
        while (p < dict.size() && dict[p] == ' ') ++p;
        if (p < dict.size() && std::isdigit(static_cast<unsigned char>(dict[p])))
            return std::strtoll(std::string(dict.substr(p, 20)).c_str(), nullptr, 10);
    }
    return fallback;
}

std::vector<Located> locate_flate_streams(std::string_view file) {
    std::vector<Located> out;
    for (std::size_t pos = 0;;) {
        std::size_t kw = file.find("stream", pos);
        if (kw == std::string_view::npos) break;
        pos = kw + 6;
        if (kw >= 3 && file.substr(kw - 3, 3) == "end") continue;
        std::size_t data = kw + 6;
        if (data < file.size() && file[data] == '\r') ++data;
        if (data >= file.size() || file[data] != '\n') continue;
        ++data;
        std::size_t obj = file.rfind(" obj", kw);
        if (obj == std::string_view::npos || kw - obj > 2000) continue;
        // "N G obj": walk back over the generation and the number.
        std::size_t p = obj;
        while (p > 0 && std::isdigit(static_cast<unsigned char>(file[p - 1]))) --p;
        if (p == obj || p == 0 || file[p - 1] != ' ') continue;
        std::size_t q = p - 1;
        while (q > 0 && std::isdigit(static_cast<unsigned char>(file[q - 1]))) --q;
        if (q == p - 1) continue;
        std::size_t end = file.find("endstream", data);
        if (end == std::string_view::npos) break;
        pos = end;
        std::string dict(file.substr(obj, kw - obj));
        if (dict.find("/FlateDecode") == std::string::npos) continue;
        // Chains of several filters are left out.
        std::size_t f = dict.find("/Filter");
        if (f == std::string::npos) continue;
        f = dict.find_first_not_of(" \r\n", f + 7);
        if (f != std::string::npos && dict[f] == '[') {
            std::string_view names(dict);
            names = names.substr(f, names.find(']', f) - f);
            if (std::count(names.begin(), names.end(), '/') != 1) continue;
        }
        out.push_back({static_cast<unsigned>(std::strtoul(std::string(file.substr(q, p - 1 - q)).c_str(), nullptr, 10)),
                       std::move(dict), data, end});
    }
    return out;
}

TEST(Corpus, FlateStreamsMatchQpdf) {
    if (!have_tool("qpdf")) GTEST_SKIP() << "qpdf not available";
    const char* files[] = {
        "/usr/share/doc/texlive-doc/latex/adigraph/adigraph_documentation.pdf",
        "/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf",
    };
    int compared = 0;
    for (const char* path : files) {
        auto bytes = base::read_file(path);
        if (!bytes) continue;
        const std::string_view file = base::as_chars(*bytes);
        const auto streams = locate_flate_streams(file);
        // Every stream with a predictor, and an even spread of the others.
        std::vector<const Located*> sample;
        for (const auto& s : streams)
            if (s.dict.find("/Predictor") != std::string::npos && sample.size() < 4) sample.push_back(&s);
        for (std::size_t i = 0; i < streams.size() && sample.size() < 10; i += std::max<std::size_t>(1, streams.size() / 6))
            sample.push_back(&streams[i]);
        for (const Located* s : sample) {
            const FilterSpec filter_step{.kind = FilterKind::Flate,
                                  .predictor = param(s->dict, "/Predictor", 1),
                                  .colors = param(s->dict, "/Colors", 1),
                                  .bits_per_component = param(s->dict, "/BitsPerComponent", 8),
                                  .columns = param(s->dict, "/Columns", 1)};
            const std::vector<FilterSpec> chain{filter_step};
            auto ours = decode_filters_strict(chain, ByteView(*bytes).subspan(s->start, s->end - s->start), 1 << 28);
            ASSERT_TRUE(ours) << path << " object " << s->number << ": " << ours.error();
            auto theirs = run_command("qpdf --show-object=" + std::to_string(s->number) +
                                      " --filtered-stream-data --decode-level=all '" + path + "' 2>/dev/null");
            if (!theirs) continue;  // qpdf declines some (e.g. images it does not decode)
            EXPECT_EQ(*ours, *theirs) << path << " object " << s->number << " " << filter_step;
            ++compared;
        }
    }
    if (compared == 0) GTEST_SKIP() << "no sample files";
}

}  // namespace
}  // namespace zantorel::filters::testing
