#include "organize_fixture.hpp"
#include "zantorel/organize/dedupe.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

std::vector<ObjectId> ids(std::initializer_list<std::uint32_t> numbers) {
    std::vector<ObjectId> out;
    for (std::uint32_t n : numbers) out.push_back(id(n));
    return out;
}

TEST(MergeDuplicates, IdenticalStreamsAndFontsBecomeOne) {
    Document doc = make_doc({
        {20, "<< /Type /Font /Subtype /Type1 /FontDescriptor 30 0 R /W [1 2] >>"},
        {21, "<< /W [1 2] /FontDescriptor 31 0 R /Subtype /Type1 /Type /Font >>"},  // other key order
        {30, "<< /Type /FontDescriptor /FontFile 40 0 R >>"},
        {31, "<< /Type /FontDescriptor /FontFile 41 0 R >>"},
        {50, "<< /Resources << /Font << /A 20 0 R /B 21 0 R >> >> >>"},
    });
    set_stream(doc, 40, "<< /Filter /FlateDecode >>", "data");
    set_stream(doc, 41, "<< /Filter /FlateDecode >>", "data");
    EXPECT_EQ(merge_duplicate_resources(doc, all_object_ids(doc), false), 3u);
    EXPECT_EQ(text(object(doc, 50)), "<</Resources<</Font<</A 20 0 R/B 20 0 R>>>>>>");
    EXPECT_EQ(entry_text(doc, id(30), "FontFile"), "40 0 R");
    EXPECT_TRUE(object(doc, 21).is_null());
    EXPECT_TRUE(object(doc, 41).is_null());
    EXPECT_EQ(merge_duplicate_resources(doc, all_object_ids(doc), false), 0u);
}

TEST(MergeDuplicates, WhatKeepsObjectsApart) {
    Document doc = make_doc({
        {20, "<< /Type /ExtGState /CA 0.0 >>"}, {21, "<< /Type /ExtGState /CA -0.0 >>"},
        {22, "<< /Type /ExtGState /LW 1 >>"}, {23, "<< /Type /ExtGState /LW 1.0 >>"},
        {24, "<< /Type /ExtGState /N (ab) >>"}, {25, "<< /Type /ExtGState /N <6162> >>"},
        {26, "<< /Type /Page >>"}, {27, "<< /Type /Page >>"},
        {28, "<< /Type /Annot >>"}, {29, "<< /Type /Annot >>"},
    });
    set_stream(doc, 40, "<< /Filter /FlateDecode >>", "same");
    set_stream(doc, 41, "<< /Filter /LZWDecode >>", "same");
    set_stream(doc, 42, "<< /Type /XRef >>", "x");
    set_stream(doc, 43, "<< /Type /XRef >>", "x");
    EXPECT_EQ(merge_duplicate_resources(doc, all_object_ids(doc), false), 1u);
    EXPECT_TRUE(object(doc, 25).is_null());  // only the two string forms merged
}

TEST(MergeDuplicates, ResourceEntriesOfAnyKindTakePart) {
    // Untyped fonts named by a page's resources, and an indirect resources dictionary.
    Document doc = make_doc({
        {20, "<< /BaseFont /X >>"}, {21, "<< /BaseFont /X >>"},
        {10, "<< /Type /Page /Resources << /Font << /A 20 0 R /B 21 0 R >> >> >>"},
    });
    EXPECT_EQ(merge_duplicate_resources(doc, all_object_ids(doc), false), 1u);
}

TEST(MergeDuplicates, NewOnlyKeepsTheDocumentsOwnObjects) {
    Document doc = make_doc({
        {20, "<< /Type /Font /BaseFont /A >>"}, {21, "<< /Type /Font /BaseFont /A >>"},
        {30, "<< /Type /Font /BaseFont /A >>"}, {31, "<< /F 30 0 R >>"},
    });
    EXPECT_EQ(merge_duplicate_resources(doc, ids({30, 31}), true), 1u);
    EXPECT_EQ(text(object(doc, 31)), "<</F 20 0 R>>");
    EXPECT_FALSE(object(doc, 21).is_null());
    EXPECT_EQ(merge_duplicate_resources(doc, {}, false), 0u);
}

TEST(MergeDuplicates, ChainsMergeOverSeveralPassesUpToTheLimit) {
    // Fonts before their descriptors: pass one merges the descriptors, pass two the fonts.
    Document doc = make_doc({
        {20, "<< /Type /Font /FontDescriptor 30 0 R >>"}, {21, "<< /Type /Font /FontDescriptor 31 0 R >>"},
        {30, "<< /Type /FontDescriptor /N 1 >>"}, {31, "<< /Type /FontDescriptor /N 1 >>"},
    });
    EXPECT_EQ(merge_duplicate_resources(doc, all_object_ids(doc), false), 2u);
    // A chain of 20 levels, each pointing at the next one down; two copies of it.
    std::vector<std::pair<std::uint32_t, std::string>> chain;
    for (std::uint32_t level = 0; level < 20; ++level)
        for (std::uint32_t copy = 0; copy < 2; ++copy) {
            const std::uint32_t n = 100 + level * 2 + copy;
            chain.emplace_back(n, level == 19 ? "<< /Type /Encoding /End true >>"
                                              : "<< /Type /Encoding /Next " + std::to_string(n + 2) + " 0 R >>");
        }
    Document deep = make_doc(chain);
    EXPECT_EQ(merge_duplicate_resources(deep, all_object_ids(deep), false), 16u);
}

TEST(MergeDuplicates, AMergeNoLongerWantedStopsBeforeItDeletes) {
    // 300 fonts alike, each named by a page of its own.
    std::vector<std::pair<std::uint32_t, std::string>> objects;
    for (std::uint32_t i = 0; i < 300; ++i) {
        objects.emplace_back(100 + i, "<< /Type /Font /BaseFont /Same >>");
        objects.emplace_back(1000 + i, "<< /Type /Page /Resources << /Font << /F " + std::to_string(100 + i) + " 0 R >> >> >>");
    }
    std::size_t questions = 0;
    {
        Document doc = make_doc(objects);
        EXPECT_EQ(merge_duplicate_resources(doc, all_object_ids(doc), false, [&] { return ++questions > 0; }), 299u);
        EXPECT_TRUE(object(doc, 399).is_null());
    }
    ASSERT_GE(questions, 4u) << "the reading, the references, the passes and the rewiring each ask";
    for (std::size_t no = 1; no <= questions; ++no) {
        SCOPED_TRACE(no);
        Document doc = make_doc(objects);
        std::size_t asked = 0;
        EXPECT_EQ(merge_duplicate_resources(doc, all_object_ids(doc), false, [&] { return ++asked < no; }), std::nullopt);
        EXPECT_EQ(asked, no) << "nothing is asked after the answer";
        for (std::uint32_t i = 0; i < 300; ++i) EXPECT_FALSE(object(doc, 100 + i).is_null()) << "nothing is deleted";
    }
}

}  // namespace
