// The document record: a new document, the overlay (add, set, remove), object
// numbers, generations, revision ends and cheap copies.
#include <gtest/gtest.h>

#include "document_fixture.hpp"
#include "document_internal.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/object_copy.hpp"
#include "zantorel/cos/writer.hpp"

using namespace zantorel;
using namespace zantorel::cos;

namespace {

TEST(DocumentRecord, NewDocumentHoldsPagesAndCatalogInTheOverlay) {
    Document doc = Document::create();
    EXPECT_TRUE(doc.is_modified());
    EXPECT_EQ(doc.object_numbers(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(doc.catalog_id(), (ObjectId{2, 0}));
    EXPECT_TRUE(doc.revision_ends().empty());
    EXPECT_EQ(doc.next_object_number(), 3u);
    EXPECT_EQ(doc.version(), "1.7");
    EXPECT_EQ(doc.decode_limit(), kMaxDecodeLimit);
    EXPECT_FALSE(doc.needs_full_rewrite());
    Dictionary pages;
    pages.set("Type", Object::name("Pages"));
    pages.set("Kids", Object::array({}));
    pages.set("Count", Object::from_i64(0));
    EXPECT_EQ(*doc.get_object(1), Object::from_dictionary(pages));
    Dictionary catalog;
    catalog.set("Type", Object::name("Catalog"));
    catalog.set("Pages", Object::reference(1, 0));
    EXPECT_EQ(*doc.get_object(2), Object::from_dictionary(catalog));
    ASSERT_EQ(doc.trailer().size(), 1u);
    EXPECT_EQ(doc.trailer().get_reference("Root"), (ObjectId{2, 0}));
}

TEST(DocumentRecord, OverlayEditsAndGenerations) {
    Document doc = Document::create();
    // Removing with generation 65535 keeps 65535.
    doc.remove_object(7, 65535);
    EXPECT_EQ(doc.generation(7), 65535);
    EXPECT_TRUE(doc.is_object_changed(7));
    EXPECT_TRUE(doc.get_object(7)->is_null());
    doc.remove_object(2, 4);
    EXPECT_EQ(doc.generation(2), 5);
    EXPECT_EQ(doc.object_numbers(), (std::vector<std::uint32_t>{1}));
    // Setting a deleted number brings it back.
    doc.set_object(2, 5, Object::from_i64(9));
    EXPECT_EQ(doc.object_numbers(), (std::vector<std::uint32_t>{1, 2}));
    EXPECT_EQ(doc.get_object(2)->as_integer(), 9);
    // Setting a high number raises the next free number.
    doc.set_object(100, 0, Object::null());
    EXPECT_EQ(doc.next_object_number(), 101u);
    doc.set_object(50, 0, Object::null());
    EXPECT_EQ(doc.next_object_number(), 101u);
    EXPECT_EQ(doc.add_object(Object::from_i64(1)), (ObjectId{101, 0}));
    EXPECT_EQ(doc.iter_changes(), (std::vector<std::uint32_t>{1, 2, 7, 50, 100, 101}));
}

TEST(DocumentRecord, ObjectNumbersMergeIndexAndOverlay) {
    fixture::PdfBuilder b;
    fixture::add_catalog(b);
    b.obj(3, "(three)");
    b.obj(5, "(five)");
    std::string text = b.out;
    // Object 4 free, object 5 free in the index but changed in the overlay.
    auto at = text.size();
    text += "xref\n0 6\n0000000000 65535 f \n";
    for (std::uint32_t n = 1; n <= 5; ++n) {
        char line[32];
        if (n == 4 || n == 5)
            std::snprintf(line, sizeof line, "%010u %05u f \n", 0u, 1u);
        else
            std::snprintf(line, sizeof line, "%010llu %05u n \n", (unsigned long long)b.offsets[n].first, 0u);
        text += line;
    }
    text += "trailer\n<< /Size 6 /Root 1 0 R >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
    auto doc = fixture::open(text);
    ASSERT_TRUE(doc) << doc.error().message();
    // The numbers with their generations in one pass agree with asking for each.
    auto expect_generations_agree = [&] {
        std::vector<std::pair<std::uint32_t, std::uint16_t>> each;
        for (std::uint32_t n : doc->object_numbers()) each.emplace_back(n, doc->generation(n));
        EXPECT_EQ(doc->object_generations(), each);
    };
    EXPECT_EQ(doc->object_numbers(), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(doc->generation(4), 1);
    expect_generations_agree();
    doc->set_object(5, 1, Object::from_i64(5));
    doc->remove_object(3, 0);
    doc->set_object(7, 2, Object::from_i64(7));
    EXPECT_EQ(doc->object_numbers(), (std::vector<std::uint32_t>{1, 2, 5, 7}));
    expect_generations_agree();
    EXPECT_EQ(doc->object_generations().back(), (std::pair<std::uint32_t, std::uint16_t>{7, 2}));
    EXPECT_FALSE(doc->is_object_changed(1));
    EXPECT_EQ(doc->xref_entry(3)->kind, XrefKind::InFile);
    EXPECT_FALSE(doc->xref_entry(99));
}

TEST(DocumentRecord, ObjectNumbersNeverWrap) {
    Document doc = Document::create();
    doc.set_object(kMaxObjectNumber, 0, Object::from_i64(1));
    EXPECT_EQ(doc.next_object_number(), kNoObjectNumberLeft);
    // No number is left: adding refuses instead of overwriting object 0 or 1.
    EXPECT_FALSE(doc.add_object(Object::from_i64(2)));
    EXPECT_FALSE(doc.add_dictionary(Dictionary()));
    EXPECT_EQ(doc.get_object(1)->as_dictionary()->get_name("Type"), "Pages");
    EXPECT_TRUE(doc.get_object(0)->is_null());
    EXPECT_EQ(doc.object_numbers().size(), 3u);
    // Setting a lower number leaves the state alone.
    doc.set_object(10, 0, Object::null());
    EXPECT_EQ(doc.next_object_number(), kNoObjectNumberLeft);
}

TEST(DocumentRecord, CompactStreamData) {
    Document doc = Document::create();
    auto big = base::SharedBytes::copy_of(std::string_view("0123456789"));
    // A window shorter than its own buffer is copied into an exact buffer.
    Object windowed = Object::stream(Stream::windowed(Dictionary(), big, 2, 5));
    Object compact = doc.compact_stream_data(windowed);
    EXPECT_FALSE(compact.as_stream()->data.same_buffer(big));
    EXPECT_EQ(compact.as_stream()->data.size(), 3u);
    EXPECT_EQ(base::as_chars(compact.as_stream()->raw_data()), "234");
    // A window over the whole buffer is unchanged.
    Object whole = Object::stream(Stream::windowed(Dictionary(), big, 0, 10));
    EXPECT_TRUE(doc.compact_stream_data(whole).as_stream()->data.same_buffer(big));
    // A window whose end lies before its start reads as empty.
    Object bad = Object::stream(Stream::windowed(Dictionary(), big, 6, 2));
    EXPECT_EQ(doc.compact_stream_data(bad).as_stream()->data.size(), 0u);
    // A stream that points into the file bytes is kept as it is.
    fixture::PdfBuilder b;
    fixture::add_catalog(b);
    b.stream(3, "", "hello");
    auto loaded = fixture::open(b.finish());
    ASSERT_TRUE(loaded);
    auto s = loaded->get_object(3);
    ASSERT_TRUE(s->as_stream());
    EXPECT_TRUE(s->as_stream()->data.same_buffer(loaded->file_bytes()));
    EXPECT_TRUE(loaded->compact_stream_data(*s).as_stream()->data.same_buffer(loaded->file_bytes()));
    // add_object compacts.
    auto id = doc.add_object(windowed);
    EXPECT_EQ(doc.get_object(id->number)->as_stream()->data.size(), 3u);
}

TEST(DocumentRecord, WarningsAreReplacedNotChanged) {
    Document doc = Document::create();
    doc.add_warning("one");
    Document copy = doc;
    doc.add_warning("two");
    EXPECT_EQ(copy.warnings(), (std::vector<std::string>{"one"}));
    EXPECT_EQ(doc.warnings(), (std::vector<std::string>{"one", "two"}));
}

TEST(DocumentRecord, RemoveEncryptionOnPlainDocumentOnlySetsTheFlag) {
    Document doc = Document::create();
    auto before = doc.overlay().size();
    doc.remove_encryption();
    EXPECT_TRUE(doc.security_changed());
    EXPECT_TRUE(doc.needs_full_rewrite());
    EXPECT_EQ(doc.overlay().size(), before);
    EXPECT_FALSE(doc.save_security_handler());
    // A referenced /Encrypt is deleted with the next generation.
    doc.trailer_mut().set("Encrypt", Object::reference(9, 65535));
    doc.remove_encryption();
    EXPECT_FALSE(doc.trailer().contains_key("Encrypt"));
    EXPECT_EQ(doc.generation(9), 65535);
    EXPECT_TRUE(doc.overlay().at(9).is_deleted());
}

TEST(DocumentRecord, RequireFullRewrite) {
    Document doc = Document::create();
    doc.require_full_rewrite();
    EXPECT_TRUE(doc.needs_full_rewrite());
    EXPECT_FALSE(doc.security_changed());
}

TEST(DocumentRecord, CopiesShareFileIndexAndCachesButNotTheOverlay) {
    fixture::PdfBuilder b;
    fixture::add_catalog(b);
    auto doc = fixture::open(b.finish());
    ASSERT_TRUE(doc);
    doc->get_object(1);
    Document copy = *doc;
    EXPECT_TRUE(copy.file_bytes().same_buffer(doc->file_bytes()));
    EXPECT_EQ(&copy.xref(), &doc->xref());
    EXPECT_EQ(copy.object_cache_size(), doc->object_cache_size());
    copy.set_object(1, 0, Object::from_i64(3));
    EXPECT_EQ(copy.get_object(1)->as_integer(), 3);
    EXPECT_TRUE(doc->get_object(1)->as_dictionary());
    EXPECT_FALSE(doc->is_modified());
}

TEST(DocumentRecord, RevisionEnds) {
    // One revision ending in %%EOF CR LF: both bytes belong to it.
    fixture::PdfBuilder b;
    fixture::add_catalog(b);
    auto t = b.table("/Root 1 0 R");
    b.out += "startxref\n" + std::to_string(t) + "\n%%EOF\r\n";
    const auto first_end = b.out.size();
    // An incremental update whose %%EOF is followed by three LF bytes: two count.
    b.obj(3, "(new)");
    auto t2 = b.out.size();
    b.out += "xref\n3 1\n";
    char line[32];
    std::snprintf(line, sizeof line, "%010llu 00000 n \n", (unsigned long long)b.offsets[3].first);
    b.out += line;
    b.out += "trailer\n<< /Size 4 /Root 1 0 R /Prev " + std::to_string(t) + " >>\nstartxref\n" +
             std::to_string(t2) + "\n%%EOF\n\n\n";
    const auto second_end = b.out.size() - 1;
    auto doc = fixture::open(b.out);
    ASSERT_TRUE(doc) << doc.error().message();
    EXPECT_EQ(doc->xref_sections().size(), 2u);
    EXPECT_EQ(doc->revision_ends(), (std::vector<std::uint64_t>{first_end, second_end}));
    EXPECT_EQ(doc->get_object(3)->as_string()->bytes, "new");

    // Two sections before a single %%EOF give one end.
    fixture::PdfBuilder c;
    fixture::add_catalog(c);
    auto a1 = c.table("/Root 1 0 R");
    auto a2 = c.out.size();
    c.out += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 3 /Root 1 0 R /Prev " + std::to_string(a1) +
             " >>\nstartxref\n" + std::to_string(a2) + "\n%%EOF";
    auto doc2 = fixture::open(c.out);
    ASSERT_TRUE(doc2) << doc2.error().message();
    EXPECT_EQ(doc2->xref_sections().size(), 2u);
    EXPECT_EQ(doc2->revision_ends(), (std::vector<std::uint64_t>{c.out.size()}));
}

TEST(DocumentRecord, EditsObjectsInPlace) {
    Document doc = Document::create();
    // A dictionary: the copy is changed and stored under the same number and generation.
    doc.set_object(5, 3, Object::from_dictionary(Dictionary::from_entries({{"A", Object::from_i64(1)}})));
    ASSERT_TRUE(doc.edit_in_place(ObjectId{5, 3}, [](Dictionary& d) { d.set("B", Object::boolean(true)); }));
    EXPECT_EQ(doc.generation(5), 3);
    EXPECT_EQ(doc.get_object(5)->as_dictionary()->size(), 2u);
    // A stream: its dictionary changes, its data stays.
    doc.set_object(6, 0, Object::stream(Stream::make(Dictionary(), std::string_view("data"))));
    ASSERT_TRUE(doc.edit_in_place(ObjectId{6, 0}, [](Dictionary& d) { d.set("Length", Object::from_i64(4)); }));
    EXPECT_EQ(base::as_chars(doc.get_object(6)->as_stream()->raw_data()), "data");
    EXPECT_EQ(doc.get_object(6)->as_dictionary()->get_integer("Length"), 4);
    // Anything else (a number, a missing object) fails and stores nothing.
    doc.set_object(7, 0, Object::from_i64(9));
    for (const ObjectId id : {ObjectId{7, 0}, ObjectId{40, 0}}) {
        const auto written = doc.edit_in_place(id, [](Dictionary& d) { d.set("X", Object::null()); });
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), CosError::not_dictionary(id));
    }
    EXPECT_EQ(doc.get_object(7)->as_integer(), 9);
    EXPECT_FALSE(doc.is_object_changed(40));
}

TEST(DocumentRecord, ResolvedArrayItemsCopyTheElementsAsStored) {
    const Object array = Object::array({Object::reference(3, 0), Object::from_i64(2)});
    EXPECT_EQ(resolved_array_items(&array), (Array{Object::reference(3, 0), Object::from_i64(2)}));
    const Object number = Object::from_i64(2);
    EXPECT_FALSE(resolved_array_items(&number));
    EXPECT_FALSE(resolved_array_items(nullptr));
}

TEST(DocumentRecord, CloneObjectDictionaryCopiesADictionaryOrAStreamsDictionary) {
    Dictionary dict;
    dict.set("F", Object::reference(3, 0));
    const Object direct = Object::from_dictionary(dict);
    EXPECT_EQ(clone_object_dictionary(&direct), dict);
    const Object stream = Object::stream(Stream::make(dict, std::string_view("x")));
    ASSERT_TRUE(clone_object_dictionary(&stream));
    EXPECT_EQ(clone_object_dictionary(&stream)->get("F")->as_reference(), (ObjectId{3, 0}));
    const Object array = Object::array({});
    EXPECT_FALSE(clone_object_dictionary(&array));
    EXPECT_FALSE(clone_object_dictionary(nullptr));
}

}  // namespace
