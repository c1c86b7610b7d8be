// A rewritten paragraph moved in front of the rest of its page: the replay of the
// state before it, the balances that keep the page's content closed, and the limits.
#include <gtest/gtest.h>

#include "outside_fixture.hpp"
#include "text_fixture.hpp"
#include "zantorel/edit/styled.hpp"

namespace zantorel::edit {
namespace {

std::string written(std::span<const content::Operation> operations) {
    const base::ByteVec bytes = content::write_content(operations);
    std::string text(bytes.begin(), bytes.end());
    std::ranges::replace(text, '\n', ' ');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// The replay of the state before the end of the content.
std::string replay_of(std::string_view content) {
    const auto operations = content::parse_content(content).operations;
    auto replay = paragraph_state_replay(operations, operations.size());
    return replay ? written(*replay) : "error: " + replay.error().message();
}

TEST(ParagraphStateReplay, KeepsWhatIsInForceAndNothingThatPaints) {
    const std::string glyph_clip = "error: text inside a glyph clipping path cannot be expanded over later artwork";
    struct Case {
        const char* content;
        std::string replay;
    };
    const Case cases[] = {
        {"q 1 0 0 1 5 5 cm 0 0 10 10 re f Q", "n"},
        {"q 0 0 10 10 re W n", "q 0 0 10 10 re W n n"},
        {"BT /F1 12 Tf 10 20 Td (Hi) Tj", "BT /F1 12 Tf 10 20 Td ET n"},
        {"0 0 m 5 5 l b 0 0 m f*", "0 0 m 5 5 l h n 0 0 m n n"},
        {"BT 2 1 (a) \" ET", "BT 2 Tw 1 Tc ET n"},
        {"BT \" ET", "BT 0 Tw 0 Tc ET n"},
        {"BT 7 Tr (clip) Tj 0 Tr ET", glyph_clip},
        {"q BT 7 Tr (clip) Tj ET Q", "n"},
        {"/OC /L1 BDC /P << /MCID 0 >> BDC", "n /OC /L1 BDC"},
        {"/OC /L1 BDC EMC /Artifact BMC", "n"},
        {"Q 1 w", "Q 1 w n"},
        {"BT q 1 Tc Q ET", "BT q 1 Tc Q ET n"},
        {"/Im1 Do 0 0 m sh /P /MP /P << >> DP 1 0 0 RG 2 J", "0 0 m 1 0 0 RG 2 J n"},
        {"EMC EMC 0.5 g", "0.5 g n"},
    };
    for (const Case& c : cases) EXPECT_EQ(replay_of(c.content), c.replay) << c.content;
}

TEST(ParagraphStateReplay, Limits) {
    std::string deep;
    for (int i = 0; i < 1025; ++i) deep += "q ";
    EXPECT_EQ(replay_of(deep), "error: the paragraph's graphics state is too complex to expand safely");
    deep.resize(deep.size() - 2);
    EXPECT_NE(replay_of(deep).substr(0, 5), "error");
    std::string marked;
    for (int i = 0; i < 1025; ++i) marked += "/P BMC ";
    EXPECT_EQ(replay_of(marked), "error: the paragraph's graphics state is too complex to expand safely");

    const auto operations = content::parse_content("q Q").operations;
    EXPECT_TRUE(paragraph_state_replay(operations, 2));
    EXPECT_FALSE(paragraph_state_replay(operations, 3));
}

TEST(GraphicsStateBalance, EnclosesAnyList) {
    struct Case {
        const char* content;
        std::size_t saves, restores;
    };
    for (const Case& c : {Case{"", 1, 1}, Case{"q q Q", 1, 2}, Case{"Q Q q", 3, 2}, Case{"q 0 0 10 10 re W n n", 1, 2}}) {
        const auto balance = graphics_state_balance(content::parse_content(c.content).operations);
        ASSERT_TRUE(balance) << c.content;
        EXPECT_EQ(balance->leading_saves, c.saves) << c.content;
        EXPECT_EQ(balance->trailing_restores, c.restores) << c.content;
    }
    std::string restores;
    for (int i = 0; i < 1025; ++i) restores += "Q ";
    EXPECT_FALSE(graphics_state_balance(content::parse_content(restores).operations));
}

struct Page {
    cos::Document doc;
    std::vector<ContentPiece> pieces;
    content::PageContent content;
    std::vector<content::Operation> operations;
};

Page page_of(const std::vector<std::string>& streams) {
    Page p{testing::open_pdf(testing::text_page(streams)), {}, {}, {}};
    const auto page = content::page_at(p.doc, 0);
    p.pieces = page_content_pieces(p.doc, page->dict);
    p.content = join_content_pieces(p.pieces);
    p.operations = content::parse_content_from_vec(p.content.bytes).operations;
    return p;
}

const OperationList kParagraph{content::Operation("BT"), content::Operation("ET")};

TEST(ExpandParagraphToForeground, OneStreamPage) {
    Page p = page_of({"0 0 1 rg 0 0 100 100 re f BT /F1 10 Tf 10 10 Td (Old) Tj ET 1 0 0 rg 5 5 20 20 re f"});
    // The old paragraph's show is taken out by the plan and is the position.
    std::map<std::size_t, OperationList> plan{{6, {}}};
    auto contents = expand_paragraph_to_foreground(p.doc, p.pieces, p.content, p.operations, 6, std::move(plan), kParagraph);
    ASSERT_TRUE(contents) << contents.error().message();
    ASSERT_TRUE(store_page_contents(p.doc, content::page_at(p.doc, 0)->id, std::move(*contents), nullptr));
    const auto streams = testing::page_streams(p.doc);
    ASSERT_EQ(streams.size(), 1u);
    EXPECT_EQ(streams[0],
              "q\n0 0 1 rg 0 0 100 100 re f BT /F1 10 Tf 10 10 Td  ET 1 0 0 rg 5 5 20 20 re f\nQ\nq\n"
              "0 0 1 rg\n0 0 100 100 re\nn\nBT\n/F1 10 Tf\n10 10 Td\nET\nn\nBT\nET\nQ\n");
}

TEST(ExpandParagraphToForeground, SeveralStreamsAndLayers) {
    Page p = page_of({"Q /OC /L1 BDC /P << /MCID 0 >> BDC", "BT /F1 10 Tf (Old) Tj ET", "EMC EMC 0 0 5 5 re f"});
    auto contents = expand_paragraph_to_foreground(p.doc, p.pieces, p.content, p.operations, 3, {}, kParagraph);
    ASSERT_TRUE(contents) << contents.error().message();
    ASSERT_TRUE(store_page_contents(p.doc, content::page_at(p.doc, 0)->id, std::move(*contents), nullptr));
    const auto streams = testing::page_streams(p.doc);
    ASSERT_EQ(streams.size(), 3u);
    // The unmatched Q of the page and of the replay each get a save in front.
    EXPECT_EQ(streams[0], "q\nq\nQ /OC /L1 BDC /P << /MCID 0 >> BDC");
    EXPECT_EQ(streams[1], "BT /F1 10 Tf (Old) Tj ET");
    EXPECT_EQ(streams[2], "EMC EMC 0 0 5 5 re f\nQ\nq\nq\nQ\nn\n/OC /L1 BDC\nBT\nET\nEMC\nQ\n");

    const testing::TempDir dir;
    const std::string file = testing::save_to(dir, p.doc, "layers.pdf");
    const testing::Run check = testing::run("qpdf --check '" + file + "'");
    EXPECT_EQ(check.status, 0) << check.output;
}

TEST(ExpandParagraphToForeground, RefusesWhatItCannotReplay) {
    Page clip = page_of({"BT 7 Tr (x) Tj ET BT (Old) Tj ET"});
    EXPECT_EQ(expand_paragraph_to_foreground(clip.doc, clip.pieces, clip.content, clip.operations, 4, {}, kParagraph)
                  .error()
                  .message(),
              "text inside a glyph clipping path cannot be expanded over later artwork");
    EXPECT_EQ(expand_paragraph_to_foreground(clip.doc, clip.pieces, clip.content, clip.operations, 99, {}, kParagraph)
                  .error()
                  .message(),
              "the paragraph's graphics state is too complex to expand safely");

    Page big = page_of({"n"});
    std::vector<content::Operation> many(1'000'000, content::Operation("n"));
    EXPECT_TRUE(expand_paragraph_to_foreground(big.doc, big.pieces, big.content, many, many.size(), {}, kParagraph));
    many.emplace_back("n");
    EXPECT_EQ(expand_paragraph_to_foreground(big.doc, big.pieces, big.content, many, 0, {}, kParagraph).error().message(),
              "the paragraph's graphics state is too complex to expand safely");
}

}  // namespace
}  // namespace zantorel::edit
