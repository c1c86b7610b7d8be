#include <gtest/gtest.h>

#include "fixture.hpp"
#include "zantorel/optimize/optimize.hpp"

namespace zantorel::optimize {
namespace {

using testing::PdfText;
using testing::ref;

bool go_on(const OptimizeProgress&) { return true; }

TEST(OptimizeRecords, DefaultsAndMessages) {
    const auto options = OptimizeOptions::defaults();
    EXPECT_FALSE(options.discard_tags);
    EXPECT_FALSE(options.discard_print_settings);
    EXPECT_TRUE(options.discard_thumbnails && options.discard_alternates && options.encode_unencoded_streams &&
                options.remove_invalid_links && options.remove_unreferenced_dests);
    for (const auto& group : {options.color_images, options.gray_images})
        EXPECT_EQ(group, (ImageGroupOptions{150.0, 225.0, ImageCompression::Jpeg, 60, true}));
    EXPECT_EQ(OptimizeError::no_page_tree().message(), "the document has no page tree");
    EXPECT_EQ(OptimizeError::cancelled().message(), "the optimization was cancelled");
    EXPECT_EQ(OptimizeError::from_pdf(cos::CosError::not_dictionary({7, 0})).message(),
              cos::CosError::not_dictionary({7, 0}).message());
}

TEST(OptimizeRun, ADocumentWithoutACatalogIsRefusedUnchanged) {
    auto doc = cos::Document::create();
    doc.trailer_mut().remove("Root");
    auto done = optimize_document(doc, {}, go_on);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, OptimizeError::Kind::NoPageTree);
    EXPECT_FALSE(doc.trailer().contains_key("Root"));
    EXPECT_EQ(doc.object_numbers().size(), 2u);
}

// A one-page document with the given extra objects (numbered from 5) and page entries.
struct Doc {
    PdfText pdf;
    explicit Doc(const std::string& page_extra = "", const std::string& catalog_extra = "") {
        pdf.add("<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
        pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R " + page_extra + " >>");
        pdf.add(PdfText::stream("", "0 0 m 10 10 l S"));
    }
};

TEST(OptimizeRun, StreamsStoredWithoutCompressionAreCompressedWhenThatHelps) {
    const std::string repeated(64, 'a');
    struct Case {
        std::string dict;
        std::string data;
        bool changed;
    } cases[] = {
        {"", std::string(63, 'a'), false},
        {"", repeated, true},
        {"", "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ#$", false},  // Flate is longer
        {"/Type /Metadata /Subtype /XML", repeated, false},
        {"/Filter [/ASCIIHexDecode /FlateDecode]", "", true},
        {"/Filter /ASCIIHexDecode", std::string(200, '6') + ">", false},
        {"/Filter [/ASCIIHexDecode]", std::string(200, '6') + ">", false},
        {"/Filter [/AHx /FlateDecode]", "", false},
        {"/Filter [/ASCIIHexDecode /Crypt]", "", false},
        {"/Filter [/ASCIIHexDecode /FlateDecode] /DecodeParms [null null]", "", false},
        {"/Filter [/ASCIIHexDecode /FlateDecode] /Subtype /Image", "", false},
        {"/Filter [/ASCIIHexDecode /FlateDecode] /Type /ObjStm", "", false},
    };
    // The hex form of a Flate stream of 2,000 bytes that compress poorly.
    const std::string flate_hex = [] {
        base::ByteVec plain(2000);
        std::uint32_t seed = 12345;
        for (auto& b : plain) b = static_cast<base::Byte>((seed = seed * 1103515245u + 12345u) >> 24);
        auto s = cos::Stream::new_flate(cos::Dictionary{}, plain);
        std::string hex;
        for (const auto b : s.raw_data()) {
            char two[3];
            std::snprintf(two, sizeof two, "%02x", b);
            hex += two;
        }
        return hex + ">";
    }();
    for (const auto& c : cases) {
        Doc doc;
        const std::string data = c.data.empty() ? flate_hex : c.data;
        doc.pdf.add(PdfText::stream(c.dict, data));
        doc.pdf.set(1, "<< /Type /Catalog /Pages 2 0 R /Extra 5 0 R >>");
        auto opened = doc.pdf.open();
        auto report = optimize_document(opened, {}, go_on);
        ASSERT_TRUE(report) << c.dict;
        const auto* stream = opened.get_object(5)->as_stream();
        const bool changed = !std::ranges::equal(stream->raw_data(), base::as_bytes(data));
        EXPECT_EQ(changed, c.changed) << c.dict << " " << c.data.size();
        if (!c.changed) continue;
        auto decoded = stream->decoded_data();
        ASSERT_TRUE(decoded) << c.dict;
        if (c.data.empty()) {
            EXPECT_EQ(decoded->size(), 2000u);
            EXPECT_EQ(*stream->dict.get("Filter"), cos::Object::array({cos::Object::name("FlateDecode")}));
        } else {
            EXPECT_TRUE(std::ranges::equal(*decoded, base::as_bytes(data)));
        }
    }
}

TEST(OptimizeRun, OptionalEntriesGoOnlyWhenChosen) {
    const std::string catalog = "/StructTreeRoot 6 0 R /MarkInfo << /Marked true >> "
                                "/ViewerPreferences << /Duplex /Simplex /NumCopies 2 /HideToolbar true >>";
    auto build = [&] {
        Doc doc("/StructParents 0 /Thumb 5 0 R", catalog);
        doc.pdf.add(PdfText::stream("/Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8", "x"));
        doc.pdf.add("<< /Type /StructTreeRoot >>");
        doc.pdf.add(PdfText::stream("/Subtype /Image /Width 1 /Height 1 /Alternates [] /ColorSpace /DeviceGray "
                                    "/BitsPerComponent 8", "y"));
        return doc.pdf.open();
    };
    auto defaults = build();
    auto report = optimize_document(defaults, {}, go_on);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->thumbnails_removed, 1u);
    EXPECT_EQ(report->alternates_removed, 1u);
    EXPECT_FALSE(report->tags_removed);
    EXPECT_EQ(report->print_settings_removed, 0u);
    EXPECT_TRUE(defaults.get_object(3)->as_dictionary()->contains_key("StructParents"));
    EXPECT_FALSE(defaults.get_object(3)->as_dictionary()->contains_key("Thumb"));
    EXPECT_FALSE(defaults.get_object(7)->as_dictionary()->contains_key("Alternates"));

    OptimizeOptions all;
    all.discard_tags = all.discard_print_settings = true;
    auto chosen = build();
    report = optimize_document(chosen, all, go_on);
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->tags_removed);
    EXPECT_EQ(report->print_settings_removed, 2u);
    const auto* cat = chosen.get_object(1)->as_dictionary();
    EXPECT_FALSE(cat->contains_key("StructTreeRoot") || cat->contains_key("MarkInfo"));
    EXPECT_EQ(cat->get_dictionary("ViewerPreferences")->size(), 1u);
    EXPECT_FALSE(chosen.get_object(3)->as_dictionary()->contains_key("StructParents"));

    // Without a structure tree the pages' StructParents stay.
    Doc untagged("/StructParents 0");
    auto plain = untagged.pdf.open();
    report = optimize_document(plain, all, go_on);
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->tags_removed);
    EXPECT_TRUE(plain.get_object(3)->as_dictionary()->contains_key("StructParents"));
}

TEST(OptimizeRun, CancellingAtTheCleanUpKeepsTheReplacedImages) {
    Doc doc("/Resources << /XObject << /Im 5 0 R >> >>");
    doc.pdf.set(4, PdfText::stream("", "q 72 0 0 72 0 0 cm /Im Do Q"));
    doc.pdf.add(PdfText::stream("/Subtype /Image /Width 600 /Height 600 /ColorSpace /DeviceGray /BitsPerComponent 8",
                                testing::gray_pattern(600, 600)));
    auto opened = doc.pdf.open();
    std::vector<std::uint64_t> stages;
    auto done = optimize_document(opened, {}, [&](const OptimizeProgress& p) {
        stages.push_back(p.stage);
        return p.stage == 0;
    });
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().kind, OptimizeError::Kind::Cancelled);
    EXPECT_EQ(stages, (std::vector<std::uint64_t>{0, 0, 1}));
    EXPECT_EQ(opened.get_object(5)->as_stream()->dict.get_integer("Width"), 150);
}

TEST(OptimizeRun, TheLongLoopsAskWhetherToGoOnAndStopWhenNot) {
    // A page whose Form draws itself forty times, each scaled differently: the image
    // measurement asks as it walks, before any image event.
    {
        Doc doc("/Resources << /XObject << /Fm 5 0 R >> >>");
        doc.pdf.set(4, PdfText::stream("", "q 72 0 0 72 0 0 cm /Fm Do Q"));
        std::string draws;
        for (int i = 0; i < 40; ++i) draws += "q 1." + std::to_string(1000 + i) + " 0 0 1.5 0 0 cm /Fm Do Q\n";
        doc.pdf.add(PdfText::stream("/Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Fm 5 0 R >> >>", draws));
        auto opened = doc.pdf.open();
        std::vector<OptimizeProgress> events;
        auto done = optimize_document(opened, {}, [&](const OptimizeProgress& p) {
            events.push_back(p);
            return !p.asking;
        });
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind, OptimizeError::Kind::Cancelled);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_TRUE(events.front().asking && events.front().stage == 0);
    }
    // Streams to compress: the re-encoding asks before each one, and nothing it had
    // not reached is changed.
    {
        Doc doc;
        for (int i = 0; i < 3; ++i) doc.pdf.add(PdfText::stream("", std::string(200, 'a')));
        auto opened = doc.pdf.open();
        int asked_in_cleanup = 0;
        auto done = optimize_document(opened, {}, [&](const OptimizeProgress& p) {
            if (p.stage == 1 && p.asking) ++asked_in_cleanup;
            return asked_in_cleanup < 4;  // the three steps before the re-encoding, then its first stream
        });
        ASSERT_FALSE(done);
        EXPECT_EQ(done.error().kind, OptimizeError::Kind::Cancelled);
        for (std::uint32_t n = 4; n <= 7; ++n) EXPECT_FALSE(opened.get_object(n)->as_stream()->dict.contains_key("Filter")) << n;
    }
}

TEST(OptimizeRun, ANeatDocumentGivesAReportOfZeros) {
    Doc doc;
    auto opened = doc.pdf.open();
    auto report = optimize_document(opened, {}, go_on);
    ASSERT_TRUE(report);
    EXPECT_EQ(*report, OptimizeReport{});
}

}  // namespace
}  // namespace zantorel::optimize
