#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <random>

#include "fixture.hpp"
#include "zantorel/optimize/images.hpp"

namespace zantorel::optimize {
namespace {

using testing::PdfText;
using testing::ref;

// One page drawing `content` with the XObjects /Im (600 x 300 pixels, or the given
// size) and /Fm (a Form whose content is `form_content`, with `form_extra` entries).
struct OnePage {
    PdfText pdf;
    int image = 0;
    int form = 0;
    int page = 0;

    OnePage(const std::string& content, int width = 600, int height = 600, const std::string& form_content = "",
            const std::string& form_extra = "") {
        const int catalog = pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
        (void)catalog;
        const int pages = pdf.reserve();
        page = pdf.reserve();
        image = pdf.add(PdfText::stream("/Type /XObject /Subtype /Image /Width " + std::to_string(width) +
                                            " /Height " + std::to_string(height) +
                                            " /ColorSpace /DeviceGray /BitsPerComponent 8",
                                        ""));
        form = pdf.reserve();
        pdf.set(form, PdfText::stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] " + form_extra +
                                          " /Resources << /XObject << /Im " + ref(image) + " /Fm " + ref(form) +
                                          " >> >>",
                                      form_content));
        const int contents = pdf.add(PdfText::stream("", content));
        pdf.set(pages, "<< /Type /Pages /Kids [" + ref(page) + "] /Count 1 >>");
        pdf.set(page, "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 612 792] /Contents " +
                          ref(contents) + " /Resources << /XObject << /Im " + ref(image) + " /Fm " + ref(form) +
                          " >> >> >>");
    }

    Resolutions measure() {
        auto doc = pdf.open();
        auto found = measure_image_resolutions(doc, {cos::ObjectId{static_cast<std::uint32_t>(page), 0}});
        EXPECT_TRUE(found) << (found ? "" : found.error().message());
        return found ? *found : Resolutions{};
    }
    cos::ObjectId image_id() const { return {static_cast<std::uint32_t>(image), 0}; }
};

TEST(Resolution, PlacementsGiveThePixelDensityOfTheirDrawing) {
    struct Case {
        const char* content;
        int width, height;
        double ppi;
    } cases[] = {
        {"q 144 0 0 144 10 10 cm /Im Do Q", 600, 600, 300},
        {"q 0 144 -144 0 100 10 cm /Im Do Q", 600, 600, 300},
        {"q 144 0 0 144 10 10 cm /Im Do Q", 600, 300, 150},
        {"q 144 0 0 144 0 0 cm /Im Do Q q 288 0 0 288 0 0 cm /Im Do Q", 600, 600, 150},
        {"Q q 144 0 0 144 0 0 cm /Im Do Q", 600, 600, 300},
        {"q 144 0 0 144 0 0 cm /Fm Do Q", 600, 600, 300},
    };
    for (const auto& c : cases) {
        OnePage page(c.content, c.width, c.height, "/Im Do");
        const auto found = page.measure();
        ASSERT_TRUE(found.contains(page.image_id())) << c.content;
        EXPECT_NEAR(found.at(page.image_id()), c.ppi, 1e-9) << c.content;
    }
}

TEST(Resolution, AFormMatrixScalesTheDrawingAndDegeneratePlacementsAreNotMeasured) {
    OnePage scaled("q 144 0 0 144 0 0 cm /Fm Do Q", 600, 600, "/Im Do", "/Matrix [0.5 0 0 0.5 0 0]");
    EXPECT_NEAR(scaled.measure().at(scaled.image_id()), 600, 1e-9);
    for (const char* content : {"q 0 0 0 144 0 0 cm /Im Do Q", "BI /W 1 /H 1 /CS /G /BPC 8 ID \x01 EI", ""}) {
        OnePage none(content);
        EXPECT_TRUE(none.measure().empty()) << content;
    }
}

TEST(Resolution, FormsNestAtMostTwelveLevelsAndAMetFormIsWalkedAgainOnlyNearTheTop) {
    // A Form that draws the image and itself, twice as large each time: it is walked
    // at depths 1 to 5, so the largest drawing is 2 in x 2^5 and gives 600 / 64 ppi.
    OnePage self("q 144 0 0 144 0 0 cm /Fm Do Q", 600, 600, "/Im Do /Fm Do", "/Matrix [2 0 0 2 0 0]");
    EXPECT_NEAR(self.measure().at(self.image_id()), 600.0 / 64, 1e-9);

    // Twelve distinct Forms nest below the page: the image at the bottom is measured;
    // with thirteen it is not.
    for (const int levels : {12, 13}) {
        PdfText pdf;
        pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
        pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.reserve();
        const int image = pdf.add(PdfText::stream(
            "/Type /XObject /Subtype /Image /Width 100 /Height 100 /ColorSpace /DeviceGray /BitsPerComponent 8", ""));
        int inner = image;
        for (int level = 0; level < levels; ++level)
            inner = pdf.add(PdfText::stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /X " +
                                                ref(inner) + " >> >>",
                                            "/X Do"));
        const int contents = pdf.add(PdfText::stream("", "q 72 0 0 72 0 0 cm /X Do Q"));
        pdf.set(3, "<< /Type /Page /Parent 2 0 R /Contents " + ref(contents) + " /Resources << /XObject << /X " +
                       ref(inner) + " >> >> >>");
        auto doc = pdf.open();
        const auto found = measure_image_resolutions(doc, {cos::ObjectId{3, 0}});
        ASSERT_TRUE(found);
        EXPECT_EQ(found->contains(cos::ObjectId{static_cast<std::uint32_t>(image), 0}), levels == 12) << levels;
    }
}

TEST(Resolution, ResourcesAreInheritedFromThePageTree) {
    PdfText pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources << /XObject << /Im 5 0 R >> >> >>");
    pdf.add("<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 >>");
    pdf.add("<< /Type /Page /Parent 3 0 R /Contents 6 0 R >>");
    pdf.add(PdfText::stream("/Subtype /Image /Width 300 /Height 300 /ColorSpace /DeviceGray /BitsPerComponent 8", ""));
    pdf.add(PdfText::stream("", "72 0 0 72 0 0 cm /Im Do"));
    auto doc = pdf.open();
    const auto found = measure_image_resolutions(doc, {cos::ObjectId{4, 0}});
    ASSERT_TRUE(found && found->contains(cos::ObjectId{5, 0}));
    EXPECT_NEAR(found->at(cos::ObjectId{5, 0}), 300, 1e-9);
}

// A Form that draws the image and then itself `draws` times, each draw after the
// matrix `step(i)` (empty: none); the page draws it once at 1 inch.
struct SelfDrawing {
    OnePage page;
    SelfDrawing(int draws, std::string (*step)(int), const std::string& form_extra = "")
        : page("q 72 0 0 72 0 0 cm /Fm Do Q", 600, 600, content(draws, step), form_extra) {}
    static std::string content(int draws, std::string (*step)(int)) {
        std::string out = "/Im Do\n";
        for (int i = 0; i < draws; ++i) out += "q " + (step ? step(i) : std::string()) + " /Fm Do Q\n";
        return out;
    }
    OptimizeResult<Resolutions> measure(const MeasureLimits& limits, std::uint64_t* steps_used = nullptr) {
        auto doc = page.pdf.open();
        auto found = measure_image_resolutions(doc, {cos::ObjectId{static_cast<std::uint32_t>(page.page), 0}}, limits);
        if (steps_used) {
            MeasureWalk walk(limits);
            const auto contents = doc.get_object(static_cast<std::uint32_t>(page.page))->as_dictionary()->get("Contents");
            auto bytes = doc.resolve(*contents)->as_stream()->decoded_data();
            scan_content_placements(doc, *bytes, *doc.get_object(static_cast<std::uint32_t>(page.page))->as_dictionary()
                                                        ->get_dictionary("Resources"),
                                    cos::ObjectId{static_cast<std::uint32_t>(page.page), 0}, geom::Matrix::identity(), 0,
                                    walk);
            *steps_used = limits.steps - walk.steps_left;
        }
        return found;
    }
};

std::string translated(int i) { return "1 0 0 1 " + std::to_string(i) + " 0 cm"; }
std::string scaled(int i) {
    const std::string s = "1." + std::to_string(1000 + i);
    return s + " 0 0 " + s + " 0 0 cm";
}

TEST(Resolution, AFormDrawnAgainWithTheSameMatrixClassIsWalkedOnce) {
    // Drawn a hundred times per level, moved each time: without the memo the walk
    // would visit about 100^4 drawings; with it each level is walked once.
    for (std::string (*step)(int) : {static_cast<std::string (*)(int)>(nullptr), &translated}) {
        SelfDrawing hostile(100, step, "/Matrix [0.5 0 0 0.5 0 0]");
        std::uint64_t steps = 0;
        const auto found = hostile.measure({}, &steps);
        ASSERT_TRUE(found) << found.error().message();
        // The largest drawing is the first, half an inch wide.
        EXPECT_NEAR(found->at(hostile.page.image_id()), 1200, 1e-9);
        EXPECT_LT(steps, 10'000u) << "each level's Form is walked once";
    }
}

TEST(Resolution, TheStepBudgetEndsAMeasurementThatWouldNotEnd) {
    // Each draw scaled differently: every drawing is a class of its own, about 40^4
    // walks; the budget stops it with its own error.
    SelfDrawing hostile(40, &scaled);
    MeasureLimits limits;
    limits.steps = 200'000;
    const auto found = hostile.measure(limits);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().kind, OptimizeError::Kind::MeasureTooLong);
    EXPECT_EQ(found.error().message(), "the pages draw their Forms inside each other too often to measure their images "
                                       "(more than 10000000 steps and 100000 for each page)");
    // Four draws stay well inside it and measure the same as before.
    SelfDrawing few(4, &scaled);
    const auto measured = few.measure(limits);
    ASSERT_TRUE(measured);
    // Walked at depths 1 to 5: the largest drawing is four times the largest step.
    EXPECT_NEAR(measured->at(few.page.image_id()), 600 / std::pow(1.1003, 4), 1e-6);
}

TEST(Resolution, SkippingRepeatedWalksOfAFormChangesNoResolution) {
    // Forms that draw each other and the image at sizes from a small set (so that
    // drawings repeat), some with resources of their own and some inheriting them,
    // measured with the repeated walks skipped and with every walk made.
    std::mt19937 random(20261231);
    const auto pick = [&](std::initializer_list<const char*> from) {
        return *(from.begin() + std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random));
    };
    for (int document = 0; document < 400; ++document) {
        PdfText pdf;
        pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
        pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.reserve();
        const int image = pdf.add(PdfText::stream("/Subtype /Image /Width 300 /Height 200 /ColorSpace /DeviceGray "
                                                  "/BitsPerComponent 8", ""));
        pdf.add(PdfText::stream("/Subtype /Image /Width 50 /Height 70 /ColorSpace /DeviceGray /BitsPerComponent 8", ""));
        constexpr int kForms = 3;
        const int first_form = image + 2;
        // The names F0 to F2 of the page's resources name the Forms in order and Im the
        // first image; those of Form f's own resources are turned by f + 1 (and Im names
        // the second image for every other turn), so that what an inheriting Form draws
        // depends on who draws it.
        const auto names = [&](int turn) {
            std::string out = "/XObject << /Im " + ref(image + turn % 2);
            for (int f = 0; f < kForms; ++f) out += " /F" + std::to_string(f) + " " + ref(first_form + (f + turn) % kForms);
            return out + " >>";
        };
        const std::string all = names(0);
        for (int f = 0; f < kForms; ++f) {
            std::string content;
            const int items = std::uniform_int_distribution<int>(1, 5)(random);
            for (int i = 0; i < items; ++i) {
                if (std::uniform_int_distribution<int>(0, 3)(random) == 0) {
                    content += "/Im Do\n";
                    continue;
                }
                content += std::string("q ") + pick({"1", "0.5", "2", "-1"}) + " " + pick({"0", "0", "1"}) + " " +
                           pick({"0", "0", "0.5"}) + " " + pick({"1", "0.5", "2"}) + " " + pick({"0", "7", "30"}) +
                           " 0 cm /F" + std::to_string(std::uniform_int_distribution<int>(0, kForms - 1)(random)) +
                           " Do Q\n";
            }
            const bool own = std::uniform_int_distribution<int>(0, 2)(random) != 0;
            pdf.add(PdfText::stream(std::string("/Subtype /Form /BBox [0 0 1 1] ") +
                                        pick({"", "", "/Matrix [0.5 0 0 0.5 0 0]", "/Matrix [0 1 -1 0 0 0]"}) +
                                        (own ? " /Resources << " + names(f + 1) + " >>" : std::string()),
                                    content));
        }
        const int contents =
            pdf.add(PdfText::stream("", "q 72 0 0 72 0 0 cm /F0 Do /F1 Do /F2 Do Q q 144 0 0 36 9 9 cm /F1 Do Q"));
        pdf.set(3, "<< /Type /Page /Parent 2 0 R /Contents " + ref(contents) + " /Resources << " + all + " >> >>");
        auto doc = pdf.open();
        MeasureLimits every_walk;
        every_walk.skip_repeated_walks = false;
        const auto skipped = measure_image_resolutions(doc, {cos::ObjectId{3, 0}});
        const auto walked = measure_image_resolutions(doc, {cos::ObjectId{3, 0}}, every_walk);
        ASSERT_TRUE(skipped && walked) << document;
        EXPECT_EQ(*skipped, *walked) << "document " << document;
    }
}

TEST(Resolution, AMeasurementNoLongerWantedStopsAsCancelled) {
    SelfDrawing hostile(40, &scaled);
    MeasureLimits limits;
    std::uint64_t asked = 0;
    limits.still_wanted = [&asked] { return ++asked < 3; };
    const auto found = hostile.measure(limits);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().kind, OptimizeError::Kind::Cancelled);
    EXPECT_EQ(asked, 3u) << "asked every " << kMeasureCheckInterval << " steps, and stopped at the first no";
}

}  // namespace
}  // namespace zantorel::optimize
