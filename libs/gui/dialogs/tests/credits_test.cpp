// The credits view's order and formats over a small table of contributors.
#include <gtest/gtest.h>

#include "zantorel/gui/dialogs/credits.hpp"

namespace zantorel::gui {
namespace {

std::vector<std::string> logins(const std::vector<const Contributor*>& sorted) {
    std::vector<std::string> out;
    for (const Contributor* c : sorted) out.emplace_back(c->login);
    return out;
}

const Contributor kPeople[] = {
    {"Bob", "2021-03-01T10:00:00Z", "2024-01-01T00:00:00Z", std::nullopt, "Robert", 2, 40, 500, 100, 1234, 0},
    {"ann", "2020-05-01T09:00:00Z", "2023-01-01T00:00:00Z", "Annie", std::nullopt, 5, 40, 10, 30, 0, 0},
    {"carl", "", "", std::nullopt, std::nullopt, 0, 90, 0, 0, 0, 0},
    {"dora", "2022-01-01T00:00:00Z", "2022-06-01T00:00:00Z", std::nullopt, std::nullopt, 1, 3, 7, 7, 0, 2},
};

TEST(Credits, SortByFirstCommitThenByCountsWithNameAsTieBreak) {
    CreditsViewState state;  // first commit, oldest first
    EXPECT_EQ(logins(sorted_contributors(kPeople, state)), (std::vector<std::string>{"ann", "Bob", "dora", "carl"}));
    choose_credits_sort(state, CreditsSort::Commits);
    EXPECT_FALSE(state.ascending);
    // ann and Bob tie on 40 commits and stay in name order, also when reversed.
    EXPECT_EQ(logins(sorted_contributors(kPeople, state)), (std::vector<std::string>{"carl", "ann", "Bob", "dora"}));
    state.ascending = true;
    EXPECT_EQ(logins(sorted_contributors(kPeople, state)), (std::vector<std::string>{"dora", "ann", "Bob", "carl"}));
    choose_credits_sort(state, CreditsSort::Commits);  // chosen again: back to descending
    EXPECT_FALSE(state.ascending);
    choose_credits_sort(state, CreditsSort::Name);  // "@" and case are ignored: ann before Bob
    EXPECT_EQ(logins(sorted_contributors(kPeople, state)), (std::vector<std::string>{"ann", "Bob", "carl", "dora"}));
    choose_credits_sort(state, CreditsSort::LineDelta);
    EXPECT_EQ(logins(sorted_contributors(kPeople, state)), (std::vector<std::string>{"Bob", "carl", "dora", "ann"}));
}

TEST(Credits, NamesFollowTheModeAndFallBackToTheLogin) {
    EXPECT_EQ(kPeople[1].shown_name(NameMode::DisplayName), "Annie");
    EXPECT_EQ(kPeople[0].shown_name(NameMode::DisplayName), "@Bob");
    EXPECT_EQ(kPeople[0].shown_name(NameMode::RealName), "Robert");
    EXPECT_EQ(kPeople[2].shown_name(NameMode::RealName), "@carl");
}

TEST(Credits, NumbersDatesAndSummaryAreFormatted) {
    const std::pair<std::uint64_t, std::string> thousands[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"},
        {18446744073709551615ull, "18,446,744,073,709,551,615"}};
    for (const auto& [n, text] : thousands) EXPECT_EQ(format_thousands(n), text);
    EXPECT_EQ(format_signed_thousands(0), "+0");
    EXPECT_EQ(format_signed_thousands(-1234), "\xE2\x88\x92" "1,234");
    const auto most_negative = static_cast<__int128>(static_cast<unsigned __int128>(1) << 127);
    EXPECT_EQ(format_signed_thousands(most_negative), "\xE2\x88\x92" "18,446,744,073,709,551,615");
    EXPECT_EQ(credit_date("2024-05-01T10:00:00Z"), "2024-05-01");
    EXPECT_EQ(credit_date("2024-05"), "2024-05");
    EXPECT_EQ(credit_date(""), "\xE2\x80\x94");
    EXPECT_EQ(kPeople[0].summary(),
              "@Bob: 2 PRs, 40 commits, +500 / \xE2\x88\x92" "100 lines (\xCE\x94 +400), +1234 / \xE2\x88\x92" "0 binary "
              "assets, 2021-03-01 \xE2\x80\x93 2024-01-01");
}

TEST(Credits, ModelSharesAreOverTheLargerOfTheTotalAndTheLargestRow) {
    const ModelCredit models[] = {{"Co", "M1", "", 300, 1, 2}, {"Co", "M2", "v2", 2, 0, 0}};
    EXPECT_EQ(model_share_divisor(models, 200), 300u);
    EXPECT_EQ(model_share_divisor(models, 627), 627u);
    EXPECT_EQ(model_share(300, 627), "48%");
    EXPECT_EQ(model_share(2, 627), "0%");
    EXPECT_EQ(model_share(0, 0), "0%");
    EXPECT_EQ(contributors_line(0, 0), "0 contributors \xC2\xB7 0 commits");
    EXPECT_TRUE(built_contributors().empty());
    EXPECT_TRUE(built_models().empty());
}

}  // namespace
}  // namespace zantorel::gui
