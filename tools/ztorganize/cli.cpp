#include "cli.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "page_list.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/organize/page_tree.hpp"

namespace ztorganize {

namespace {

constexpr std::string_view kOptions[] = {"password", "every", "at", "prefix", "start", "mode",
                                    "layout",   "page",  "zoom", "lang",  "flags", "depth"};

}  // namespace

int usage() {
    std::fputs(
        "usage: ztorganize combine OUT IN[:PAGES]...\n"
        "       ztorganize split IN --every N|--at P,... DIR\n"
        "       ztorganize extract|delete|duplicate IN PAGES OUT\n"
        "       ztorganize move IN PAGES TO OUT\n"
        "       ztorganize rotate IN PAGES DEG OUT\n"
        "       ztorganize replace IN PAGES SRC SRCPAGES OUT\n"
        "       ztorganize labels IN [FIRST-LAST STYLE OUT [--prefix P] [--start N]]\n"
        "       ztorganize boxes IN [PAGES media|crop|bleed|trim|art remove|rect X0,Y0,X1,Y1|margins L,B,R,T OUT]\n"
        "       ztorganize view IN [OUT [--mode M] [--layout L] [--page N] [--zoom Z] [--lang L] [--flags F,...]]\n"
        "       ztorganize bookmarks IN [--depth N] | IN add PARENT POS TITLE PAGE OUT | IN rename PATH TITLE OUT\n"
        "                            | IN delete PATH OUT | IN move PATH PARENT POS OUT | IN dest PATH PAGE OUT\n"
        "options: --password P\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztorganize: %s\n", message.c_str());
    return kFailed;
}

std::optional<Args> parse_args(int argc, char** argv) { return zantorel::tools::parse_args(argc, argv, 2, kOptions); }

std::optional<zantorel::cos::Document> open_pdf(const std::string& path, const std::optional<std::string>& password) {
    auto bytes = zantorel::base::read_file(path);
    if (!bytes) {
        fail(bytes.error());
        return std::nullopt;
    }
    auto doc = zantorel::cos::Document::open(zantorel::base::SharedBytes(std::move(*bytes)), password);
    if (!doc) {
        fail(path + ": " + doc.error().message());
        return std::nullopt;
    }
    return std::move(*doc);
}

bool save_pdf(const zantorel::cos::Document& doc, const std::string& path) {
    auto bytes = zantorel::cos::write_full(doc, zantorel::cos::SaveOptions::defaults());
    if (!bytes) return fail(path + ": " + bytes.error().message()), false;
    if (auto written = zantorel::base::write_file_atomic(path, *bytes); !written) return fail(written.error()), false;
    return true;
}

std::optional<std::vector<std::uint64_t>> pages_of(const zantorel::cos::Document& doc, const std::string& page_list) {
    auto count = zantorel::organize::collect_pages(doc);
    if (!count) {
        fail(count.error().message());
        return std::nullopt;
    }
    auto pages = parse_page_list(page_list, *count);
    if (!pages) fail("not a page list of the document's " + std::to_string(*count) + " pages: " + page_list);
    return pages;
}

}  // namespace ztorganize
