// The splicers keep every byte they are not told to change, and the operand
// conversions write numbers the way content expects them.
#include <gtest/gtest.h>

#include "zantorel/edit/splice.hpp"

namespace zantorel::edit {
namespace {

using content::Operation;

struct Joined {
    content::PageContent content;
    std::vector<Operation> operations;
};

Joined joined(std::vector<std::string> streams) {
    std::vector<base::ByteVec> data;
    for (const std::string& s : streams) data.emplace_back(s.begin(), s.end());
    Joined out{content::join_lines_with_offsets(std::span<const base::ByteVec>(data)), {}};
    out.operations = content::parse_content_from_vec(out.content.bytes).operations;
    return out;
}

std::vector<std::string> texts(const std::vector<base::ByteVec>& streams) {
    std::vector<std::string> out;
    for (const base::ByteVec& s : streams) out.emplace_back(s.begin(), s.end());
    return out;
}

Operation tj(std::string_view text) { return Operation("Tj", {content::literal_string(text)}); }

TEST(Splice, EmptyInstructionsKeepEveryByte) {
    const Joined j = joined({"q 1 0 0 1 5 5 cm  BT (a)Tj ET Q", "% second\n0 g"});
    const std::vector<std::string> same{"q 1 0 0 1 5 5 cm  BT (a)Tj ET Q", "% second\n0 g"};
    EXPECT_EQ(texts(splice_content_edits(j.content, j.operations, {})), same);
    EXPECT_EQ(texts(splice_replacement(j.content, j.operations, 99, {}, {})), same);
    EXPECT_EQ(texts(splice_insertion(j.content, j.operations, 99, std::vector{tj("x")}, {})), same);
}

TEST(Splice, ReplacementsDeletionsAndInsertions) {
    // BT 0, TJ 1, Tj 2 (glued to the bracket before it), ET 3; then rg 4 ... Tj 6.
    const Joined j = joined({"BT [(a)]TJ(b) Tj ET", "0 0 1 rg BT (c) Tj ET"});
    const std::vector<Operation> x{tj("x")};
    EXPECT_EQ(texts(splice_replacement(j.content, j.operations, 2, x, {1})),
              (std::vector<std::string>{"BT \n(x) Tj\n ET", "0 0 1 rg BT (c) Tj ET"}));
    // A replacement after white space starts without a line feed; one in the
    // second stream lands there.
    EXPECT_EQ(texts(splice_content_edits(j.content, j.operations, {{6, x}})),
              (std::vector<std::string>{"BT [(a)]TJ(b) Tj ET", "0 0 1 rg BT (x) Tj\n ET"}));
    // At the very start no line feed is written; a deletion takes exactly its bytes.
    EXPECT_EQ(texts(splice_content_edits(j.content, j.operations, {{0, {Operation("q")}}}))[0], "q\n [(a)]TJ(b) Tj ET");
    EXPECT_EQ(texts(splice_content_edits(j.content, j.operations, {{3, {}}}))[0], "BT [(a)]TJ(b) Tj ");
    EXPECT_EQ(texts(splice_insertion(j.content, j.operations, 2, x, {1})),
              (std::vector<std::string>{"BT \n(x) Tj\n(b) Tj ET", "0 0 1 rg BT (c) Tj ET"}));
    // With the target in the set the list takes its place.
    EXPECT_EQ(texts(splice_insertion(j.content, j.operations, 2, x, {2}))[0], "BT [(a)]TJ\n(x) Tj\n ET");
}

TEST(Splice, MatricesAroundOperations) {
    const Joined j = joined({"q /Im1 Do Q /Im2 Do"});
    const geom::Matrix m{2, 0, 0, 2, 10, 10};
    EXPECT_EQ(texts(wrap_with_matrix(j.content, 1, m, 1, j.operations))[0],
              "q q\n2 0 0 2 10 10 cm\n/Im1 Do\nQ\n Q /Im2 Do");
    EXPECT_EQ(texts(wrap_with_matrix(j.content, 0, m, 2, j.operations))[0],
              "q\n2 0 0 2 10 10 cm\nq /Im1 Do Q\nQ\n /Im2 Do");

    PlacementMatrices inserted{{{7, 1}, m}}, wrapped{{{7, 1}, m}, {{7, 3}, m}, {{8, 0}, m}};
    EXPECT_EQ(texts(apply_placement_matrices(j.content, inserted, wrapped, 7, j.operations))[0],
              "q 2 0 0 2 10 10 cm\n/Im1 Do Q q\n2 0 0 2 10 10 cm\n/Im2 Do\nQ\n");
}

TEST(OperandConversions, NumbersAndPoints) {
    const auto colour = color_operands(1, 0.5, 0.333333);
    EXPECT_EQ(colour[0], cos::Object::from_i64(1));
    EXPECT_EQ(colour[1], cos::Object::real(0.5));
    EXPECT_EQ(colour[2], cos::Object::real(0.3333));
    const geom::Matrix m{1, 0, 0, 1, 10.123456, 0};
    const auto exact = matrix_to_operands(m);
    EXPECT_EQ(exact[4], cos::Object::real(10.123456));
    EXPECT_EQ(exact[0], cos::Object::real(1));
    const auto rounded = matrix_operands(m);
    EXPECT_EQ(rounded[0], cos::Object::from_i64(1));
    EXPECT_EQ(rounded[4], cos::Object::real(10.1235));
    EXPECT_EQ(rounded[5], cos::Object::from_i64(0));
    EXPECT_EQ(rect_real_operands(1, 2, 3, 4)[3], cos::Object::real(4));
    const auto quad = map_quad({{{0, 0}, {1, 0}, {1, 1}, {0, 1}}}, {0, 1, -1, 0, 5, 5});
    EXPECT_EQ(quad[1], (geom::Point{5, 6}));
    EXPECT_EQ(quad[2], (geom::Point{4, 6}));
}

}  // namespace
}  // namespace zantorel::edit
