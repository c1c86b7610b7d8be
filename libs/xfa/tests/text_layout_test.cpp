// Text broken into lines in the standard metrics: words, character breaks, heights,
// baselines and alignment, runs of rich text, shrinking, underlines and references.
#include <gtest/gtest.h>

#include "zantorel/fonts/standard_text.hpp"
#include "zantorel/xfa/text_layout.hpp"

using namespace zantorel;
using namespace zantorel::xfa;

namespace {

TextStyle courier(double size = 10) {
    TextStyle style;
    style.family = StandardFamily::Courier;
    style.size = size;
    return style;
}

std::vector<std::string> run_texts(const LaidOutText& laid) {
    std::vector<std::string> texts;
    for (const TextRun& run : laid.runs) texts.push_back(run.text);
    return texts;
}

LaidOutText lay_out(std::string_view text, double width, const XfaPara& para = {}, const TextStyle& style = courier()) {
    return lay_out_text_lines(plain_text_paragraphs(text), {0, 0, width, 0}, para, style, {});
}

LayoutState state_with_page() {
    LayoutState state;
    state.pages.emplace_back();
    state.phase = LayoutPhase::Fresh;
    return state;
}

std::vector<const PageItem::Text*> texts_on(const LayoutState& state) {
    std::vector<const PageItem::Text*> texts;
    for (const PageItem& item : state.pages.back().items)
        if (const auto* text = item.as_text()) texts.push_back(text);
    return texts;
}

}  // namespace

TEST(TextWidths, ByFamily) {
    TextStyle style;
    style.size = 12;
    const double helvetica = fonts::helvetica_text_width("Width test", 12);
    EXPECT_DOUBLE_EQ(text_run_width(style, "Width test"), helvetica);
    style.bold = true;
    EXPECT_DOUBLE_EQ(text_run_width(style, "Width test"), helvetica * 1.04);
    style.family = StandardFamily::Times;
    EXPECT_DOUBLE_EQ(text_run_width(style, "Width test"), helvetica * 0.96);
    style.bold = false;
    style.italic = true;
    EXPECT_DOUBLE_EQ(text_run_width(style, "Width test"), helvetica * 0.92);
    // Courier counts characters, not bytes.
    EXPECT_DOUBLE_EQ(text_run_width(courier(10), "caf\xC3\xA9"), 24);
}

TEST(TextLines, WordsAndCharacterBreaks) {
    const LaidOutText two = lay_out("abc def", 40);
    EXPECT_EQ(run_texts(two), (std::vector<std::string>{"abc ", "def"}));
    EXPECT_EQ(two.runs[1].x, 0);

    const LaidOutText long_word = lay_out(std::string(16, 'a') + std::string(14, 'b'), 100);
    EXPECT_EQ(run_texts(long_word), (std::vector<std::string>{std::string(16, 'a'), std::string(14, 'b')}));

    // Words after a broken word go on its last line while they fit.
    EXPECT_EQ(run_texts(lay_out("abcdefghijkl mn op", 60)), (std::vector<std::string>{"abcdefghij", "kl mn op"}));
    // A character wider than the whole line still takes a line of its own.
    EXPECT_EQ(run_texts(lay_out("abc", 1)), (std::vector<std::string>{"a", "b", "c"}));
    // The first line holds the width less the indent.
    XfaPara indented;
    indented.text_indent = 20;
    const LaidOutText indent = lay_out("aaa bbb", 60, indented);
    EXPECT_EQ(run_texts(indent), (std::vector<std::string>{"aaa ", "bbb"}));
    EXPECT_EQ(indent.runs[0].x, 20);
    EXPECT_EQ(indent.runs[1].x, 0);
}

TEST(TextLines, ALongWordBreaksInLinearTime) {
    // 200,000 characters at one per line would take quadratic time if each piece were
    // measured again; under ASan that would not finish.
    const std::string word(200'000, 'x');
    const LaidOutText laid = lay_out(word, 6);
    ASSERT_EQ(laid.runs.size(), word.size());
    EXPECT_EQ(laid.runs.back().text, "x");
}

TEST(TextLines, ParagraphsAndHeights) {
    EXPECT_EQ(plain_text_paragraphs("a\r\nb").size(), 2u);
    EXPECT_EQ(plain_text_paragraphs("a\n\nb").size(), 3u);
    EXPECT_EQ(plain_text_paragraphs("a\rb\xE2\x80\xA8" "c\xE2\x80\xA9" "d").size(), 4u);
    const struct {
        const char* text;
        std::optional<double> line_height;
        double height;
    } cases[] = {
        {"aaaa bbbb", std::nullopt, 23}, {"aaaa bbbb", 14, 28}, {"a\n\nb", std::nullopt, 34.5},
        {"a\n", std::nullopt, 11.5},     {"", std::nullopt, 0},  {"\n", std::nullopt, 11.5},
    };
    for (const auto& c : cases) {
        XfaPara para;
        para.line_height = c.line_height;
        EXPECT_NEAR(text_block_height(plain_text_paragraphs(c.text), 30, para, courier(), {}), c.height, 1e-9)
            << c.text;
    }
    XfaPara spaced;
    spaced.space_above = 2;
    spaced.space_below = 3;
    // Spacing counts for each paragraph but moves only the first line.
    const LaidOutText laid =
        lay_out_text_lines(plain_text_paragraphs("a\nb"), {0, 100, 100, 0}, spaced, courier(), {});
    EXPECT_NEAR(laid.height, 23 + 10, 1e-9);
    const double baseline = 11.5 - 0.5 * (11.5 - 8) - 0.8;
    EXPECT_NEAR(laid.runs[0].y, 102 + baseline, 1e-9);
    EXPECT_NEAR(laid.runs[1].y, 102 + 11.5 + baseline, 1e-9);
}

TEST(TextLines, AlignmentAndRuns) {
    XfaPara right;
    right.h_align = HAlign::Right;
    right.margin_left = 5;
    right.margin_right = 5;
    // The trailing space of the line is not counted.
    const LaidOutText aligned = lay_out("ab cd", 30, right);
    ASSERT_EQ(run_texts(aligned), (std::vector<std::string>{"ab ", "cd"}));
    EXPECT_NEAR(aligned.runs[0].x, 5 + 20 - 12, 1e-9);
    EXPECT_NEAR(aligned.runs[1].x, 5 + 20 - 12, 1e-9);
    XfaPara center;
    center.h_align = HAlign::Center;
    center.v_align = VAlign::Bottom;
    const LaidOutText centred =
        lay_out_text_lines(plain_text_paragraphs("ab"), {10, 0, 40, 50}, center, courier(), {});
    EXPECT_NEAR(centred.runs[0].x, 10 + 14, 1e-9);
    EXPECT_NEAR(centred.runs[0].y, 50 - 0.5 * (11.5 - 8) - 0.8, 1e-9);
    XfaPara justify;
    justify.h_align = HAlign::Justify;
    EXPECT_EQ(lay_out("ab", 40, justify).runs[0].x, 0);
    // Wider than the box: starts at the left.
    EXPECT_EQ(lay_out("abcdefgh", 40, right).runs.size(), 2u);

    // Rich text: runs join while the style stays; a paragraph's own alignment comes first;
    // a larger run raises its line.
    RichParagraph paragraph;
    paragraph.align = HAlign::Right;
    paragraph.runs.push_back({{}, "plain ", std::nullopt});
    paragraph.runs.push_back({{}, "more ", std::nullopt});
    RunStyle bold;
    bold.bold = true;
    bold.size = 20;
    paragraph.runs.push_back({bold, "big", std::nullopt});
    paragraph.runs.push_back({{}, "", std::string("ref")});
    const TextResolver resolver = [](std::string_view reference) { return std::string(reference) + "!"; };
    const LaidOutText rich = lay_out_text_lines({paragraph}, {0, 0, 400, 0}, XfaPara{}, courier(), resolver);
    ASSERT_EQ(run_texts(rich), (std::vector<std::string>{"plain more ", "big", "ref!"}));
    EXPECT_TRUE(rich.runs[1].style.bold);
    EXPECT_EQ(rich.runs[1].style.size, 20);
    EXPECT_NEAR(rich.runs[1].x - rich.runs[0].x, 66, 1e-9);
    EXPECT_NEAR(rich.runs[2].x + 24, 400, 1e-9);
    EXPECT_NEAR(rich.height, 23, 1e-9);
}

TEST(PlaceText, ShrinksUntilItFits) {
    const struct {
        const char* text;
        LayoutRect box;
        double factor;
    } cases[] = {
        {"aaaa bbbb", {0, 0, 40, 25}, 1},           // 23 high fits under 26
        {"aaaa bbbb cccc", {0, 0, 40, 32}, 0.95},   // 34.5 high fits under 32 / 0.95 + 1
        {"aaa bbb", {0, 0, 40, 10}, 0.95},          // widened to 42.1 it takes one line
        {"aaaa bbbb cccc", {0, 0, 40, 25}, 0.7},    // even 0.75 leaves it too tall
        {"aaaa bbbb cccc dddd eeee ffff gggg", {0, 0, 40, 25}, 0.7},  // far too large
        {"aaaa bbbb cccc", {0, 0, 40, 3}, 1},       // under 4 points: never shrunk
    };
    for (const auto& c : cases) {
        LayoutState state = state_with_page();
        XfaFont font;
        ASSERT_TRUE(place_text(state, XfaValue{std::string(c.text)}, c.box, font, {}));
        const auto texts = texts_on(state);
        ASSERT_FALSE(texts.empty()) << c.text;
        EXPECT_NEAR(texts.front()->style.size, 10 * c.factor, 1e-9) << c.text;
    }
    // The first factor is the first that fits, checked at the widened width.
    LayoutState state = state_with_page();
    ASSERT_TRUE(place_text(state, XfaValue{std::string("aaaa bbbb cccc")}, {100, 200, 40, 25}, XfaFont{}, {}));
    const auto texts = texts_on(state);
    EXPECT_NEAR(texts[0]->x, 100, 1e-9);
    EXPECT_GT(texts[0]->y, 200);
    LayoutState none = state_with_page();
    ASSERT_TRUE(place_text(none, XfaValue{XfaLine{}}, {0, 0, 10, 10}, XfaFont{}, {}));
    EXPECT_TRUE(none.pages.back().items.empty());
}

TEST(PlaceText, UnderlinesComeFirst) {
    TextStyle style = courier();
    style.underline = true;
    style.r = 1;
    LayoutState state = state_with_page();
    ASSERT_TRUE(emit_text_runs(state, {{"ab", style, 10, 50}, {"   ", style, 30, 50}}));
    const auto& items = state.pages.back().items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(*items[0].as_line(), (PageItem::Line{10, 51, 22, 51, 0.6, 1, 0, 0, false}));
    EXPECT_TRUE(items[1].as_text());
    EXPECT_EQ(items[2].as_line()->x1, 48);  // blanks give their underline only
}

TEST(TextReferences, PageNumbersAndFieldValues) {
    XfaTemplate form;
    form.page_number_fields = {{"pg", PageNumberKind::PageNumber}, {"of", PageNumberKind::PageCount},
                               {"pg", PageNumberKind::PageCount}};
    LayoutState state;
    state.form = &form;
    state.pages.resize(2);
    state.field_values = {{"name", "Ada"}, {"pg", "shadowed"}};
    EXPECT_EQ(resolve_text_reference(state, "pg"), "2");
    EXPECT_EQ(resolve_text_reference(state, "of"), kPageCountPlaceholder);
    EXPECT_EQ(resolve_text_reference(state, "name"), "Ada");
    EXPECT_EQ(resolve_text_reference(state, "Name"), "");
    EXPECT_EQ(resolve_text_reference(state, "missing"), "");

    // An embedded reference that resolves to nothing draws nothing.
    RichParagraph paragraph;
    paragraph.runs.push_back({{}, "", std::string("missing")});
    ASSERT_TRUE(place_text(state, XfaValue{XfaValue::Rich{paragraph}}, {0, 0, 100, 20}, XfaFont{}, {}));
    EXPECT_TRUE(state.pages.back().items.empty());
}
