#include "organize_fixture.hpp"
#include "zantorel/organize/labels.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

const std::string kPrefix = "Page labels could not be processed: ";

std::string described(const std::vector<PageLabelRange>& ranges) {
    std::string out;
    for (const auto& r : ranges)
        out += std::to_string(r.start_page) + ":" + std::string(label_style_name(r.style)) + ":" + r.prefix + ":" +
               std::to_string(r.first_number) + " ";
    return out;
}

Document labelled(std::size_t pages, const std::string& labels,
                  const std::vector<std::pair<std::uint32_t, std::string>>& more = {}) {
    return pages_doc(pages, {}, more, labels.empty() ? "" : "/PageLabels " + labels);
}

std::string read_error(const Document& doc) {
    auto ranges = read_label_ranges(doc);
    return ranges ? "read: " + described(*ranges) : ranges.error().message();
}

TEST(ReadLabelRanges, ReadsTheTreeWhateverItsForm) {
    EXPECT_EQ(read_error(labelled(1, "")), "read: ");
    for (const std::string& form : {std::string("<< /Nums [0 << /S /r >>] >>"), std::string("20 0 R"), std::string("21 0 R")})
        EXPECT_EQ(read_error(labelled(1, form, {{20, "<< /Nums [0 << /S /r >>] >>"}, {21, "20 0 R"}})), "read: 0:r::1 ");
    // A lone last key; keys that are no non-negative integers; odd styles; St below 2.
    EXPECT_EQ(read_error(labelled(1, "<< /Nums [0 << /S /D /St 0 >> 3.0 << /S /d /St -5 >> -1 << >> 2.5 << >> /n << >> "
                                     "4 << /S (R) >> 5 << /S /Roman /P (x) >> 9] >>")),
              "read: 0:D::1 3:::1 4:::1 5::x:1 ");
    // The later leaf wins for a start page read twice.
    EXPECT_EQ(read_error(labelled(1, "<< /Kids [20 0 R 21 0 R] >>", {{20, "<< /Nums [4 << /S /a >>] >>"},
                                                                    {21, "<< /Nums [4 << /S /A >> 1 << >>] >>"}})),
              "read: 1:::1 4:A::1 ");
    EXPECT_EQ(read_error(labelled(1, "<< /Nums [0 << /St 4294967296 >>] >>")), "read: 0:::4294967295 ");
}

TEST(ReadLabelRanges, HostileTreesAreRefusedWithTheirReason) {
    struct Case {
        const char* what;
        std::string labels;
        std::vector<std::pair<std::uint32_t, std::string>> objects;
        std::string reason;
    };
    std::string deep_ok, deep_bad;
    std::vector<std::pair<std::uint32_t, std::string>> chain;
    for (std::uint32_t d = 0; d < 33; ++d)
        chain.emplace_back(100 + d, d == 32 ? "<< /Nums [0 << >>] >>" : "<< /Kids [" + std::to_string(101 + d) + " 0 R] >>");
    std::vector<std::pair<std::uint32_t, std::string>> too_deep = chain;
    too_deep.back().second = "<< /Kids [200 0 R] >>";
    too_deep.emplace_back(200, "<< >>");
    std::vector<std::pair<std::uint32_t, std::string>> refs;
    for (std::uint32_t n = 0; n < 33; ++n) refs.emplace_back(300 + n, std::to_string(301 + n) + " 0 R");
    std::string big = "<< /Nums [";
    for (int i = 0; i < 200000; ++i) big += "0 1 ";
    big += "] >>";
    const std::string long_prefix(2051, 'x');
    std::string greek = "<FEFF";
    for (int i = 0; i < 600; ++i) greek += "03B1";
    greek += ">";
    const std::vector<Case> cases{
        {"cycle", "20 0 R", {{20, "<< /Kids [21 0 R] >>"}, {21, "<< /Kids [20 0 R] >>"}}, "the number tree repeats a node or contains a cycle"},
        {"repeated kid", "<< /Kids [21 0 R 21 0 R] >>", {{21, "<< >>"}}, "the number tree repeats a node or contains a cycle"},
        {"33 levels", "100 0 R", too_deep, "the number tree is too deep"},
        {"200,001 units", big, {}, "the number tree has too many entries"},
        {"reference chain", "<< /Nums [0 300 0 R] >>", refs, "a number tree reference is cyclic or too deeply nested"},
        {"raw prefix", "<< /Nums [0 << /P (" + long_prefix + ") >>] >>", {}, "a raw prefix exceeds 2050 bytes"},
        {"decoded prefix", "<< /Nums [0 << /P " + greek + " >>] >>", {}, "a decoded prefix exceeds 1024 UTF-8 bytes"},
        {"St 2^32", "<< /Nums [0 << /S /D /St 4294967296 >>] >>", {}, "a first number exceeds the supported integer range"},
    };
    for (const Case& c : cases) {
        Document doc = labelled(3, c.labels, c.objects);
        const auto before = doc.overlay().size();
        EXPECT_EQ(read_error(doc), kPrefix + c.reason) << c.what;
        EXPECT_EQ(set_page_labels(doc, 0, 0, LabelStyle::Decimal, "", 2).error().message(), kPrefix + c.reason) << c.what;
        EXPECT_EQ(doc.overlay().size(), before) << c.what;
    }
    EXPECT_EQ(read_error(labelled(1, "100 0 R", chain)), "read: 0:::1 ");  // exactly 32 levels below the root
}

TEST(LabelText, NumeralsAndTheirLimits) {
    EXPECT_EQ(format_label_number(LabelStyle::UpperLetters, 28, 1024).value(), "BB");
    EXPECT_EQ(format_label_number(LabelStyle::LowerRoman, 1994, 1024).value(), "mcmxciv");
    EXPECT_EQ(format_label_number(LabelStyle::NoNumber, 7, 1024).value(), "");
    EXPECT_EQ(label_number_or_decimal(LabelStyle::LowerLetters, 30000), "30000");
    EXPECT_EQ(label_number_or_decimal(LabelStyle::UpperRoman, 14), "XIV");
    const PageLabelRange wide{std::string(1020, 'p'), 0, 10000, LabelStyle::Decimal};
    EXPECT_EQ(page_label_text(wide, 0).error().message(), kPrefix + "a label exceeds 1024 UTF-8 bytes");
    const PageLabelRange app{"App-", 2, 1, LabelStyle::UpperLetters};
    EXPECT_EQ(page_label_text(app, 3).value(), "App-B");
    EXPECT_EQ(page_label_text(app, 1).error().message(), kPrefix + "a page number is too large");
    EXPECT_EQ(page_label_number(PageLabelRange{"", 0, 4294967295u, LabelStyle::Decimal}, 1).error().message(),
              kPrefix + "a page number overflows");
    EXPECT_EQ(max_roman_length(1, 3999, 0), 15u);  // mmmdccclxxxviii
    EXPECT_EQ(max_roman_length(1, 10000, 0), 21u);  // 8,888 with ten characters for its thousands
}

TEST(SetPageLabels, SplicesMergesAndWritesOneNode) {
    Document doc = labelled(10, "");
    ASSERT_TRUE(set_page_labels(doc, 2, 4, LabelStyle::UpperLetters, "App-", 1));
    const ObjectId tree = *catalog(doc).get_reference("PageLabels");
    EXPECT_EQ(text(object(doc, tree.number)), "<</Nums[0<</S/D>> 2<</S/A/P(App-)>> 5<</S/D/St 6>>]>>");
    EXPECT_EQ(read_error(round_trip(doc)), "read: 0:D::1 2:A:App-:1 5:D::6 ");
    EXPECT_EQ(page_label_texts(doc).value()[4], "App-C");

    ASSERT_TRUE(set_page_labels(doc, 0, 9, LabelStyle::Decimal, "", 1));
    EXPECT_FALSE(catalog(doc).contains_key("PageLabels"));
    Document fresh = labelled(10, "");
    ASSERT_TRUE(set_page_labels(fresh, 0, 2, LabelStyle::Decimal, "", 0));
    EXPECT_FALSE(catalog(fresh).contains_key("PageLabels"));
}

TEST(SetPageLabels, RangesBehindTheEditAndNoNumberRanges) {
    // A stale range at page 12 of a 10-page document survives an edit that ends early.
    Document doc = labelled(10, "<< /Nums [0 << /S /r >> 8 << /P (x) >> 12 << /S /A >>] >>");
    ASSERT_TRUE(set_page_labels(doc, 1, 2, LabelStyle::NoNumber, "x", 1));
    EXPECT_EQ(read_error(doc), "read: 0:r::1 1::x:1 3:r::4 8::x:1 12:A::1 ");
    ASSERT_TRUE(set_page_labels(doc, 5, 9, LabelStyle::Decimal, "", 1));
    EXPECT_EQ(read_error(doc), "read: 0:r::1 1::x:1 3:r::4 5:D::1 ");
}

TEST(SetPageLabels, RefusalsComeBeforeAnyChange) {
    Document doc = labelled(10, "20 0 R", {{20, "<< /Kids [20 0 R] >>"}});
    EXPECT_EQ(set_page_labels(doc, 0, 0, LabelStyle::Decimal, std::string(1025, 'p'), 1).error().message(),
              kPrefix + "a prefix exceeds 1024 UTF-8 bytes");
    EXPECT_EQ(set_page_labels(doc, 3, 10, LabelStyle::Decimal, "", 1).error().message(), "page 11 does not exist");
    EXPECT_EQ(set_page_labels(doc, 5, 3, LabelStyle::Decimal, "", 1).error().message(), "page 6 does not exist");
    Document plain = labelled(10, "");
    EXPECT_EQ(set_page_labels(plain, 0, 9, LabelStyle::Decimal, "", 4294967290u).error().message(),
              kPrefix + "a page number overflows");
    EXPECT_FALSE(catalog(plain).contains_key("PageLabels"));
}

TEST(CheckLabelLengths, LettersUpToTheLimitAtAFixedCost) {
    const std::vector<PageLabelRange> letters{{"", 0, 1, LabelStyle::LowerLetters}};
    EXPECT_TRUE(check_label_lengths(letters, 26624));
    EXPECT_EQ(check_label_lengths(letters, 26625).error().message(), kPrefix + "a label exceeds 1024 UTF-8 bytes");
    const std::vector<PageLabelRange> prefixed{{"abcd", 0, 1, LabelStyle::LowerLetters}};
    EXPECT_TRUE(check_label_lengths(prefixed, 26624 - 104));
    EXPECT_FALSE(check_label_lengths(prefixed, 26625 - 104));
    // A huge page count costs no more than a small one.
    EXPECT_EQ(check_label_lengths({{"", 0, 1, LabelStyle::Decimal}}, std::uint64_t(1) << 40).error().message(),
              kPrefix + "a page number overflows");
    EXPECT_EQ(check_label_lengths({{"", 0, 1, LabelStyle::LowerRoman}}, std::uint64_t(1) << 40).error().message(),
              kPrefix + "a label exceeds 1024 UTF-8 bytes");
}

}  // namespace
