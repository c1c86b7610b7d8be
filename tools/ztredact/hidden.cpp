// ztredact's commands over hidden information and search patterns: scanning,
// removing chosen categories, sanitising, and finding a built-in pattern in text.
#include <algorithm>
#include <array>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string_view>

#include "args.hpp"
#include "common.hpp"
#include "zantorel/base/json.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/redact/patterns.hpp"
#include "zantorel/redact/sanitize.hpp"

namespace ztredact {

namespace {

namespace redact = zantorel::redact;
namespace tools = zantorel::tools;
using Category = redact::HiddenInfoCategory;

// The command-line words of the categories, in category order.
constexpr std::array<std::string_view, redact::kHiddenInfoCategories> kCategoryWords{
    "metadata", "attachments", "comments", "fields", "hidden-text", "hidden-layers", "bookmarks", "links",
    "private-data"};

constexpr std::array<std::pair<std::string_view, redact::SearchPattern>, 5> kPatternWords{{
    {"phone", redact::SearchPattern::PhoneNumbers},
    {"email", redact::SearchPattern::EmailAddresses},
    {"card", redact::SearchPattern::CreditCards},
    {"ssn", redact::SearchPattern::SocialSecurityNumbers},
    {"date", redact::SearchPattern::Dates},
}};

int usage_of(const char* line) {
    std::fprintf(stderr, "usage: ztredact %s\n", line);
    return kUsage;
}

void print_counts(const std::vector<redact::HiddenInfoCount>& counts, bool json) {
    if (json) {
        base::Json out = base::Json::array();
        for (const auto& n : counts)
            out.push_back({{"category", std::string(kCategoryWords[static_cast<std::size_t>(n.category)])},
                           {"label", std::string(redact::label(n.category))},
                           {"count", n.count}});
        std::puts(base::write_json(out).c_str());
        return;
    }
    for (const auto& n : counts)
        std::printf("%s: %llu\n", std::string(redact::label(n.category)).c_str(),
                    static_cast<unsigned long long>(n.count));
}

}  // namespace

int run_scan(int argc, char** argv) {
    constexpr std::string_view kFlags[] = {"json"};
    const auto args = tools::parse_args(argc, argv, 2, {}, kFlags);
    if (!args || args->positional.size() != 1) return usage_of("scan IN [--json]");
    auto doc = open_pdf(args->positional[0]);
    if (!doc) return kFailed;
    print_counts(redact::scan_hidden_information(*doc), args->flag("json"));
    return 0;
}

int run_remove_hidden(int argc, char** argv) {
    constexpr const char* kLine =
        "remove-hidden IN CATEGORY... OUT [--json]\n"
        "CATEGORY: metadata attachments comments fields hidden-text hidden-layers bookmarks links private-data";
    constexpr std::string_view kFlags[] = {"json"};
    const auto args = tools::parse_args(argc, argv, 2, {}, kFlags);
    if (!args || args->positional.size() < 3) return usage_of(kLine);
    std::vector<Category> categories;
    for (std::size_t i = 1; i + 1 < args->positional.size(); ++i) {
        const auto word = std::find(kCategoryWords.begin(), kCategoryWords.end(), args->positional[i]);
        if (word == kCategoryWords.end()) return usage_of(kLine);
        categories.push_back(static_cast<Category>(word - kCategoryWords.begin()));
    }
    auto doc = open_pdf(args->positional[0]);
    if (!doc) return kFailed;
    const auto report = redact::remove_hidden_information(*doc, categories);
    if (!report) return fail(report.error().message());
    if (const int saved = save_full(*doc, args->positional.back())) return saved;
    print_counts(*report, args->flag("json"));
    return 0;
}

int run_sanitize(int argc, char** argv) {
    constexpr std::string_view kFlags[] = {"json"};
    const auto args = tools::parse_args(argc, argv, 2, {}, kFlags);
    if (!args || args->positional.size() != 2) return usage_of("sanitize IN OUT [--json]");
    auto doc = open_pdf(args->positional[0]);
    if (!doc) return kFailed;
    const auto report = redact::sanitize_document(*doc);
    if (!report) return fail(report.error().message());
    if (const int saved = save_full(*doc, args->positional[1])) return saved;
    print_counts(*report, args->flag("json"));
    return 0;
}

int run_find(int argc, char** argv) {
    constexpr const char* kLine = "find phone|email|card|ssn|date [FILE]   (text from standard input without FILE)";
    const auto args = tools::parse_args(argc, argv, 2, {});
    if (!args || args->positional.empty() || args->positional.size() > 2) return usage_of(kLine);
    const auto word = std::find_if(kPatternWords.begin(), kPatternWords.end(),
                                   [&](const auto& p) { return p.first == args->positional[0]; });
    if (word == kPatternWords.end()) return usage_of(kLine);
    std::string read_in;
    decltype(base::read_file(args->positional[0])) file;
    std::string_view text;
    if (args->positional.size() == 2) {
        file = base::read_file(args->positional[1]);
        if (!file) return fail(file.error());
        text = base::as_chars(base::ByteView(*file));
    } else {
        read_in.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        text = read_in;
    }
    // No pattern reaches over a line break, and a line's ends answer every look before
    // and after a match as the break does, so lines are matched one at a time: the same
    // matches as over the whole text, without holding all of it decoded.
    std::u32string chars;
    std::string found;
    std::uint64_t count = 0;
    for (std::string_view rest = text; !rest.empty();) {
        const std::size_t end_of_line = rest.find('\n');
        const std::string_view line = rest.substr(0, end_of_line);
        rest = end_of_line == std::string_view::npos ? std::string_view() : rest.substr(end_of_line + 1);
        if (!redact::may_hold_matches(word->second, line)) continue;
        chars.clear();
        base::for_each_utf8(line, [&](char32_t c) { chars.push_back(c); });
        for (const auto& [start, end] : redact::find_pattern_matches(word->second, chars)) {
            for (std::size_t i = start; i < end; ++i) base::append_utf8(found, chars[i]);
            found += '\n';
            ++count;
        }
    }
    std::fwrite(found.data(), 1, found.size(), stdout);
    std::fprintf(stderr, "%llu match(es)\n", static_cast<unsigned long long>(count));
    return 0;
}

}  // namespace ztredact
