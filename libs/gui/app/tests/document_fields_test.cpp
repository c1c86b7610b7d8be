#include <gtest/gtest.h>

#include <string>

#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/app/documents/document_fields.hpp"

namespace {

using namespace zantorel;

// A one-page document, with the Info dictionary `info` when it is not empty.
base::SharedBytes document_with_info(const std::string& info) {
    std::string text = "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
                       "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
                       "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 200]>>endobj\n";
    if (!info.empty()) text += "4 0 obj" + info + "endobj\n";
    text += info.empty() ? "trailer<</Root 1 0 R>>\n%%EOF\n" : "trailer<</Root 1 0 R/Info 4 0 R>>\n%%EOF\n";
    return base::SharedBytes::copy_of(std::string_view(text));
}

TEST(DocumentFields, DescriptionTexts) {
    engine::Engine engine;
    auto with = engine.open(
        engine::OpenRequest::memory("info.pdf", document_with_info("<</Title(Annual report)/Keywords(a, b)>>")));
    ASSERT_TRUE(with);
    EXPECT_EQ(gui::app::read_description_fields(*engine.document(*with)),
              (std::array<std::string, 4>{"Annual report", "", "", "a, b"}));
    auto without = engine.open(engine::OpenRequest::memory("plain.pdf", document_with_info("")));
    ASSERT_TRUE(without);
    EXPECT_EQ(gui::app::read_description_fields(*engine.document(*without)), (std::array<std::string, 4>{}));
}

}  // namespace
