// The dialog's settings as a job asks for them, and the texts of progress and results.
#include <gtest/gtest.h>

#include "zantorel/gui/ocr/runs.hpp"
#include "zantorel/gui/ocr/workers.hpp"

namespace zantorel::gui::ocr {
namespace {

TEST(OcrSettings, RangeStaysWithinTheDocument) {
    struct Case {
        std::uint64_t from, to, pages, from_after, to_after;
    };
    const Case cases[] = {
        {7, 9, 5, 5, 5},  // kept from a longer document
        {0, 0, 5, 1, 1},  {4, 2, 5, 2, 2}, {2, 4, 5, 2, 4}, {3, 3, 0, 1, 1},
    };
    for (const Case& c : cases) {
        OcrSettings s;
        s.from = c.from;
        s.to = c.to;
        repair_range(s, c.pages);
        EXPECT_EQ(std::pair(s.from, s.to), std::pair(c.from_after, c.to_after)) << c.from << ".." << c.to;
    }
}

TEST(OcrSettings, PagesAndOptionsOfTheJob) {
    OcrSettings s;
    EXPECT_EQ(chosen_pages(s, 6), engine::PageList{});
    s.page_choice = OcrPageChoice::CurrentPage;
    EXPECT_EQ(chosen_pages(s, 6), engine::PageList{6});
    s.page_choice = OcrPageChoice::Range;
    s.from = 3;
    s.to = 5;
    EXPECT_EQ(chosen_pages(s, 6), (engine::PageList{2, 3, 4}));
    s.from = 0;
    s.to = 1;
    EXPECT_EQ(chosen_pages(s, 6), engine::PageList{0});

    EXPECT_EQ(job_options(s), engine::OcrOptions{});
    s.dpi = 150;
    s.also_pages_with_text = true;
    const engine::OcrOptions options = job_options(s);
    EXPECT_EQ(options.dpi, 150.0f);
    EXPECT_FALSE(options.skip_pages_with_text);
    EXPECT_EQ(options.language, "en");
}

TEST(OcrTexts, ProgressNeverPassesTheTotal) {
    EXPECT_EQ(page_progress_text(0, 3), "Recognizing text… page 1 of 3");
    EXPECT_EQ(page_progress_text(3, 3), "Recognizing text… page 3 of 3");
    EXPECT_EQ(page_progress_text(0, 0), "Recognizing text… page 1 of 1");
    EXPECT_EQ(file_progress_text(1, 2), "Recognizing text… file 2 of 2");
    EXPECT_EQ(file_progress_text(9, 2), "Recognizing text… file 2 of 2");
}

TEST(OcrTexts, ResultsCountWordsPagesAndFiles) {
    EXPECT_EQ(document_summary(1, 1, 0), "Recognized 1 word on 1 page");
    EXPECT_EQ(document_summary(0, 0, 0), "Recognized 0 words on 0 pages");
    EXPECT_EQ(document_summary(12, 3, 1), "Recognized 12 words on 3 pages; 1 page already had text");
    EXPECT_EQ(document_summary(5, 1, 2), "Recognized 5 words on 1 page; 2 pages already had text");
    EXPECT_EQ(files_summary(10, 1, {"b.pdf: the file is damaged"}),
              "Recognized 10 words in 1 file; failed: b.pdf: the file is damaged");
    EXPECT_EQ(files_summary(0, 0, {"the models are missing"}), "Recognized 0 words in 0 files; failed: the models are missing");
    EXPECT_EQ(files_summary(30, 2, {"a: x", "b: y"}), "Recognized 30 words in 2 files; failed: a: x; b: y");
    EXPECT_EQ(files_summary(0, 3, {}), "Recognized 0 words in 3 files");
}

}  // namespace
}  // namespace zantorel::gui::ocr
