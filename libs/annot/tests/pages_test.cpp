#include <gtest/gtest.h>

#include <cmath>

#include "annot_fixture.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/cos/document.hpp"

namespace zantorel::annot {
namespace {

using testing::parse;

using testing::document_of;

std::vector<std::uint32_t> numbers(const std::vector<cos::ObjectId>& ids) {
    std::vector<std::uint32_t> out;
    for (const cos::ObjectId& id : ids) out.push_back(id.number);
    return out;
}

TEST(AnnotPageIds, WalksThePageTreeInOrder) {
    struct Case {
        std::string what;
        std::vector<std::string> objects;
        std::vector<std::uint32_t> pages;
    };
    const Case cases[] = {
        {"nested kids in order",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] >>",
          "<< /Type /Page >>", "<< /Type /Pages /Kids [6 0 R 7 0 R] >>", "<< /Type /Page >>", "<< /Type /Page >>",
          "<< /Type /Page >>"},
         {3, 6, 7, 5}},
        {"empty kids", {"<< /Pages 2 0 R >>", "<< /Type /Pages /Kids [] >>"}, {}},
        {"a kid pointing back to an ancestor",
         {"<< /Pages 2 0 R >>", "<< /Kids [3 0 R 2 0 R] >>", "<< /Kids [4 0 R 2 0 R] >>", "<< /Type /Page >>"},
         {4}},
        {"a page under two parents",
         {"<< /Pages 2 0 R >>", "<< /Kids [3 0 R 4 0 R 3 0 R] >>", "<< /Type /Page >>", "<< /Kids [3 0 R 5 0 R] >>",
          "<< >>"},
         {3, 5}},
        {"leaves without Type, Pages without Kids",
         {"<< /Pages 2 0 R >>", "<< /Kids [3 0 R 4 0 R] >>", "<< /Foo 1 >>", "<< /Type /Pages >>"},
         {3, 4}},
        {"a page with kids",
         {"<< /Pages 2 0 R >>", "<< /Kids [3 0 R] >>", "<< /Type /Page /Kids [4 0 R] >>", "<< /Type /Page >>"},
         {3}},
        {"direct and missing kids, a kids reference",
         {"<< /Pages 2 0 R >>", "<< /Kids 3 0 R >>", "[<< /Type /Page >> 9 0 R 4 0 R 5]", "<< /Type /Page >>"},
         {4}},
        {"kids that are not an array", {"<< /Pages 2 0 R >>", "<< /Kids 7 >>"}, {}},
        {"a node that is not a dictionary", {"<< /Pages 2 0 R >>", "<< /Kids [3 0 R 4 0 R] >>", "5", "<< >>"}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto pages = annot_page_ids(document_of(c.objects));
        ASSERT_TRUE(pages.has_value());
        EXPECT_EQ(numbers(*pages), c.pages);
    }
}

TEST(AnnotPageIds, NeedsACatalogWithAPagesReference) {
    const std::vector<std::vector<std::string>> broken{
        {"<< /Pages << /Kids [] >> >>"},
        {"<< /Type /Catalog >>"},
        {"[/Pages 2 0 R]", "<< /Kids [] >>"},
    };
    for (const auto& objects : broken)
        EXPECT_EQ(annot_page_ids(document_of(objects)).error(), AnnotError::no_page_tree());
    EXPECT_EQ(annot_page_ids(document_of({"<< /Pages 2 0 R >>", "<< /Kids [] >>"}, false)).error(),
              AnnotError::no_page_tree());
}

TEST(AnnotPageIds, ADeepTreeDoesNotRecurse) {
    cos::Document doc = cos::Document::create();
    constexpr std::uint32_t kDepth = 200'000;
    doc.set_object(1, 0, parse("<< /Pages 2 0 R >>"));
    for (std::uint32_t n = 2; n < kDepth; ++n) {
        cos::Dictionary node;
        node.set("Kids", cos::Object::array({cos::Object::reference(n + 1, 0)}));
        doc.set_object(n, 0, cos::Object::from_dictionary(std::move(node)));
    }
    doc.set_object(kDepth, 0, parse("<< /Type /Page >>"));
    doc.trailer_mut().set("Root", cos::Object::reference(1, 0));
    const auto pages = annot_page_ids(doc);
    ASSERT_TRUE(pages.has_value());
    EXPECT_EQ(numbers(*pages), std::vector<std::uint32_t>{kDepth});
}

TEST(QuadPoints, FromARectangle) {
    EXPECT_EQ(rect_to_quad_points({10, 20, 5, 8}), (Quad{5, 20, 10, 20, 5, 8, 10, 8}));
    EXPECT_EQ(rect_to_quad_points({0, 0, 4, 2}), (Quad{0, 2, 4, 2, 0, 0, 4, 0}));
    EXPECT_EQ(rect_to_quad_points({NAN, 1, 3, 2}), (Quad{3, 2, 3, 2, 3, 1, 3, 1}));
}

}  // namespace
}  // namespace zantorel::annot
