// The text lines of a page and new text for one: read through the edit library,
// applied as one undo step labelled "Edit text", refused with the library's message.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"

namespace zantorel::engine {
namespace {

using namespace testing;

base::SharedBytes text_page() {
    return make_pdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 /MediaBox [0 0 612 792] >>",
                     "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
                     "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
                     "<< /Length 70 >>\nstream\nBT /F1 12 Tf 72 700 Td (First line) Tj 0 -20 Td (Second line) Tj ET\nendstream",
                     "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>",
                     "<< /Length 10 >>\nstream\nnot a pdf\nendstream"});
}

struct Opened : OpenedEngine {
    using OpenedEngine::OpenedEngine;
    std::vector<std::string> texts(std::uint64_t page) const {
        std::vector<std::string> out;
        for (const edit::TextRun& run : doc().page_text_runs(page)) out.push_back(run.text);
        return out;
    }
};

TEST(TextRunArms, LinesAreReadAndReplaced) {
    Opened o(text_page());
    EXPECT_EQ(o.texts(0), (std::vector<std::string>{"First line", "Second line"}));
    EXPECT_TRUE(o.texts(1).empty());  // content without text
    EXPECT_TRUE(o.texts(5).empty());  // no such page

    ASSERT_TRUE(o.engine.apply_edit(o.id, edits::ReplaceRunText{0, 1, "Changed \u20AC line"}));
    EXPECT_EQ(*o.doc().last_undo_label(), "Edit text");
    EXPECT_EQ(o.texts(0), (std::vector<std::string>{"First line", "Changed \u20AC line"}));
    ASSERT_TRUE(o.engine.undo(o.id));
    EXPECT_EQ(o.texts(0), (std::vector<std::string>{"First line", "Second line"}));

    const std::size_t steps = o.doc().editor()->undo.size();
    auto missing = o.engine.apply_edit(o.id, edits::ReplaceRunText{0, 2, "x"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind(), EngineError::Kind::PageEdit);
    EXPECT_EQ(missing.error().message(), "page 1 has no line 3");
    EXPECT_EQ(o.engine.apply_edit(o.id, edits::ReplaceRunText{0, 0, "\u05E9\u05B8"}).error().message(),
              "Hebrew points (niqqud) can't be written into a PDF yet; type the text without them");
    EXPECT_EQ(o.doc().editor()->undo.size(), steps);
    EXPECT_EQ(o.texts(0), (std::vector<std::string>{"First line", "Second line"}));
}

TEST(TextRunArms, RefusedWhenThePageTreeAndTheShownPagesDisagree) {
    Opened o(text_page());
    state_of(o.engine, o.id).summary.pages.pop_back();
    auto refused = o.engine.apply_edit(o.id, edits::ReplaceRunText{0, 0, "x"});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message().find("the page change was refused"), std::string::npos);
}

}  // namespace
}  // namespace zantorel::engine
