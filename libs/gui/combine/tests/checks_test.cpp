// The page-range input of a row and the check of an input, on files qpdf made.
#include <gtest/gtest.h>

#include "combine_files.hpp"
#include "zantorel/gui/combine/adding.hpp"
#include "zantorel/gui/combine/checks.hpp"

namespace zantorel::gui::combine {
namespace {

using testing::CombineFiles;
using Pages = std::vector<std::uint64_t>;

TEST(PageRangeInput, ReadsTheTextInTheOrderWritten) {
    struct Case {
        std::string text;
        std::uint64_t count;
        PageRangeResult summary;
        std::expected<Pages, std::string> list;
    };
    const std::vector<Case> cases{
        {"", 5, PageRangeSummary{5, 0}, Pages{0, 1, 2, 3, 4}},
        {" \t\u00a0", 3, PageRangeSummary{3, 0}, Pages{0, 1, 2}},
        {"", 0, PageRangeSummary{0, 0}, Pages{}},
        {"3, 1", 5, PageRangeSummary{2, 2}, Pages{2, 0}},
        {"2, 2", 5, PageRangeSummary{2, 1}, Pages{1, 1}},
        {"1-3, 6", 8, PageRangeSummary{4, 0}, Pages{0, 1, 2, 5}},
        {"9", 5, std::unexpected("page 9 is out of range (1\u20135)"), std::unexpected("page 9 is out of range (1\u20135)")},
    };
    for (const Case& c : cases) {
        PageRangeInput input{c.text, c.count, std::nullopt};
        EXPECT_EQ(input.pages(), c.summary) << c.text;
        EXPECT_EQ(input.page_list(), c.list) << c.text;
    }
}

TEST(PageRangeInput, KeepsOnlyTheLastReading) {
    PageRangeInput input{"7", 5, std::nullopt};
    const PageRangeResult failed = input.pages();
    ASSERT_FALSE(failed);
    // The cached message comes back, and the first page is none without reading again.
    input.page_count = 10;
    EXPECT_EQ(input.pages(), failed);
    EXPECT_EQ(input.first_page(), std::nullopt);
    input.page_range = "2";
    EXPECT_EQ(input.first_page(), 1u);  // another text is read, the cache is left alone
    EXPECT_EQ(input.page_range_cache->text, "7");
    EXPECT_EQ(input.pages(), (PageRangeSummary{1, 1}));
    input.page_range = "7";
    EXPECT_EQ(input.pages(), (PageRangeSummary{1, 6}));  // changed back: read again
}

struct CheckCase {
    std::string file;
    std::optional<std::string> password;
    std::optional<std::string> status;
    InputLock lock;
    std::vector<std::string> warnings;
    std::uint64_t pages;
};

TEST(CheckCombineInput, TellsLockedRestrictedAndProtectedFilesApart) {
    const std::string unlocked = "Unlocked: the combined file won't be password-protected";
    const std::vector<CheckCase> cases{
        {"a.pdf", std::nullopt, std::nullopt, InputLock::None, {}, 5},
        // Its pages can't be counted without the password.
        {"locked.pdf", std::nullopt, "Password-protected", InputLock::NeedsPassword, {}, 0},
        {"locked.pdf", "u", std::nullopt, InputLock::None, {unlocked}, 5},
        {"locked.pdf", "o", std::nullopt, InputLock::None, {unlocked}, 5},
        {"owner.pdf", std::nullopt, std::nullopt, InputLock::None,
         {"Protected: the combined file won't keep its security settings"}, 3},
        {"restricted.pdf", std::nullopt, "Its security settings don't allow copying pages", InputLock::Restricted, {}, 3},
        {"restricted.pdf", "o", std::nullopt, InputLock::None, {unlocked}, 3},
        {"locked-restricted.pdf", "u",
         "Opened, but its security settings don't allow combining. Enter the permissions password.",
         InputLock::Restricted, {}, 3},
    };
    const CombineFiles& files = CombineFiles::get();
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.file + " " + c.password.value_or("(none)"));
        auto check = check_combine_input(files.bytes(c.file), c.password ? make_password(*c.password) : nullptr);
        ASSERT_TRUE(check);
        EXPECT_EQ(check->status, c.status);
        EXPECT_EQ(check->lock, c.lock);
        EXPECT_EQ(check->warnings, c.warnings);
        EXPECT_EQ(check->page_count, c.pages);
        if (!c.status) { EXPECT_EQ(check->pages->size(), c.pages); }
    }
}

TEST(CheckCombineInput, AWrongPasswordAndAnUnreadableFileAreFailures) {
    const CombineFiles& files = CombineFiles::get();
    auto wrong = check_combine_input(files.bytes("locked.pdf"), make_password("nope"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().text, std::nullopt);
    auto junk = check_combine_input(base::SharedBytes::copy_of(std::string_view("%PDF-1.7 nothing here")), nullptr);
    ASSERT_FALSE(junk);
    EXPECT_TRUE(junk.error().text && !junk.error().text->empty());
}

TEST(ApplyCheck, KeepsTheNoteFirstAndReadsThePagesAgain) {
    CombineFile row;
    row.note = "Includes unsaved changes";
    row.range.page_range = "4";
    row.range.page_count = 3;
    EXPECT_FALSE(row.range.pages());
    const CombineFiles& files = CombineFiles::get();
    for (int i = 0; i < 2; ++i) {
        const std::uint64_t before = row.generation;
        apply_check(row, *check_combine_input(files.bytes("owner.pdf"), nullptr), nullptr);
        EXPECT_GT(row.generation, before);
        ASSERT_EQ(row.warnings.size(), 2u);
        EXPECT_EQ(row.warnings[0], "Includes unsaved changes");
    }
    apply_check(row, *check_combine_input(files.bytes("a.pdf"), nullptr), nullptr);
    EXPECT_EQ(row.range.pages(), (PageRangeSummary{1, 3}));  // 4 of 5 pages now
    apply_check(row, unreadable_input_check("the file is damaged"), nullptr);
    EXPECT_EQ(row.status, "Can't be read: the file is damaged");
    EXPECT_TRUE(row.unreadable());
}

TEST(PrepareCombineSource, AFileThatCantBeConvertedIsARowThatCantBeRead) {
    auto prepared = prepare_combine_source({std::nullopt, "report.docx", std::nullopt,
                                            base::SharedBytes::copy_of(std::string_view("PK\x03\x04 word")), std::nullopt});
    ASSERT_TRUE(prepared.check);
    EXPECT_EQ(prepared.check->status,
              "Can't be read: this file type can't be converted; use a PDF, an image or a .txt file");
    auto text = prepare_combine_source(
        {std::nullopt, "notes.txt", std::nullopt, base::SharedBytes::copy_of(std::string_view("hello")), std::nullopt});
    ASSERT_TRUE(text.check);
    EXPECT_EQ(text.check->status, std::nullopt);
    EXPECT_EQ(text.check->page_count, 1u);
}

}  // namespace
}  // namespace zantorel::gui::combine
