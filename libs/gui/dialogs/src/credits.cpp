#include "zantorel/gui/dialogs/credits.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "zantorel/base/utf8.hpp"
#include "zantorel/gui/i18n/case.hpp"
#include "zantorel/gui/i18n/translate.hpp"

namespace zantorel::gui {

namespace {

struct SortKeyTexts {
    std::string_view label;
    std::string_view header;
    bool ascending;
};

constexpr std::array<SortKeyTexts, kCreditsSortCount> kSortKeys{{
    {i18n::tr_noop("Name (A\xE2\x80\x93Z)"), i18n::tr_noop("Name"), true},
    {i18n::tr_noop("Merged PRs"), i18n::tr_noop("PRs"), false},
    {i18n::tr_noop("Commits"), i18n::tr_noop("Commits"), false},
    {i18n::tr_noop("Lines added"), i18n::tr_noop("+LOC"), false},
    {i18n::tr_noop("Lines deleted"), i18n::tr_noop("\xE2\x88\x92LOC"), false},
    {i18n::tr_noop("Line delta"), i18n::tr_noop("\xCE\x94LOC"), false},
    {i18n::tr_noop("Binary assets added"), i18n::tr_noop("+Bin"), false},
    {i18n::tr_noop("Binary assets removed"), i18n::tr_noop("\xE2\x88\x92" "Bin"), false},
    {i18n::tr_noop("First commit"), i18n::tr_noop("First"), true},
    {i18n::tr_noop("Last commit"), i18n::tr_noop("Last"), true},
}};

constexpr std::string_view kMinus = "\xE2\x88\x92";

// The shown name without its leading "@" characters, lower-cased.
std::string name_key(const Contributor& c, NameMode mode) {
    std::string name = c.shown_name(mode);
    const std::size_t at = name.find_first_not_of('@');
    return i18n::lower_case(at == std::string::npos ? std::string_view() : std::string_view(name).substr(at));
}

std::weak_ordering bytes_order(std::string_view a, std::string_view b) {
    const int c = a.compare(b);
    return c < 0 ? std::weak_ordering::less : c > 0 ? std::weak_ordering::greater : std::weak_ordering::equivalent;
}

// Empty dates after every dated one.
std::weak_ordering date_order(std::string_view a, std::string_view b) {
    if (a.empty() || b.empty()) {
        if (a.empty() == b.empty()) return std::weak_ordering::equivalent;
        return a.empty() ? std::weak_ordering::greater : std::weak_ordering::less;
    }
    return bytes_order(a, b);
}

std::weak_ordering reversed(std::weak_ordering o) {
    if (o < 0) return std::weak_ordering::greater;
    if (o > 0) return std::weak_ordering::less;
    return o;
}

}  // namespace

std::string Contributor::shown_name(NameMode mode) const {
    if (mode == NameMode::DisplayName && display_name) return std::string(*display_name);
    if (mode == NameMode::RealName && real_name) return std::string(*real_name);
    return "@" + std::string(login);
}

std::string Contributor::summary() const {
    return i18n::fill_placeholders(
        i18n::tr("@{login}: {prs} PRs, {commits} commits, +{added} / \xE2\x88\x92{deleted} lines (\xCE\x94 {delta}), "
                 "+{bin_added} / \xE2\x88\x92{bin_deleted} binary assets, {first} \xE2\x80\x93 {last}"),
        {{"login", login},
         {"prs", format_thousands(prs)},
         {"commits", format_thousands(commits)},
         {"added", format_thousands(added)},
         {"deleted", format_thousands(deleted)},
         {"delta", format_signed_thousands(delta())},
         {"bin_added", std::to_string(bin_added)},
         {"bin_deleted", std::to_string(bin_deleted)},
         {"first", credit_date(first)},
         {"last", credit_date(last)}});
}

std::weak_ordering Contributor::cmp_by(const Contributor& other, NameMode mode, CreditsSort key) const {
    switch (key) {
        case CreditsSort::Name: return bytes_order(name_key(*this, mode), name_key(other, mode));
        case CreditsSort::MergedPrs: return prs <=> other.prs;
        case CreditsSort::Commits: return commits <=> other.commits;
        case CreditsSort::LinesAdded: return added <=> other.added;
        case CreditsSort::LinesDeleted: return deleted <=> other.deleted;
        case CreditsSort::LineDelta: return delta() <=> other.delta();
        case CreditsSort::BinaryAdded: return bin_added <=> other.bin_added;
        case CreditsSort::BinaryRemoved: return bin_deleted <=> other.bin_deleted;
        case CreditsSort::FirstCommit: return date_order(first, other.first);
        case CreditsSort::LastCommit: return date_order(last, other.last);
    }
    return std::weak_ordering::equivalent;
}

// This copy is built without contributor or model data.
std::span<const Contributor> built_contributors() { return {}; }
std::span<const ModelCredit> built_models() { return {}; }
std::uint64_t built_total_commits() { return 0; }

std::string_view credits_sort_label(CreditsSort key) { return kSortKeys[static_cast<std::size_t>(key)].label; }
std::string_view credits_sort_header(CreditsSort key) { return kSortKeys[static_cast<std::size_t>(key)].header; }
bool credits_sort_default_ascending(CreditsSort key) { return kSortKeys[static_cast<std::size_t>(key)].ascending; }

void choose_credits_sort(CreditsViewState& state, CreditsSort key) {
    state.sort = key;
    state.ascending = credits_sort_default_ascending(key);
}

std::vector<const Contributor*> sorted_contributors(std::span<const Contributor> all, const CreditsViewState& state) {
    std::vector<const Contributor*> out;
    out.reserve(all.size());
    for (const Contributor& c : all) out.push_back(&c);
    std::stable_sort(out.begin(), out.end(), [&](const Contributor* a, const Contributor* b) {
        std::weak_ordering c = a->cmp_by(*b, state.name_mode, state.sort);
        if (!state.ascending) c = reversed(c);
        if (c == 0) c = a->cmp_by(*b, state.name_mode, CreditsSort::Name);
        if (c == 0) c = bytes_order(a->login, b->login);
        return c < 0;
    });
    return out;
}

std::string format_thousands(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        const std::size_t following = digits.size() - i;
        if (i > 0 && following % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string format_signed_thousands(__int128 v) {
    if (v >= 0) {
        const auto limit = static_cast<__int128>(std::numeric_limits<std::uint64_t>::max());
        return "+" + format_thousands(static_cast<std::uint64_t>(std::min(v, limit)));
    }
    // The magnitude of the most negative value does not fit: count from -(v + 1).
    const unsigned __int128 magnitude = static_cast<unsigned __int128>(-(v + 1)) + 1;
    const auto capped = magnitude > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                                               : static_cast<std::uint64_t>(magnitude);
    return std::string(kMinus) + format_thousands(capped);
}

std::string credit_date(std::string_view text) {
    if (text.empty()) return "\xE2\x80\x94";
    // Byte 10 must start a character (not a continuation byte) for the cut to be clean.
    if (text.size() >= 10 && (text.size() == 10 || (static_cast<unsigned char>(text[10]) & 0xC0) != 0x80))
        return std::string(text.substr(0, 10));
    return std::string(text);
}

std::uint64_t model_share_divisor(std::span<const ModelCredit> models, std::uint64_t total_commits) {
    std::uint64_t d = total_commits;
    for (const ModelCredit& m : models) d = std::max(d, m.commits);
    return d;
}

std::string model_share(std::uint64_t commits, std::uint64_t divisor) {
    if (divisor == 0) return "0%";
    const double share = static_cast<double>(commits) * 100.0 / static_cast<double>(divisor);
    return std::to_string(static_cast<std::uint64_t>(std::llround(share))) + "%";
}

std::string contributors_line(std::size_t n, std::uint64_t commits) {
    return i18n::fill_placeholders(i18n::tr("{n} contributors \xC2\xB7 {c} commits"),
                                   {{"n", std::to_string(n)}, {"c", format_thousands(commits)}});
}

}  // namespace zantorel::gui
