// The walk over text operations, the text-state operations, Form XObjects, the
// number format of generated content and the writing mode of fonts.
#include <gtest/gtest.h>

#include "text_fixture.hpp"

namespace zantorel::edit {
namespace {

using testing::walk;

std::string repeated(std::string_view piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
}

TEST(TextWalk, ShownTextSpacingAndAdvance) {
    // Helvetica A and B are 667 units wide.
    auto w = walk("BT /F1 10 Tf 100 700 Td [(A) -300 (B)] TJ 0 -20 Td [(A) -150 (B)] TJ [-500 -500] TJ (C) Tj ET");
    ASSERT_EQ(w.text.size(), 3u);
    EXPECT_EQ(w.text[0].text, "A B");
    EXPECT_EQ(w.text[1].text, "AB");
    EXPECT_NEAR(w.text[1].advance, 6.67 + 6.67 + 1.5, 1e-9);
    // A TJ of numbers only moves the pen and makes no record.
    EXPECT_NEAR(w.text[2].start_x, 100 + 14.84 + 10, 1e-9);
    EXPECT_EQ(w.text[2].operation, 7u);
    // The word spaces of a justified line, shrunk to 0.19 of the size, are spaces; a
    // kern of a tenth is not.
    auto justified = walk("BT /F1 10 Tf 100 700 Td [(A) -190 (B) -100 (C)] TJ ET");
    ASSERT_EQ(justified.text.size(), 1u);
    EXPECT_EQ(justified.text[0].text, "A BC");

    const TextOperation& a = w.text[0];
    EXPECT_EQ(a.font_resource, "F1");
    EXPECT_EQ(a.font_name, "Helvetica");
    EXPECT_EQ(a.glyph_count, 2u);
    EXPECT_EQ(a.start_y, 700);
    EXPECT_NEAR(a.end_x, 100 + 6.67 + 3 + 6.67, 1e-9);
    EXPECT_NEAR(a.box.y0, 700 - 2.5, 1e-9);  // the font's descent and ascent
    EXPECT_NEAR(a.box.y1, 700 + 9, 1e-9);
    EXPECT_EQ(a.text_object, 1u);
    EXPECT_EQ(a.bt_operation, 0u);
    EXPECT_TRUE(a.all_codes_mapped);
}

TEST(TextWalk, AMoveBeforeTheFirstGlyphOnlyCarriesThePen) {
    // Whatever moves the pen before the first glyph (a number, after an empty string or
    // not), the record's start, box and text matrix begin at that glyph, 20 along; its
    // advance is still the pen's whole move, and the move is no word gap of its text.
    for (const char* shown : {"[-2000 (A) -300 (B)]", "[() -1000 -1000 (A) -300 (B)]"}) {
        SCOPED_TRACE(shown);
        auto w = walk(std::string("BT /F1 10 Tf 100 700 Td ") + shown + " TJ (C) Tj ET");
        ASSERT_EQ(w.text.size(), 2u);
        const TextOperation& a = w.text[0];
        EXPECT_EQ(a.text, "A B");
        EXPECT_NEAR(a.start_x, 120, 1e-9);
        EXPECT_NEAR(a.box.x0, 120, 1e-9);
        EXPECT_NEAR(a.box.x1, 120 + 6.67 + 3 + 6.67, 1e-9);
        EXPECT_NEAR(a.text_matrix.e, 120, 1e-9);
        EXPECT_NEAR(a.end_x, a.box.x1, 1e-9);
        EXPECT_NEAR(a.advance, 20 + 6.67 + 3 + 6.67, 1e-9);
        EXPECT_NEAR(a.gaps, 3, 1e-9);
        EXPECT_NEAR(w.text[1].start_x, a.end_x, 1e-9);
    }
}

TEST(TextWalk, LetterSpacingAfterTheLastGlyphIsNoPartOfTheBox) {
    // A row spread to its edge as Ghostscript writes it: "W" then ".E" with 10.79 of
    // letter spacing, then "aton" placed from the start of ".E" where the E ends
    // (Helvetica's period is 278 units wide, E 667). The E's spacing carries the pen but
    // its box ends at the E, where "aton" begins; the wide spacing after the period
    // parts the words as pdftotext reads them ("W. Eaton").
    auto w = walk("BT /F1 10 Tf 100 700 Td (W) Tj 10.79 Tc 9.44 0 Td (.E) Tj 0 Tc 20.24 0 Td (aton) Tj ET");
    ASSERT_EQ(w.text.size(), 3u);
    const TextOperation& spread = w.text[1];
    EXPECT_EQ(spread.text, ". E");
    EXPECT_NEAR(spread.box.x0, 109.44, 1e-9);
    EXPECT_NEAR(spread.box.x1, 109.44 + 2.78 + 10.79 + 6.67, 1e-9);
    EXPECT_NEAR(spread.box.x1, w.text[2].box.x0, 1e-9);
    EXPECT_NEAR(spread.end_x, spread.box.x1 + 10.79, 1e-9);
    EXPECT_NEAR(spread.advance, 2.78 + 6.67 + 2 * 10.79, 1e-9);
    // Letter spacing a move between two letters takes back sets them tight: a word in a
    // letter-spaced row, as float.pdf's ". The" (0.7581 Tc at size 1 and [(.T)757.6(h)
    // 759.6(e)] TJ); the period's spacing, not taken back, stays a word space.
    auto taken_back = walk("BT /F1 10 Tf 100 700 Td 7.581 Tc [(.T) 757.6 (h) 759.6 (e)] TJ ET");
    ASSERT_EQ(taken_back.text.size(), 1u);
    EXPECT_EQ(taken_back.text[0].text, ". The");
    EXPECT_NEAR(taken_back.text[0].gaps, 7.581, 1e-9);
    // Letter spacing narrower than a word space keeps the letters of one word, and a
    // negative one still ends the box at the pen.
    for (const char* spacing : {"1 Tc", "-0.5 Tc"}) {
        SCOPED_TRACE(spacing);
        auto tight = walk(std::string("BT /F1 10 Tf 100 700 Td ") + spacing + " (AB) Tj ET");
        ASSERT_EQ(tight.text.size(), 1u);
        EXPECT_EQ(tight.text[0].text, "AB");
        EXPECT_NEAR(tight.text[0].box.x1, tight.text[0].end_x - std::max(0.0, tight.text[0].state.char_spacing),
                    1e-9);
    }
}

TEST(TextWalk, AccentsSetOverLettersReadAsAccentedLetters) {
    // Times-Roman in the standard encoding has the accents but no accented letters,
    // as TeX's older fonts: f 333 units wide, the diaeresis (0xC8), acute (0xC2) and
    // cedilla (0xCB) 333, u 500, c and a 444, the dotless i (0xF5) 278.
    struct Case {
        const char* shown;
        const char* read;
    };
    const Case cases[] = {
        {"[(f) -83 <c8> 416 (ur)]", "f\u00FCr"},  // the accent first, over the letter after it
        {"[(c) 388 <cb>]", "\u00E7"},             // the accent after its letter, moved back over it
        {"[<c2> 361 <f5>]", "\u00ED"},            // over the dotless i
        {"[(a) <c8> (u)]", "a\u00A8u"},           // beside the letters, over neither
        {"[<c8> 361 (q)]", "q\u0308"},  // over a letter with no single character with it: the combining mark after it
        {"[<c8> 361 <c8> 361 (u)]", "\u00A8\u00FC"},  // one accent a letter
    };
    std::string content = "BT /F3 10 Tf 100 700 Td ";
    for (const Case& c : cases) content += std::string(c.shown) + " TJ 0 -20 Td ";
    const auto w = walk(content + "ET", "/F3 << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman /Encoding /StandardEncoding >>");
    ASSERT_EQ(w.text.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(w.text[i].text, cases[i].read) << cases[i].shown;
    // The accented letter keeps the glyphs it is drawn with.
    EXPECT_EQ(w.text[0].glyph_count, 4u);
}

TEST(TextWalk, StateOperatorsAndTheirDefaults) {
    auto w = walk("(lost) Tj BT (lost too) Tj /F9 12 Tf 2 0 0 2 0 0 cm 5 Tc 3 Tw 1 Ts /x Tz 1.5 Tr 14 TL (a) Tj "
                  "0 -10 TD 7 8 (b) \" Q Q (c) ' ET");
    ASSERT_EQ(w.text.size(), 3u);
    const TextWalkState& s = w.text[0].state;
    EXPECT_EQ(w.text[0].font_name, "Helvetica");  // a missing resource reads as Helvetica
    EXPECT_EQ(s.char_spacing, 5);
    EXPECT_EQ(s.word_spacing, 3);
    EXPECT_EQ(s.rise, 1);
    EXPECT_EQ(s.horizontal_scaling, 1.0);
    EXPECT_EQ(s.render_mode, -1);
    EXPECT_EQ(s.leading, 14);
    EXPECT_EQ(w.text[0].font_size, 24);  // the size through the CTM
    // TD set the leading to 10; " set Tw and Tc and moved a line.
    EXPECT_EQ(w.text[1].state.leading, 10);
    EXPECT_EQ(w.text[1].state.word_spacing, 7);
    EXPECT_EQ(w.text[1].state.char_spacing, 8);
    EXPECT_NEAR(w.text[1].start_y, -20 * 2 + 1 * 2, 1e-9);
    // Empty Qs change nothing; ' moves one more line.
    EXPECT_NEAR(w.text[2].start_y, -30 * 2 + 2, 1e-9);
    EXPECT_EQ(w.text[2].state.char_spacing, 8);
}

TEST(TextWalk, SavedStatesAreCappedAndSharedLists) {
    // Past the cap q is only counted; the matching Qs then leave the state alone and
    // the saved ones restore it.
    const std::string content = "BT /F1 10 Tf 1 0 0 rg " + repeated("q ", 4100) + "/F2 20 Tf " + repeated("Q ", 4100) +
                                "(x) Tj (y) Tj ET";
    auto w = walk(content);
    ASSERT_EQ(w.text.size(), 2u);
    EXPECT_EQ(w.text[0].font_resource, "F1");
    EXPECT_EQ(w.text[0].state.font_size, 10);
    EXPECT_TRUE(w.record.saved.empty());
    EXPECT_EQ(w.record.saves_beyond_limit, 0u);
    // The records share the colour list and the font of their state.
    EXPECT_EQ(w.text[0].state.colour.get(), w.text[1].state.colour.get());
    EXPECT_EQ(w.text[0].state.font.get(), w.text[1].state.font.get());

    auto deep = walk(repeated("q ", 4100));
    EXPECT_EQ(deep.record.saved.size(), kMaxSavedTextStates);
    EXPECT_EQ(deep.record.saves_beyond_limit, 4u);
}

TEST(TextWalk, ActualTextSpansAndMarkedContent) {
    auto w = walk("/P <</MCID 0>> BDC /Span <</ActualText (fi)>> BDC BT /F1 10 Tf 10 10 Td (f) Tj (i) Tj ET EMC EMC "
                  "BT /F1 10 Tf (x) Tj ET");
    ASSERT_EQ(w.text.size(), 2u);
    const TextOperation& fi = w.text[0];
    EXPECT_EQ(fi.text, "fi");
    EXPECT_TRUE(fi.from_actual_text);
    EXPECT_EQ(fi.operation, 5u);
    EXPECT_EQ(fi.extra_operations, std::vector<std::size_t>{6});
    EXPECT_EQ(fi.actual_text_markers, std::vector<std::size_t>{1});
    EXPECT_EQ(fi.glyph_count, 2u);
    EXPECT_EQ(fi.block, 0u);
    EXPECT_EQ(fi.start_x, fi.box.x0);
    EXPECT_EQ(fi.end_x, fi.box.x1);
    EXPECT_NEAR(fi.box.x1 - fi.box.x0, (278 + 222) / 100.0, 1e-9);  // f and i
    EXPECT_FALSE(w.text[1].block.has_value());

    // Not honoured: the two records stay.
    EXPECT_EQ(walk("/Span <</ActualText (fi)>> BDC BT /F1 10 Tf (f) Tj (i) Tj ET EMC", "", {}, false).text.size(), 2u);
    // A Hebrew ActualText marks the record right to left.
    EXPECT_TRUE(walk("/Span <</ActualText <FEFF05D005D1>>> BDC BT /F1 10 Tf (ab) Tj ET EMC").text[0].actual_text_rtl);

    // The 257th sequence is not tracked; each EMC still closes the innermost tracked one.
    const std::string deep = "/P <<>> BDC " + repeated("/Span BMC ", 255) + "/P BMC BT /F1 10 Tf (a) Tj ET " +
                             repeated("EMC ", 255) + "BT /F1 10 Tf (b) Tj ET EMC BT /F1 10 Tf (c) Tj ET";
    auto nested = walk(deep);
    ASSERT_EQ(nested.text.size(), 3u);
    EXPECT_EQ(nested.text[0].block, 0u);
    EXPECT_EQ(nested.text[1].block, 0u);
    EXPECT_FALSE(nested.text[2].block.has_value());
}

TEST(TextWalk, FontsAreCachedByResourcesAndName) {
    auto w = walk("BT /F1 10 Tf (a) Tj ET", "/F3 7 0 R",
                  {{"<< /Type /Font /Subtype /Type3 /Name /ZTJapanese /FontMatrix [0.001 0 0 0.001 0 0] "
                    "/FontDescriptor << /FontName /BIZUDPGothic-Regular >> /FirstChar 1 /LastChar 1 /Widths [500] >>"}});
    FontCache cache;
    TextWalkRecord record;
    const auto ops = content::parse_content(std::string_view("BT /F1 10 Tf (a) Tj /F3 10 Tf <01> Tj ET")).operations;
    auto page = walk_text_operations(w.doc, ops, testing::page_fonts(w.doc), cache, record, nullptr, true);
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(*page[1].fallback_base, "BIZUDPGothic-Regular");
    EXPECT_FALSE(page[0].fallback_base);

    // A form's /F1 is another font than the page's.
    cos::Dictionary form_fonts;
    form_fonts.set("F1", cos::Object::reference(5, 0));
    cache.set_resources(1);
    auto form = walk_text_operations(w.doc, ops, form_fonts, cache, record, nullptr, true);
    EXPECT_EQ(form[0].font_name, "Times-Bold");
    cache.set_resources(0);
    EXPECT_EQ(walk_text_operations(w.doc, ops, form_fonts, cache, record, nullptr, true)[0].font_name, "Helvetica");

    std::vector<FormInvocation> calls;
    const auto with_do = content::parse_content(std::string_view("q /Fm1 Do Q /Im2 Do 5 Do")).operations;
    walk_text_operations(w.doc, with_do, form_fonts, cache, record, &calls, true);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].name, "Im2");
    EXPECT_EQ(calls[1].operation, 3u);
}

TEST(TextWalk, LastFillColour) {
    using content::Operation;
    const auto rgb = [](std::string_view content) {
        return last_fill_rgb(content::parse_content(content).operations);
    };
    using Rgb = std::array<double, 3>;
    EXPECT_EQ(rgb(""), (Rgb{0, 0, 0}));
    EXPECT_EQ(rgb("0.5 g"), (Rgb{0.5, 0.5, 0.5}));
    EXPECT_EQ(rgb("2 -1 0.5 rg"), (Rgb{1, 0, 0.5}));
    EXPECT_EQ(rgb("0 0 0 0.5 k"), (Rgb{0.5, 0.5, 0.5}));
    EXPECT_EQ(rgb("-1 0 0 0 k"), (Rgb{2, 1, 1}));  // CMYK is not clamped
    EXPECT_EQ(rgb("/DeviceRGB cs 1 0 0 scn"), (Rgb{1, 0, 0}));
    EXPECT_EQ(rgb("/Pattern cs 1 0 /P1 scn"), (Rgb{1, 0, 0}));  // three operands, one a name
    EXPECT_EQ(rgb("0 1 sc"), (Rgb{0, 0, 0}));
    EXPECT_EQ(rgb("/DeviceGray cs"), (Rgb{0, 0, 0}));
    EXPECT_EQ(rgb("0.2 g /CS0 cs"), (Rgb{0.2, 0.2, 0.2}));
}

TEST(TextStateOperations, WrittenInTheirOrder) {
    TextState state;
    state.colour = std::make_shared<const std::vector<content::Operation>>(
        content::parse_content(std::string_view("/DeviceRGB cs 1 0 0 scn")).operations);
    state.horizontal_scaling = 0.5;
    state.leading = 12.34567;
    auto ops = text_state_operations(state);
    EXPECT_EQ(std::string(base::as_chars(base::ByteView(content::write_content(ops)))),
              "0 Tc\n0 Tw\n50 Tz\n12.34567 TL\n0 Ts\n/DeviceRGB cs\n1 0 0 scn\n");
    state.font = "F1";
    state.font_size = 9.5;
    state.horizontal_scaling = 1;
    ops = text_state_operations(state);
    EXPECT_EQ(ops.size(), 8u);
    EXPECT_EQ(std::string(base::as_chars(base::ByteView(content::write_content(std::span(ops).first(3))))),
              "/F1 9.5 Tf\n0 Tc\n0 Tw\n");
    EXPECT_EQ(ops[3].operands[0], cos::Object::from_i64(100));
}

TEST(ContentNumbers, FormatOfGeneratedContent) {
    const std::pair<double, const char*> cases[] = {{3, "3"},          {-12, "-12"},      {2.5, "2.5"},
                                                    {1.23456, "1.2346"}, {0.1, "0.1"},      {0.00001, "0"},
                                                    {-0.00001, "-0"},   {1000000, "1000000"}, {-0.0, "-0"}};
    for (const auto& [x, text] : cases) EXPECT_EQ(format_edit_number(x), text) << x;
}

TEST(FormXObjects, EnteredWithinTheirLimits) {
    using testing::Body;
    // 4 an image, 5 a form drawing itself, 6 a form with a matrix and no
    // resources, 7 a five-number matrix, 8 a broken Flate filter, 9 with resources.
    const cos::Document doc = testing::open_pdf(
        {{"<< /Type /Catalog >>"},
         {"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
         {"<< >>"},
         {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", "x"},
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Me 5 0 R >> >> >>", "/Me Do"},
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [2 0 0 2 10 10] >>", "0 g"},
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [2 0 0 2 10] >>", "1 g"},
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Filter /FlateDecode >>", "not deflated"},
         {"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /Font << /F1 2 0 R >> >> /Matrix [1 0 0 1 /x 0] >>",
          "BT ET"}});
    cos::Dictionary resources;
    cos::Dictionary xobjects;
    const char* names[] = {"Im", "Self", "Scaled", "Five", "Broken", "Own"};
    for (std::uint32_t i = 0; i < 6; ++i) xobjects.set(names[i], cos::Object::reference(4 + i, 0));
    resources.set("XObject", cos::Object::from_dictionary(xobjects));
    resources.set("Marker", cos::Object::from_i64(1));
    std::size_t entered = 0;
    std::vector<cos::ObjectId> open;
    const geom::Matrix identity;

    EXPECT_FALSE(enter_form_xobject(doc, resources, "Im", identity, open, entered));
    EXPECT_FALSE(enter_form_xobject(doc, resources, "Missing", identity, open, entered));
    EXPECT_EQ(entered, 0u);

    auto self = enter_form_xobject(doc, resources, "Self", identity, open, entered);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->form, (cos::ObjectId{5, 0}));
    open.push_back(*self->form);
    EXPECT_FALSE(enter_form_xobject(doc, self->resources, "Me", identity, open, entered));
    open.clear();

    auto scaled = enter_form_xobject(doc, resources, "Scaled", identity, open, entered);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->ctm, (geom::Matrix{2, 0, 0, 2, 10, 10}));
    EXPECT_EQ(scaled->resources, resources);  // no Resources of its own
    EXPECT_EQ(std::string(scaled->content.begin(), scaled->content.end()), "0 g");
    EXPECT_EQ(enter_form_xobject(doc, resources, "Five", {1, 0, 0, 1, 3, 3}, open, entered)->ctm,
              (geom::Matrix{1, 0, 0, 1, 3, 3}));
    EXPECT_TRUE(enter_form_xobject(doc, resources, "Broken", identity, open, entered)->content.empty());
    auto own = enter_form_xobject(doc, resources, "Own", identity, open, entered);
    EXPECT_TRUE(own->resources.get("Font"));
    EXPECT_EQ(own->ctm, identity);
    EXPECT_EQ(entered, 5u);

    // Nesting and count limits.
    std::vector<cos::ObjectId> eleven(11, cos::ObjectId{99, 0});
    EXPECT_TRUE(enter_form_xobject(doc, resources, "Scaled", identity, eleven, entered));
    eleven.push_back({98, 0});
    EXPECT_FALSE(enter_form_xobject(doc, resources, "Scaled", identity, eleven, entered));
    entered = 4095;
    EXPECT_TRUE(enter_form_xobject(doc, resources, "Scaled", identity, open, entered));
    EXPECT_EQ(entered, 4096u);
    EXPECT_FALSE(enter_form_xobject(doc, resources, "Scaled", identity, open, entered));
}

TEST(WritingMode, FromTheEncodingChain) {
    using testing::Body;
    // Objects 2 on: CMap streams.
    std::vector<Body> bodies{{"<< /Type /Catalog >>"},
                             {"<< /Type /CMap /WMode 1 >>", "garbage"},
                             {"<< /Type /CMap /WMode 0 >>", "/WMode 1 def"},
                             {"<< /Type /CMap >>", "/WMode 0 def /WMode 1 def"},
                             {"<< /Type /CMap /WMode 2 >>", ""},
                             {"<< /Type /CMap >>", "/WMode (1) def"},
                             {"<< /Type /CMap /UseCMap 7 0 R >>", ""},
                             {"<< /Type /CMap >>", "/Identity-V usecmap"},
                             {"<< /Type /CMap >>", "/Identity-H usecmap"}};
    // 10 to 17: a chain of eight streams without a writing mode; 11 starts one of seven.
    for (int i = 0; i < 8; ++i)
        bodies.push_back({i < 7 ? "<< /UseCMap " + std::to_string(11 + i) + " 0 R >>" : "<< >>", ""});
    bodies.push_back({"<< /Type /CMap /Filter /FlateDecode >>", "broken"});
    cos::Document doc = testing::open_pdf(bodies);
    const cos::ObjectId large = *doc.add_object(cos::Object::stream(
        cos::Stream::new_flate(cos::Dictionary(), base::ByteVec(9 * 1024 * 1024, ' '))));
    const auto type0 = [](std::string encoding) {
        cos::Dictionary font;
        font.set("Subtype", cos::Object::name("Type0"));
        if (!encoding.empty()) {
            if (encoding[0] == '/')
                font.set("Encoding", cos::Object::name(encoding.substr(1)));
            else
                font.set("Encoding", cos::Object::reference(static_cast<std::uint32_t>(std::stoul(encoding)), 0));
        }
        return font;
    };
    const auto vertical = [&](std::string encoding) { return font_is_vertical(doc, type0(std::move(encoding))); };
    EXPECT_EQ(vertical("/Identity-V"), true);
    EXPECT_EQ(vertical("/Identity-H"), false);
    EXPECT_EQ(vertical("/UniJIS-UCS2-H"), false);
    EXPECT_EQ(vertical("/V"), false);
    EXPECT_EQ(vertical(""), false);
    EXPECT_EQ(vertical("2"), true);  // the dictionary says so; the data is not read
    EXPECT_EQ(vertical("3"), true);  // the dictionary's 0 does not end the search
    EXPECT_EQ(vertical("4"), true);  // the last definition counts
    EXPECT_EQ(vertical("5").error().message(), "the text writing mode is invalid");
    EXPECT_EQ(vertical("6").error().message(), "the text writing mode is invalid");
    EXPECT_EQ(vertical("7").error().message(), "the text encoding is cyclic");
    EXPECT_EQ(vertical("8"), true);
    EXPECT_EQ(vertical("9"), false);
    EXPECT_EQ(vertical("10").error().message(), "the text encoding is nested too deeply");
    EXPECT_EQ(vertical("11"), false);
    EXPECT_EQ(vertical("18").error().message(), "the text encoding cannot be decoded within its size limit");
    EXPECT_EQ(vertical(std::to_string(large.number)).error().message(),
              "the text encoding cannot be decoded within its size limit");
    EXPECT_EQ(vertical("1").error().message(), "the text encoding is invalid");  // the catalog

    cos::Dictionary truetype;
    truetype.set("Subtype", cos::Object::name("TrueType"));
    truetype.set("Encoding", cos::Object::name("Identity-V"));
    EXPECT_EQ(font_is_vertical(doc, truetype), false);
}

}  // namespace
}  // namespace zantorel::edit
