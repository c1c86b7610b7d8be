// zttext FILE PAGE [--password PW]
//   Prints the full text of one page (pages count from 1). PAGE may also be a
//   range FIRST-LAST; pages are then separated by a form feed, as pdftotext does.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zantorel/base/util.hpp"
#include "zantorel/render/text_reader.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: zttext FILE PAGE|FIRST-LAST [--password PW]\n");
    return 2;
}

bool parse_page(std::string_view s, std::uint64_t& out) {
    if (s.empty() || s.size() > 18) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (v == 0) return false;
    out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) return usage();
    std::string password;
    if (argc == 5) {
        if (std::string_view(argv[3]) != "--password") return usage();
        password = argv[4];
    }
    std::string_view pages = argv[2];
    std::uint64_t first = 0, last = 0;
    if (auto dash = pages.find('-'); dash != std::string_view::npos) {
        if (!parse_page(pages.substr(0, dash), first) || !parse_page(pages.substr(dash + 1), last) || last < first)
            return usage();
    } else {
        if (!parse_page(pages, first)) return usage();
        last = first;
    }
    auto bytes = zantorel::base::read_file(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "zttext: %s\n", bytes.error().c_str());
        return 1;
    }
    auto reader = zantorel::render::TextReader::open(zantorel::base::SharedBytes(std::move(*bytes)), password);
    if (!reader) {
        std::fprintf(stderr, "zttext: %s\n", reader.error().c_str());
        return 1;
    }
    for (std::uint64_t p = first; p <= last; ++p) {
        auto text = reader->page_text(p - 1);
        if (!text) {
            std::fprintf(stderr, "zttext: %s\n", text.error().c_str());
            return 1;
        }
        if (!*text) {
            std::fprintf(stderr, "zttext: page %llu does not exist (the document has %llu pages)\n",
                         static_cast<unsigned long long>(p), static_cast<unsigned long long>(reader->page_count()));
            return 1;
        }
        std::string s = (*text)->full_text();
        s.push_back('\n');
        if (first != last) s.push_back('\f');
        std::fwrite(s.data(), 1, s.size(), stdout);
    }
    return 0;
}
