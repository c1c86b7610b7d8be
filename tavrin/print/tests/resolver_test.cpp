#include <gtest/gtest.h>

#include <string>

#include "pdf_text.hpp"
#include "tavrin/print/sheets/resolver.hpp"
#include "zantorel/base/gcc_diagnostics.hpp"

namespace tavrin::print {
namespace {

using print_test::PdfText;

// A reader state over a file whose objects are indexed by hand.
struct Resolving {
    std::string file;
    ReaderState state;

    explicit Resolving(std::string text) : file(std::move(text)) { state.source = base::as_bytes(file); }
    Resolving(const Resolving&) = delete;

    // Indexes object n at the offset of its header "n 0 obj" in the file.
    void in_file(std::uint32_t n) {
        const std::size_t at = file.find(std::to_string(n) + " 0 obj");
        ASSERT_NE(at, std::string::npos) << n;
        state.xref[n] = PrintXrefEntry::in_file(at);
    }
    // GCC 12 follows the reference into the object's array and dictionary alternatives
    // and says their vectors may be used uninitialized.
    ZT_GCC_MAYBE_UNINITIALIZED_OFF
    std::optional<RawObject> resolve(std::uint32_t n) { return resolve_object(state, RawObject::reference(n, 0)); }
    ZT_GCC_MAYBE_UNINITIALIZED_ON
};

TEST(ResolverTest, DirectValuesAndMissingObjects) {
    Resolving r("1 0 obj (one) endobj\n2 0 obj (two) endobj\n");
    r.in_file(1);
    r.state.xref[2] = PrintXrefEntry::in_file(r.file.find("2 0 obj"));
    r.state.xref[3] = PrintXrefEntry::free();
    r.state.xref[4] = PrintXrefEntry::in_file(0);  // the header there says 1
    EXPECT_EQ(r.resolve(1), RawObject::string("(one)"));
    EXPECT_EQ(r.resolve(2), RawObject::string("(two)"));
    EXPECT_FALSE(r.resolve(3));
    EXPECT_FALSE(r.resolve(4));
    EXPECT_FALSE(r.resolve(5));

    r.state.budget.exceeded = true;
    EXPECT_EQ(resolve_object(r.state, RawObject::number("7")), RawObject::number("7"));
    EXPECT_FALSE(r.resolve(1));

    Resolving empty("1 0 obj 1 endobj");
    EXPECT_FALSE(empty.resolve(1));
}

TEST(ResolverTest, SevenReferencesInARowResolveAndEightDoNot) {
    std::string file;
    for (int n = 1; n <= 8; ++n) file += std::to_string(n) + " 0 obj " + std::to_string(n + 1) + " 0 R endobj\n";
    file += "9 0 obj << /End true >> endobj\n";
    Resolving r(file);
    for (std::uint32_t n = 1; n <= 9; ++n) r.in_file(n);
    const auto seven = r.resolve(3);  // 3 -> 4 -> ... -> 9: seven loads
    ASSERT_TRUE(seven);
    EXPECT_TRUE(seven->as_dictionary());
    const std::uint64_t before = r.state.budget.objects;
    EXPECT_FALSE(r.resolve(2));  // eight loads
    EXPECT_EQ(r.state.budget.objects - before, 9u);  // every load was charged, the last one too
}

TEST(ResolverTest, ObjectStreamsOpenOnceAndRememberFailures) {
    PdfText pdf;
    pdf.object_stream(10, {{11, "<< /A 1 >>"}, {12, "[1 2 3]"}});
    pdf.stream(20, "<< /Type /XRef /N 1 /First 4 >>", "21 0 (x)");
    pdf.stream(30, "<< /Type (ObjStm) /N 1 /First 4 >>", "31 0 (x)");
    pdf.stream(40, "<< /Type /ObjStm /N 3 /First 5 >>", "41 0 (v)");  // lists only one member
    pdf.stream(50, "<< /Type /ObjStm /N 600000 /First 4 >>", "51 0 1");
    Resolving r(pdf.text());
    for (std::uint32_t n : {10u, 20u, 30u, 40u, 50u}) r.in_file(n);
    r.state.xref[11] = PrintXrefEntry::in_stream(10, 0);
    r.state.xref[12] = PrintXrefEntry::in_stream(10, 1);
    r.state.xref[13] = PrintXrefEntry::in_stream(10, 0);  // member 0 is object 11
    r.state.xref[21] = PrintXrefEntry::in_stream(20, 0);
    r.state.xref[31] = PrintXrefEntry::in_stream(30, 0);
    r.state.xref[41] = PrintXrefEntry::in_stream(40, 0);
    r.state.xref[42] = PrintXrefEntry::in_stream(40, 1);
    r.state.xref[51] = PrintXrefEntry::in_stream(50, 0);

    ASSERT_TRUE(r.resolve(11));
    EXPECT_TRUE(r.resolve(11)->as_dictionary());
    const std::uint64_t decoded = r.state.budget.decoded_bytes;
    const auto array = r.resolve(12);
    ASSERT_TRUE(array);
    EXPECT_EQ(array->as_array()->size(), 3u);
    EXPECT_EQ(r.state.budget.decoded_bytes, decoded);  // decoded once
    EXPECT_FALSE(r.resolve(13));

    for (std::uint32_t n : {21u, 31u}) {
        EXPECT_FALSE(r.resolve(n));
        const std::uint64_t objects = r.state.budget.objects;
        EXPECT_FALSE(r.resolve(n));
        EXPECT_EQ(r.state.budget.objects, objects) << n;  // not read again
    }
    EXPECT_EQ(r.resolve(41), RawObject::string("(v)"));
    EXPECT_FALSE(r.resolve(42));
    EXPECT_FALSE(r.state.budget.exceeded);
    EXPECT_FALSE(r.resolve(51));
    EXPECT_TRUE(r.state.budget.exceeded);
    EXPECT_FALSE(r.resolve(1));
}

TEST(ResolverTest, Rectangles) {
    Resolving r("5 0 obj 300 endobj\n6 0 obj [0 0 5 0 R 400] endobj\n");
    r.in_file(5);
    r.in_file(6);
    const auto rect = [&](const std::string& text) -> std::string {
        std::string copy = text;
        ObjectParser p(base::as_bytes(copy), 0, 100, 1000);
        const auto value = p.parse_object(0);
        const auto box = value ? read_rectangle(r.state, *value) : std::nullopt;
        if (!box) return "none";
        char out[128];
        std::snprintf(out, sizeof out, "%g %g %g %g", box->x0, box->y0, box->x1, box->y1);
        return out;
    };
    EXPECT_EQ(rect("[10 20 0 5]"), "0 5 10 20");
    EXPECT_EQ(rect("[0 0 612]"), "none");
    EXPECT_EQ(rect("[0 0 612 792 1]"), "none");
    EXPECT_EQ(rect("[0 0 612 (x)]"), "none");
    EXPECT_EQ(rect("[0 0 5 0 R 792]"), "0 0 300 792");
    EXPECT_EQ(rect("6 0 R"), "0 0 300 400");
    EXPECT_EQ(rect("[-.5 +1 1.5 2.]"), "-0.5 1 1.5 2");
    EXPECT_EQ(rect("[0 0 1.2.3 4]"), "none");
}

}  // namespace
}  // namespace tavrin::print
