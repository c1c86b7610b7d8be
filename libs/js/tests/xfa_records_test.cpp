// The XFA records' own rules: cutting message texts and results by characters, the
// class names, and deadlines that never wrap.
#include <gtest/gtest.h>

#include "zantorel/js/xfa/host.hpp"
#include "zantorel/js/xfa_request.hpp"

using namespace zantorel::js;
using Clock = std::chrono::steady_clock;

TEST(XfaRecords, MessageTextsAreCutByCharacters) {
    EXPECT_EQ(cut_script_text(std::string(4096, 'a')), std::string(4096, 'a'));
    EXPECT_EQ(cut_script_text(std::string(4097, 'a')), std::string(4096, 'a') + "\u2026");
    // Two-byte characters: the cut falls between characters, not bytes.
    std::string umlauts;
    for (int i = 0; i < 4100; ++i) umlauts += "\u00e4";
    const std::string cut = cut_script_text(umlauts);
    EXPECT_EQ(cut, umlauts.substr(0, 2 * 4096) + "\u2026");
    EXPECT_EQ(count_characters(cut), 4097u);
}

TEST(XfaRecords, ResultsAreCutWithANote) {
    XfaReply exact;
    exact.result = std::string(kMaxResultCharacters, 'r');
    exact.cut_result();
    EXPECT_EQ(exact.result->size(), kMaxResultCharacters);
    EXPECT_TRUE(exact.notes.empty());

    XfaReply longer;
    longer.notes = {"earlier"};
    std::string text;
    for (std::uint64_t i = 0; i <= kMaxResultCharacters; ++i) text += "\u20ac";
    longer.result = text;
    longer.cut_result();
    EXPECT_EQ(count_characters(*longer.result), kMaxResultCharacters);
    EXPECT_EQ(longer.result->size(), 3 * kMaxResultCharacters);
    EXPECT_EQ(longer.notes, (std::vector<std::string>{"earlier",
                                                      "the script's result was longer than 65536 characters; it was cut"}));

    XfaReply none;
    none.cut_result();
    EXPECT_TRUE(none.notes.empty());
}

TEST(XfaRecords, ClassNames) {
    EXPECT_EQ(xfa_class_name(XfaNodeKind::ExclGroup), "exclGroup");
    EXPECT_EQ(xfa_class_name(XfaNodeKind::None), "subform");
    EXPECT_EQ(xfa_class_name(XfaNodeKind::Form), "form");
}

TEST(XfaRecords, DeadlinesSaturate) {
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(deadline_after(start, {3, 500'000'000}), start + std::chrono::milliseconds(3500));
    EXPECT_EQ(deadline_after(start, {~std::uint64_t{0}, 0}), Clock::time_point::max());
    EXPECT_EQ(deadline_after(Clock::time_point::max() - std::chrono::seconds(1), {2, 0}), Clock::time_point::max());
}
