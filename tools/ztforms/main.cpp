// ztforms dump IN [--password P] [--json]: the form field model of a document,
// every member of each field with its widgets and recognised AF records.
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "dump.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"

using namespace zantorel;

namespace {

int usage() {
    std::fputs("usage: ztforms dump IN [--password P] [--json]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::string_view(argv[1]) != "dump") return usage();
    const std::string path = argv[2];
    std::optional<std::string> password;
    bool as_json = false;
    for (int i = 3; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--json") {
            as_json = true;
        } else if (arg == "--password" && i + 1 < argc) {
            password = argv[++i];
        } else {
            return usage();
        }
    }
    auto bytes = base::read_file(path);
    if (!bytes) {
        std::fprintf(stderr, "ztforms: %s\n", bytes.error().c_str());
        return 1;
    }
    auto document = cos::Document::open(base::SharedBytes(std::move(*bytes)), password);
    if (!document) {
        std::fprintf(stderr, "ztforms: %s\n", document.error().message().c_str());
        return 1;
    }
    const forms::Form form = forms::read_form(*document);
    const bool need_appearances = forms::need_appearances(*document);
    const std::string out =
        as_json ? ztforms::form_json(form, need_appearances).dump(1, ' ', false, ztforms::json::error_handler_t::replace) + "\n"
                : ztforms::form_text(form, need_appearances);
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
