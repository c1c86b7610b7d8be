// zttext FILE PAGE [--password PW]
//   Prints the full text of one page (pages count from 1). PAGE may also be a
//   range FIRST-LAST; pages are then separated by a form feed, as pdftotext does.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "args.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/render/text_reader.hpp"

namespace {

int usage() {
    std::fprintf(stderr, "usage: zttext FILE PAGE|FIRST-LAST [--password PW]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) return usage();
    std::string password;
    if (argc == 5) {
        if (std::string_view(argv[3]) != "--password") return usage();
        password = argv[4];
    }
    const std::optional<zantorel::tools::PageSpan> pages = zantorel::tools::parse_page_span(argv[2]);
    if (!pages) return usage();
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
    for (std::uint64_t p = pages->first; p <= pages->last; ++p) {
        auto text = reader->page_text(p);
        if (!text) {
            std::fprintf(stderr, "zttext: %s\n", text.error().c_str());
            return 1;
        }
        if (!*text) {
            std::fprintf(stderr, "zttext: page %llu does not exist (the document has %llu pages)\n",
                         static_cast<unsigned long long>(p + 1), static_cast<unsigned long long>(reader->page_count()));
            return 1;
        }
        std::string s = (*text)->full_text();
        s.push_back('\n');
        if (pages->first != pages->last) s.push_back('\f');
        std::fwrite(s.data(), 1, s.size(), stdout);
    }
    return 0;
}
