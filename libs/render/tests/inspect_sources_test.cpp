// The two structure sources and the structure step of layout loading.
#include <cmath>

#include "inspect_fixture.hpp"
#include "inspect/structure_loading.hpp"
#include "zantorel/render/layout_load.hpp"

using namespace zt_inspect_test;

namespace {

class Sources : public ::testing::TestWithParam<SourceKind> {};

TEST_P(Sources, PageTreeWalk) {
    // Kids list page 3 twice and loop back to the root.
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R 3 0 R 2 0 R 4 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Pages /Kids [6 0 R] >>",
        "<< /Type /Page >>",
    };
    auto source = open_source(GetParam(), make_pdf(bodies));
    ASSERT_TRUE(source);
    EXPECT_EQ(source->page_ids(), (std::vector<ObjectId>{{3, 0}, {6, 0}, {4, 0}}));

    // A chain of /Pages nodes 258 deep: the page at depth 257 is not listed.
    std::vector<std::string> deep = {"<< /Type /Catalog /Pages 2 0 R >>"};
    for (int k = 0; k < 257; ++k) deep.push_back("<< /Type /Pages /Kids [" + std::to_string(3 + k) + " 0 R 300 0 R] >>");
    deep.push_back("<< /Type /Page >>");
    while (deep.size() < 299) deep.push_back("null");
    deep.push_back("<< /Type /Page >>");  // 300: at depth 1
    auto d = open_source(GetParam(), make_pdf(deep));
    ASSERT_TRUE(d);
    EXPECT_EQ(d->page_ids(), (std::vector<ObjectId>{{300, 0}}));
}

TEST_P(Sources, ReferenceChainsResolveUpTo127Lookups) {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] >>"};
    // Objects 3..130 form a chain: 3 -> 4 -> ... -> 130 (a number).
    for (int k = 3; k < 130; ++k) bodies.push_back(std::to_string(k + 1) + " 0 R");
    bodies.push_back("42");
    auto source = open_source(GetParam(), make_pdf(bodies));
    ASSERT_TRUE(source);
    // From a reference to 4: 127 lookups (4..130).
    auto ok = source->resolve(make_sobject(ObjectId{4, 0}));
    ASSERT_TRUE(ok) << ok.error().message();
    EXPECT_EQ(ok->object->as_integer(), 42);
    EXPECT_EQ(ok->id, (ObjectId{130, 0}));
    auto too_long = source->resolve(make_sobject(ObjectId{3, 0}));
    ASSERT_FALSE(too_long);
    EXPECT_EQ(too_long.error().kind, StructureError::Kind::ReferenceLimit);
    auto missing = source->resolve(make_sobject(ObjectId{999, 0}));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "object 999 0 not found");
    auto plain = source->resolve(make_sobject(std::int64_t{1}));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->id, std::nullopt);
}

TEST_P(Sources, PageFontsPreferThePagesOwn) {
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Resources 4 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Font << /F1 6 0 R /F0 6 0 R >> >>",
        "<< /Type /Font /BaseFont /Own >>",
        "<< /Type /Font /BaseFont /Inherited >>",
    };
    auto source = open_source(GetParam(), make_pdf(bodies));
    ASSERT_TRUE(source);
    auto fonts = source->page_fonts({3, 0});
    ASSERT_TRUE(fonts) << fonts.error().message();
    ASSERT_EQ(fonts->size(), 2u);
    EXPECT_EQ(*fonts->at("F1")->as_dict()->get("BaseFont")->as_name(), "Own");
    EXPECT_EQ(*fonts->at("F0")->as_dict()->get("BaseFont")->as_name(), "Inherited");
    EXPECT_EQ(fonts->begin()->first, "F0");
}

INSTANTIATE_TEST_SUITE_P(BothSources, Sources, ::testing::Values(SourceKind::Converted, SourceKind::Reader),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

std::string nested_array(int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += "[";
    s += "1";
    for (int i = 0; i < levels; ++i) s += "]";
    return s;
}

TEST(ConvertedSource, ConversionRules) {
    auto bodies = document_bodies(1);
    bodies.push_back("<< /R 0.1 /H <41> /S (A) >>");  // 4
    bodies.push_back(nested_array(100));              // 5: 100 levels convert
    bodies.push_back(nested_array(101));              // 6: 101 do not
    auto source = open_source(SourceKind::Converted, make_pdf(bodies));
    ASSERT_TRUE(source);
    auto* converted = static_cast<ConvertedSource*>(source.get());
    auto d = source->get_object({4, 0});
    ASSERT_TRUE(d);
    EXPECT_EQ(std::get<float>((*d)->as_dict()->get("R")->value), 0.1f);
    EXPECT_TRUE((*d)->as_dict()->get("H")->as_string()->hex);
    EXPECT_FALSE((*d)->as_dict()->get("S")->as_string()->hex);
    EXPECT_TRUE(source->get_object({5, 0}));
    EXPECT_FALSE(converted->failed());
    EXPECT_FALSE(source->get_object({6, 0}));
    EXPECT_TRUE(converted->failed());
    EXPECT_FALSE(source->get_object({4, 1}));  // wrong generation
    EXPECT_EQ(source->get_object({4, 0}).value(), *d);  // the same object, converted once
}

TEST(ConvertedSource, ObjectsReadOnceAreNotKept) {
    auto bodies = document_bodies(1);
    bodies.push_back("<< /Subtype /Link /Rect [0 0 1 1] >>");  // 4
    bodies.push_back("<< /Subtype /Text >>");                   // 5
    bodies.push_back(nested_array(101));                        // 6: does not convert
    bodies.push_back("<< /Subtype /Widget /FT /Tx /T (a) >>");   // 7
    bodies.push_back("<< /Subtype /Link /Rect [0 0 1 1] >>");   // 8
    auto source = open_source(SourceKind::Converted, make_pdf(bodies));
    ASSERT_TRUE(source);
    auto* converted = static_cast<ConvertedSource*>(source.get());

    // Read once before any other read: the same content, but not the object kept later.
    auto once = source->read_once({4, 0});
    ASSERT_TRUE(once);
    EXPECT_EQ(*(*once)->as_dict()->get("Subtype")->as_name(), "Link");
    auto kept = source->get_object({4, 0});
    ASSERT_TRUE(kept);
    EXPECT_NE(*kept, *once);
    EXPECT_EQ(source->get_object({4, 0}).value(), *kept);
    // Once kept, reading once answers the kept object.
    EXPECT_EQ(source->read_once({4, 0}).value(), *kept);

    // Through a reference, as the annotation walk reads its entries.
    auto resolved = source->resolve_once(make_sobject(ObjectId{5, 0}));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(resolved->id, (ObjectId{5, 0}));
    EXPECT_EQ(*resolved->object->as_dict()->get("Subtype")->as_name(), "Text");

    // What the reader's test asks to keep is kept: a later read shares it; the rest is not.
    const KeepTest widgets = [](const SObject& object) {
        const SObjectPtr subtype = object.as_dict() ? object.as_dict()->get("Subtype") : nullptr;
        return subtype && subtype->as_name() && *subtype->as_name() == "Widget";
    };
    auto widget = source->resolve_once(make_sobject(ObjectId{7, 0}), widgets);
    ASSERT_TRUE(widget);
    EXPECT_EQ(source->get_object({7, 0}).value(), widget->object);
    auto link = source->read_once({8, 0}, widgets);
    ASSERT_TRUE(link);
    EXPECT_NE(source->get_object({8, 0}).value(), *link);

    // A failure counts against the source as any read's does.
    EXPECT_FALSE(converted->failed());
    EXPECT_FALSE(source->read_once({6, 0}, widgets));
    EXPECT_TRUE(converted->failed());
}

std::string repaired_pdf() {
    std::string pdf = make_pdf(document_bodies(2, "/PageLabels << /Nums [0 << /S /A >>] >>"));
    auto pos = pdf.rfind("startxref\n");
    return pdf.substr(0, pos) + "startxref\n12345\n%%EOF\n";
}

TEST(StructureLoading, RepairedFilesGoThroughTheReader) {
    auto bytes = base::SharedBytes::copy_of(std::string_view(repaired_pdf()));
    auto own = open_converted_source(bytes, std::nullopt);
    ASSERT_FALSE(own);
    EXPECT_EQ(own.error(), "the structure requires compatibility repair");

    DocumentSummary summary;
    summary.version = "1.4";
    summary.file_size = 77;
    summary.pages.resize(2);
    summary.pages[0].label = "1";
    summary.pages[1].label = "2";
    load_structure(summary, bytes, std::nullopt);
    EXPECT_EQ(summary.version, "1.4");
    EXPECT_EQ(summary.file_size, 77u);
    EXPECT_TRUE(summary.warnings.empty());
    EXPECT_EQ(summary.pages[1].label, "B");
}

TEST(StructureLoading, UnconvertibleObjectsAndPageCountMismatchFallBack) {
    // A deeply nested annotation entry voids the own route; the reader still reads the labels.
    auto bodies = document_bodies(1, "/PageLabels << /Nums [0 << /S /r >>] >>", {"/Annots [4 0 R]"});
    bodies.push_back("<< /Subtype /Square /Rect [0 0 1 1] /Deep " + nested_array(101) + " >>");
    auto bytes = base::SharedBytes::copy_of(std::string_view(make_pdf(bodies)));
    DocumentSummary summary;
    summary.pages.resize(1);
    load_structure(summary, bytes, std::nullopt);
    EXPECT_EQ(summary.pages[0].label, "i");
    EXPECT_EQ(summary.annotations.size(), 1u);
    EXPECT_TRUE(summary.warnings.empty());

    // The interpreter counted 3 pages, the page tree lists 1: the reader route runs
    // and the records keep the interpreter's count.
    DocumentSummary three;
    three.pages.resize(3);
    load_structure(three, bytes, std::nullopt);
    EXPECT_EQ(three.pages.size(), 3u);
    EXPECT_EQ(three.pages[0].label, "i");
    EXPECT_EQ(three.pages[2].label, "iii");
}

TEST(StructureLoading, UnreadableBytesLeaveAWarning) {
    DocumentSummary summary;
    summary.pages.resize(1);
    summary.pages[0].label = "1";
    load_structure(summary, base::SharedBytes::copy_of(std::string_view("garbage")), std::nullopt);
    ASSERT_EQ(summary.warnings.size(), 1u);
    EXPECT_TRUE(summary.warnings[0].starts_with("Some document structure (bookmarks, comments, fields) could not be read: "));
    EXPECT_EQ(summary.pages[0].label, "1");
}

}  // namespace

namespace {

// A source whose every object lookup crashes (an exception stands for a crash).
struct CrashingSource final : StructureSource {
    SDict trailer_;
    CrashingSource() { trailer_.entries.emplace_back("Root", make_sobject(ObjectId{1, 0})); }
    const SDict& trailer() const override { return trailer_; }
    StructureResult<SObjectPtr> get_object(ObjectId) override { throw std::runtime_error("boom"); }
    bool is_encrypted() const override { return false; }
};

StructureOpener crashing() {
    return []() -> std::expected<std::unique_ptr<StructureSource>, std::string> {
        return std::make_unique<CrashingSource>();
    };
}

StructureOpener throwing_without_text() {
    return []() -> std::expected<std::unique_ptr<StructureSource>, std::string> { throw 7; };
}

StructureOpener reader_of(std::string pdf) {
    return [pdf]() -> std::expected<std::unique_ptr<StructureSource>, std::string> {
        auto s = ReaderSource::load(base::SharedBytes::copy_of(std::string_view(pdf)), std::nullopt);
        if (!s) return std::unexpected(s.error());
        return std::move(*s);
    };
}

TEST(StructureLoading, CrashesAreIsolated) {
    const std::string pdf = make_pdf(document_bodies(1, "/PageLabels << /Nums [0 << /S /A >>] >>"));
    DocumentSummary base;
    base.version = "1.7";
    base.file_size = 5;
    base.pages.resize(1);
    base.pages[0].label = "1";

    // A crash on the own route is silent: the reader's result is used.
    DocumentSummary a = base;
    load_structure_with(a, crashing(), reader_of(pdf));
    EXPECT_TRUE(a.warnings.empty());
    EXPECT_EQ(a.pages[0].label, "A");
    EXPECT_EQ(a.version, "1.7");
    EXPECT_EQ(a.file_size, 5u);

    // A crash on the reader route leaves the summary and one warning.
    DocumentSummary b = base;
    load_structure_with(b, crashing(), crashing());
    EXPECT_EQ(b.warnings, (std::vector<std::string>{"Document structure inspection crashed and was skipped: boom"}));
    EXPECT_EQ(b.pages[0].label, "1");

    DocumentSummary c = base;
    load_structure_with(c, throwing_without_text(), throwing_without_text());
    EXPECT_EQ(c.warnings,
              (std::vector<std::string>{"Document structure inspection crashed and was skipped: unknown panic"}));
}

TEST(DocumentSummary, CheckedPageRejectsIndicesPastTheList) {
    DocumentSummary s;
    s.pages.resize(2);
    EXPECT_EQ(s.checked_page(1), 1u);
    EXPECT_EQ(s.checked_page(2), std::nullopt);
    EXPECT_EQ(s.checked_page(~std::uint64_t{0}), std::nullopt);
}

}  // namespace
