#include "organize_fixture.hpp"
#include "zantorel/organize/prune.hpp"

using namespace organize_test;
using namespace zantorel::organize;

namespace {

void content(Document& doc, std::uint32_t n, std::string_view ops) { set_stream(doc, n, "<< >>", ops); }
void form(Document& doc, std::uint32_t n, std::string_view resources, std::string_view ops) {
    set_stream(doc, n, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] " + std::string(resources) + " >>", ops);
}

TEST(PruneXObjects, SharedResourcesKeepWhatAnyPageDraws) {
    Document doc = pages_doc(3, {"/Contents 20 0 R /Resources 30 0 R", "/Contents 21 0 R /Resources 30 0 R",
                                 "/Resources << /XObject << /Keep 42 0 R >> >>"},
                             {{30, "<< /XObject << /A 40 0 R /B 41 0 R /C 42 0 R /D 43 0 R >> >>"}});
    content(doc, 20, "/A Do /Missing Do");
    content(doc, 21, "q /B Do Q");
    form(doc, 40, "/Resources << /XObject << /Img 44 0 R /Unused 45 0 R >> >>", "/Img Do");
    for (std::uint32_t n : {41, 42, 43, 44, 45}) set_stream(doc, n, "<< /Subtype /Image >>", "");
    EXPECT_EQ(prune_unused_xobjects(doc).value(), 3u);
    EXPECT_EQ(entry_text(doc, id(30), "XObject"), "<</A 40 0 R/B 41 0 R>>");
    EXPECT_EQ(text(*object(doc, 40).as_dictionary()->get("Resources")), "<</XObject<</Img 44 0 R>>>>");
    // The page without content keeps its dictionary.
    EXPECT_EQ(entry_text(doc, id(12), "Resources"), "<</XObject<</Keep 42 0 R>>>>");
}

TEST(PruneXObjects, WhatCannotBeSeenThroughIsKept) {
    // Page 10: content that fails to decode; page 11: a Type 3 font without resources.
    Document doc = pages_doc(2, {"/Contents 20 0 R /Resources << /XObject << /A 40 0 R /B 41 0 R >> >>",
                                 "/Contents 21 0 R /Resources << /Font << /T 50 0 R >> /XObject << /A 40 0 R /B 41 0 R >> >>"},
                             {{50, "<< /Type /Font /Subtype /Type3 >>"}});
    set_stream(doc, 20, "<< /Filter /FlateDecode >>", "not flate");
    content(doc, 21, "/A Do");
    for (std::uint32_t n : {40, 41}) set_stream(doc, n, "<< /Subtype /Image >>", "");
    EXPECT_EQ(prune_unused_xobjects(doc).value(), 0u);
}

TEST(PruneXObjects, OverTheBudgetNothingIsRemoved) {
    std::string big = "[";
    for (int i = 0; i < 10001; ++i) big += "1 ";
    big += "]";
    Document doc = pages_doc(1, {"/Contents 20 0 R /Resources << /Font << /T 50 0 R >> /XObject << /A 40 0 R /B 41 0 R >> >>"},
                             {{50, "<< /Type /Font /Subtype /Type3 /Resources << /X 51 0 R >> >>"}, {51, big}});
    content(doc, 20, "/A Do");
    EXPECT_EQ(prune_unused_xobjects(doc).value(), 0u);
    EXPECT_EQ(entry_text(doc, id(10), "Resources"), "<</Font<</T 50 0 R>>/XObject<</A 40 0 R/B 41 0 R>>>>");
}

TEST(PruneXObjects, FormsDrawnManyTimesAreReadOnce) {
    // Thirty levels of forms, each drawing the next one twice: without reading each form
    // once per set of resources this would take 2^30 scans; below depth 8 the
    // dictionaries are protected.
    Document doc = pages_doc(1, {"/Contents 20 0 R /Resources << /XObject << /F 100 0 R /Gone 99 0 R >> >>"});
    content(doc, 20, "/F Do /F Do");
    for (std::uint32_t level = 0; level < 30; ++level)
        form(doc, 100 + level,
             "/Resources << /XObject << /F " + std::to_string(101 + level) + " 0 R /Unused 99 0 R >> >>", "/F Do /F Do");
    set_stream(doc, 99, "<< /Subtype /Image >>", "");
    EXPECT_EQ(prune_unused_xobjects(doc).value(), 9u);
    EXPECT_EQ(entry_text(doc, id(10), "Resources"), "<</XObject<</F 100 0 R>>>>");
}

}  // namespace
