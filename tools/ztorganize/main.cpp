// ztorganize: copies, combines, splits and edits the pages of PDF files.
//
//   ztorganize combine OUT IN[:PAGES]...
//   ztorganize split IN --every N|--at P,... DIR
//   ztorganize extract|delete|duplicate IN PAGES OUT
//   ztorganize move IN PAGES TO OUT
//   ztorganize rotate IN PAGES DEG OUT
//   ztorganize replace IN PAGES SRC SRCPAGES OUT
//   ztorganize labels IN [FIRST-LAST STYLE OUT [--prefix P] [--start N]]
//   ztorganize boxes IN [PAGES KIND remove|rect X0,Y0,X1,Y1|margins L,B,R,T OUT]
//   ztorganize view IN [OUT [--mode M] [--layout L] [--page N] [--zoom Z] [--lang L] [--flags F,...]]
//   ztorganize bookmarks IN [--depth N]
//   ztorganize bookmarks IN add PARENT POS TITLE PAGE OUT | rename PATH TITLE OUT |
//                           delete PATH OUT | move PATH PARENT POS OUT | dest PATH PAGE OUT
//
// Pages count from 1 ("1-3,7"; "z" is the last page), and so do bookmark paths
// ("2.1" is the first child of the second top-level bookmark; "-" is the root) and
// positions. --password P opens every input with that password. Outputs are written
// as complete new files.
#include <algorithm>
#include <map>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli.hpp"
#include "page_list.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/organize/combine.hpp"
#include "zantorel/organize/delete.hpp"
#include "zantorel/organize/page_edits.hpp"
#include "zantorel/organize/page_tree.hpp"
#include "zantorel/organize/split.hpp"

using namespace zantorel;
using namespace ztorganize;

namespace {

int run_combine(const Args& args) {
    if (args.positional.size() < 2) return usage();
    std::vector<cos::Document> documents;
    std::vector<std::optional<std::string>> page_lists;
    documents.reserve(args.positional.size() - 1);
    for (std::size_t i = 1; i < args.positional.size(); ++i) {
        std::string path = args.positional[i];
        std::optional<std::string> page_list;
        // "IN:PAGES" unless the whole word names a file; what follows the colon is a page
        // list when it can't be the end of a file's name.
        if (const std::size_t colon = path.rfind(':');
            colon != std::string::npos && !std::filesystem::exists(path) &&
            path.find_first_of("/.", colon + 1) == std::string::npos) {
            page_list = path.substr(colon + 1);
            path.resize(colon);
            if (!is_page_list(*page_list)) return usage();
        }
        auto doc = open_pdf(path, args.option("password"));
        if (!doc) return kFailed;
        documents.push_back(std::move(*doc));
        page_lists.push_back(page_list);
    }
    organize::Combiner combiner;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        std::optional<std::vector<std::uint64_t>> pages;
        if (page_lists[i] && !(pages = pages_of(documents[i], *page_lists[i]))) return kFailed;
        const std::string path = args.positional[i + 1];
        const std::string title = std::filesystem::path(path.substr(0, path.rfind(".pdf"))).filename().string();
        std::optional<std::span<const std::uint64_t>> selection;
        if (pages) selection = std::span<const std::uint64_t>(*pages);
        if (auto added = combiner.append(title, documents[i], selection); !added) return fail(added.error().message());
    }
    auto combined = std::move(combiner).finish();
    if (!combined) return fail(combined.error().message());
    for (const auto& rename : combined->renames)
        std::printf("renamed field %s to %s\n", rename.old_name.c_str(), rename.new_name.c_str());
    return save_pdf(combined->document, args.positional[0]) ? 0 : kFailed;
}

int run_split(const Args& args) {
    const std::optional<std::string> every = args.option("every");
    const std::optional<std::string> at_points = args.option("at");
    if (args.positional.size() != 2 || every.has_value() == at_points.has_value()) return usage();
    organize::SplitRequest request;
    if (every) {
        auto n = zantorel::tools::parse_bounded<std::uint64_t>(*every, 1, UINT64_MAX);
        if (!n) return usage();
        request = organize::SplitEvery{*n};
    } else {
        organize::SplitAt at;
        std::string_view list = *at_points;
        while (!list.empty()) {
            const std::size_t comma = list.find(',');
            auto p = zantorel::tools::parse_position(list.substr(0, comma));
            if (!p) return usage();
            at.points.push_back(*p);  // "a part begins at page P"
            list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        }
        request = std::move(at);
    }
    auto doc = open_pdf(args.positional[0], args.option("password"));
    if (!doc) return kFailed;
    auto source = organize::PreparedSource::prepare(*doc);
    if (!source) return fail(source.error().message());
    const std::uint64_t count = source->pages.size();
    const auto ranges = organize::split_page_ranges(count, request);
    const std::filesystem::path dir = args.positional[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const std::string stem = std::filesystem::path(args.positional[0]).stem().string();
    const int width = static_cast<int>(std::to_string(ranges.size()).size());
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        std::vector<std::uint64_t> pages;
        for (std::uint64_t p = ranges[i].first; p < ranges[i].second; ++p) pages.push_back(p);
        auto part = organize::extract_pages(*source, pages);
        if (!part) return fail(part.error().message());
        char number[32];
        std::snprintf(number, sizeof number, "%0*zu", width, i + 1);
        if (!save_pdf(*part, (dir / (stem + "-" + number + ".pdf")).string())) return kFailed;
    }
    return 0;
}

int run_edit(const std::string& command, const Args& args) {
    const auto& p = args.positional;
    const std::size_t expected = command == "move" || command == "rotate" ? 4 : command == "replace" ? 5 : 3;
    if (p.size() != expected) return usage();
    // The words of the command, read before any file is: where pages move to (0 is
    // the front), the quarter turns of a rotation in degrees, the page lists.
    const std::optional<std::uint64_t> to =
        command == "move" ? parse_value<std::uint64_t>(p[2]) : std::optional<std::uint64_t>(0);
    const std::optional<std::int64_t> degrees =
        command == "rotate" ? parse_value<std::int64_t>(p[2]) : std::optional<std::int64_t>(0);
    if (!to || !degrees || !is_page_list(p[1]) || (command == "replace" && !is_page_list(p[3]))) return usage();
    auto doc = open_pdf(p[0], args.option("password"));
    if (!doc) return kFailed;
    auto pages = pages_of(*doc, p[1]);
    if (!pages) return kFailed;
    const std::string& out = p.back();
    if (command == "extract") {
        auto extracted = organize::extract_pages(*doc, *pages);
        if (!extracted) return fail(extracted.error().message());
        return save_pdf(*extracted, out) ? 0 : kFailed;
    }
    organize::OrganizeResult<void> done;
    if (command == "delete") {
        done = organize::delete_pages(*doc, *pages);
    } else if (command == "duplicate") {
        done = organize::duplicate_pages(*doc, *pages);
    } else if (command == "move") {
        done = organize::move_pages(*doc, *pages, *to == 0 ? 0 : *to - 1);
    } else if (command == "rotate") {
        done = organize::rotate_pages(*doc, *pages, *degrees);
    } else {
        auto source = open_pdf(p[2], args.option("password"));
        if (!source) return kFailed;
        auto source_pages = pages_of(*source, p[3]);
        if (!source_pages) return kFailed;
        done = organize::replace_pages(*doc, *pages, *source, *source_pages);
    }
    if (!done) return fail(done.error().message());
    return save_pdf(*doc, out) ? 0 : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    const std::optional<Args> args = parse_args(argc, argv);
    if (!args) return usage();
    if (command == "combine") return run_combine(*args);
    if (command == "split") return run_split(*args);
    for (const char* edit : {"extract", "delete", "duplicate", "move", "rotate", "replace"})
        if (command == edit) return run_edit(command, *args);
    if (command == "labels") return run_labels(*args);
    if (command == "boxes") return run_boxes(*args);
    if (command == "view") return run_view(*args);
    if (command == "bookmarks") return run_bookmarks(*args);
    return usage();
}
