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
    std::string text;
    if (args->positional.size() == 2) {
        auto bytes = base::read_file(args->positional[1]);
        if (!bytes) return fail(bytes.error());
        text = std::string(base::as_chars(base::ByteView(*bytes)));
    } else {
        text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    }
    const std::u32string chars = base::decode_utf8(base::utf8_lossy(text));
    std::uint64_t count = 0;
    for (const auto& [start, end] : redact::find_pattern_matches(word->second, chars)) {
        std::string match;
        for (std::size_t i = start; i < end; ++i) base::append_utf8(match, chars[i]);
        std::printf("%s\n", match.c_str());
        ++count;
    }
    std::fprintf(stderr, "%llu match(es)\n", static_cast<unsigned long long>(count));
    return 0;
}

}  // namespace ztredact
