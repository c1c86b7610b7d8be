// The objects a later state of a document holds otherwise than an earlier one.
#include <gtest/gtest.h>

#include "document_fixture.hpp"
#include "zantorel/cos/changes.hpp"

using namespace zantorel;
using namespace zantorel::cos;
using fixture::PdfBuilder;

namespace {

Document three_objects() {
    PdfBuilder b;
    fixture::add_catalog(b);
    for (std::uint32_t n = 3; n <= 5; ++n) b.obj(n, std::to_string(n));
    auto doc = fixture::open(b.finish());
    EXPECT_TRUE(doc);
    return std::move(*doc);
}

// Changed, deleted and added objects since a mark, an object changed before the mark
// and again after it, and another file.
TEST(ObjectChanges, AChangeMarkAndALaterState) {
    Document doc = three_objects();
    doc.set_object(3, 0, Object::from_i64(30));
    const ChangeMark mark = change_mark(doc);
    ASSERT_TRUE(changes_since(mark, doc));
    EXPECT_TRUE(changes_since(mark, doc)->empty());

    Document later = doc;
    later.set_object(5, 0, Object::from_i64(50));
    later.set_object(3, 0, Object::from_i64(31));
    later.remove_object(4, 0);
    const auto added = later.add_object(Object::from_i64(6));
    ASSERT_TRUE(added);
    const auto changes = changes_since(mark, later);
    ASSERT_TRUE(changes);
    EXPECT_EQ(changes->earlier, (std::vector<std::uint32_t>{3, 4, 5}));
    EXPECT_EQ(changes->added, std::vector<std::uint32_t>{added->number});
    // The mark's own document is unchanged by edits of the copy.
    EXPECT_TRUE(changes_since(mark, doc)->empty());

    EXPECT_FALSE(changes_since(mark, three_objects()));
}

}  // namespace
