// The credits view of the About dialog: the contributors to the program's source
// history and the models credited with commits, compiled in as constant tables (empty in
// this build), sorted and formatted here and shown in the "Contributors" and "Models"
// tabs.
#pragma once

#include <compare>
#include <optional>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zantorel::gui {

enum class NameMode : std::uint8_t { Username, DisplayName, RealName };
enum class CreditsSort : std::uint8_t {
    Name, MergedPrs, Commits, LinesAdded, LinesDeleted, LineDelta, BinaryAdded, BinaryRemoved, FirstCommit, LastCommit,
};
inline constexpr std::size_t kCreditsSortCount = 10;

struct Contributor {
    std::string_view login;
    std::string_view first;  // ISO 8601 UTC ("2024-05-01T10:00:00Z"); may be empty
    std::string_view last;
    std::optional<std::string_view> display_name;
    std::optional<std::string_view> real_name;
    std::uint64_t prs = 0;
    std::uint64_t commits = 0;
    std::uint64_t added = 0;
    std::uint64_t deleted = 0;
    std::uint64_t bin_added = 0;
    std::uint64_t bin_deleted = 0;

    __int128 delta() const { return static_cast<__int128>(added) - static_cast<__int128>(deleted); }
    // The display or real name when chosen and present; otherwise "@" and the login.
    std::string shown_name(NameMode mode) const;
    // The one-line summary shown over a name.
    std::string summary() const;
    std::weak_ordering cmp_by(const Contributor& other, NameMode mode, CreditsSort key) const;
};

struct ModelCredit {
    std::string_view company;
    std::string_view model;
    std::string_view version;
    std::uint64_t commits = 0;
    std::uint64_t added = 0;
    std::uint64_t deleted = 0;
};

// The view's choices, kept in the toolkit's temporary memory under "credits_view".
struct CreditsViewState {
    bool ascending = true;
    bool table = false;
    NameMode name_mode = NameMode::Username;
    CreditsSort sort = CreditsSort::FirstCommit;
};

// The tables built into this copy, and the total commit count beside them.
std::span<const Contributor> built_contributors();
std::span<const ModelCredit> built_models();
std::uint64_t built_total_commits();

// The long label ("Name (A–Z)") and the column header ("Name") of a key.
std::string_view credits_sort_label(CreditsSort key);
std::string_view credits_sort_header(CreditsSort key);
// Choosing a key sorts names and dates ascending, counts descending.
bool credits_sort_default_ascending(CreditsSort key);
void choose_credits_sort(CreditsViewState& state, CreditsSort key);

// The contributors in the view's order: by the key (reversed when descending), then by
// name, then by login.
std::vector<const Contributor*> sorted_contributors(std::span<const Contributor> all, const CreditsViewState& state);

// 1234567 → "1,234,567"; "+0", "−1,234" (U+2212).
std::string format_thousands(std::uint64_t n);
std::string format_signed_thousands(__int128 v);
// The day of an ISO time ("2024-05-01"), the whole text when shorter, "—" when empty.
std::string credit_date(std::string_view text);
// The share of all commits, "72%", over D = the larger of the total and the largest row.
std::string model_share(std::uint64_t commits, std::uint64_t divisor);
std::uint64_t model_share_divisor(std::span<const ModelCredit> models, std::uint64_t total_commits);
// "{n} contributors · {c} commits", translated.
std::string contributors_line(std::size_t n, std::uint64_t commits);

}  // namespace zantorel::gui
