// The full rewrite: reachability, renumbering, object streams, versions, trailer.
#include <gtest/gtest.h>

#include "save_test_util.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/save_stream.hpp"
#include "zantorel/cos/writer.hpp"

namespace {

using namespace zantorel;
using namespace zantorel::cos;
using save_test::text_of;

SaveOptions no_objstm() {
    SaveOptions o;
    o.object_streams = false;
    return o;
}

// The /N of every object stream of a file, in object-number order.
std::vector<std::int64_t> object_stream_sizes(const Document& doc) {
    std::vector<std::int64_t> out;
    for (std::uint32_t n : doc.object_numbers()) {
        ObjectRef o = doc.get_object(n);
        if (o->as_stream() && o->as_dictionary()->get_name("Type") == "ObjStm")
            out.push_back(o->as_dictionary()->get_integer("N").value_or(-1));
    }
    return out;
}

void expect_qpdf_clean(const base::ByteVec& bytes, const std::string& password = "") {
    ASSERT_TRUE(save_test::have_tool("qpdf"));
    save_test::TempDir dir;
    auto file = dir.write("out.pdf", bytes);
    auto r = save_test::qpdf_check(file, password);
    EXPECT_TRUE(r.ok()) << r.output;
    EXPECT_EQ(r.output.find("WARNING"), std::string::npos) << r.output;
}

TEST(SaveFullRewrite, NewDocumentWithoutObjectStreamsHasTheExactLayout) {
    const Document doc = Document::create();
    auto out = write_full(doc, no_objstm());
    ASSERT_TRUE(out) << out.error();
    const std::string text = text_of(*out);
    const std::string objects =
        "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"
        "1 0 obj\n<</Type /Catalog/Pages 2 0 R>>\nendobj\n"
        "2 0 obj\n<</Type /Pages/Kids []/Count 0>>\nendobj\n";
    ASSERT_TRUE(text.starts_with(objects)) << text;
    const std::string table = "xref\n0 3\n0000000000 65535 f \n0000000015 00000 n \n0000000061 00000 n \ntrailer\n<</Root 1 0 R/ID [<";
    EXPECT_EQ(text.substr(objects.size(), table.size()), table);
    EXPECT_NE(text.find(">]/Size 3>>\nstartxref\n" + std::to_string(objects.size()) + "\n%%EOF\n"),
              std::string::npos)
        << text;
    expect_qpdf_clean(*out);

    // The document itself is left as it was.
    EXPECT_EQ(doc.trailer().size(), 1u);
    EXPECT_EQ(doc.overlay().size(), 2u);
}

TEST(SaveFullRewrite, WalksBreadthFirstAndDropsWhatIsMissing) {
    Document doc = Document::create();
    // 3: shared by two paths; 99: does not exist; 10 is referenced under two generations.
    doc.set_object(10, 0, Object::from_dictionary(Dictionary::from_entries({{"Tag", Object::name("ten")}})));
    auto shared = doc.add_dictionary(Dictionary::from_entries({{"S", Object::from_i64(1)}}));
    Dictionary catalog = *doc.get_object(2)->as_dictionary();
    catalog.set("A", Object::reference(*shared));
    catalog.set("B", Object::array({Object::reference(*shared), Object::reference(99, 0)}));
    catalog.set("C", Object::reference(10, 0));
    catalog.set("D", Object::reference(10, 1));
    doc.set_object(2, 0, Object::from_dictionary(catalog));
    Dictionary info;
    info.set("Title", Object::string(PdfString::literal("walk")));
    auto info_id = doc.add_dictionary(info);
    doc.trailer_mut().set("Info", Object::reference(*info_id));

    auto out = write_full(doc, no_objstm());
    ASSERT_TRUE(out) << out.error();
    expect_qpdf_clean(*out);
    auto back = save_test::reopen(*out);
    ASSERT_TRUE(back) << back.error();
    // catalog 1, Info 2, then what the catalog names in order: pages 3, shared 4,
    // 10 0 as 5 and 10 1 as 6; 99 is gone and the numbers stay dense.
    EXPECT_EQ(back->object_numbers(), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    const Dictionary* cat = back->get_object(1)->as_dictionary();
    ASSERT_TRUE(cat);
    EXPECT_EQ(*cat->get("Pages"), Object::reference(3, 0));
    EXPECT_EQ(*cat->get("A"), Object::reference(4, 0));
    EXPECT_EQ(*cat->get("B"), Object::array({Object::reference(4, 0), Object::null()}));
    EXPECT_EQ(*cat->get("C"), Object::reference(5, 0));
    EXPECT_EQ(*cat->get("D"), Object::reference(6, 0));
    EXPECT_EQ(*back->get_object(6), *back->get_object(5));
    EXPECT_EQ(*back->trailer().get("Info"), Object::reference(2, 0));
}

TEST(SaveFullRewrite, PacksObjectStreamsByCountAndBySize) {
    Document doc = Document::create();
    Array kids;
    for (int i = 0; i < 250; ++i)
        kids.push_back(Object::reference(*doc.add_dictionary(Dictionary::from_entries({{"I", Object::from_i64(i)}}))));
    Dictionary catalog = *doc.get_object(2)->as_dictionary();
    catalog.set("Many", Object::array(std::move(kids)));
    doc.set_object(2, 0, Object::from_dictionary(catalog));

    auto out = write_full(doc, SaveOptions{});
    ASSERT_TRUE(out) << out.error();
    expect_qpdf_clean(*out);
    auto back = save_test::reopen(*out);
    ASSERT_TRUE(back) << back.error();
    // 252 packed objects: the catalog, the page tree and the 250 dictionaries.
    EXPECT_EQ(object_stream_sizes(*back), (std::vector<std::int64_t>{100, 100, 52}));
    EXPECT_EQ(*back->get_object(252)->as_dictionary()->get("I"), Object::from_i64(249));
    EXPECT_EQ(back->version(), "1.7");

    // An object of 9 MiB gets a stream of its own; its neighbours share others.
    // (Three of them: the write pass also has to read some objects a second time.)
    Document big = Document::create();
    Array list;
    list.push_back(Object::reference(*big.add_dictionary(Dictionary::from_entries({{"X", Object::from_i64(1)}}))));
    for (char c : {'a', 'b', 'c'})
        list.push_back(Object::reference(*big.add_object(Object::string(PdfString::literal(std::string(9 << 20, c)))))); 
    list.push_back(Object::reference(*big.add_dictionary(Dictionary::from_entries({{"X", Object::from_i64(2)}}))));
    Dictionary c2 = *big.get_object(2)->as_dictionary();
    c2.set("L", Object::array(std::move(list)));
    big.set_object(2, 0, Object::from_dictionary(c2));
    auto out2 = write_full(big, SaveOptions{});
    ASSERT_TRUE(out2) << out2.error();
    auto back2 = save_test::reopen(*out2);
    ASSERT_TRUE(back2) << back2.error();
    // catalog, pages, small | a | b | c | small
    EXPECT_EQ(object_stream_sizes(*back2), (std::vector<std::int64_t>{3, 1, 1, 1, 1}));
    for (std::uint32_t n : {4u, 5u, 6u}) {
        const PdfString* text = back2->get_object(n)->as_string();
        ASSERT_TRUE(text);
        EXPECT_EQ(text->bytes, std::string(9 << 20, char('a' + (n - 4))));
    }
    EXPECT_EQ(*back2->get_object(7)->as_dictionary()->get("X"), Object::from_i64(2));
}

TEST(SaveFullRewrite, RaisesTheVersionOnlyForObjectStreams) {
    const struct {
        const char* version;
        bool objstm;
        const char* header;
    } cases[] = {
        {"1.4", true, "%PDF-1.5\n"},  {"1.4", false, "%PDF-1.4\n"}, {"1.10", true, "%PDF-1.5\n"},
        {"2.0", true, "%PDF-2.0\n"},  {"1.7", true, "%PDF-1.7\n"},  {"1", true, "%PDF-1.5\n"},
    };
    for (const auto& c : cases) {
        Document doc = Document::create();
        doc.set_version(c.version);
        SaveOptions o;
        o.object_streams = c.objstm;
        auto out = write_full(doc, o);
        ASSERT_TRUE(out) << out.error();
        EXPECT_TRUE(text_of(*out).starts_with(c.header)) << c.version << " " << c.objstm;
    }
}

TEST(SaveFullRewrite, KeepsADirectInfoDictionary) {
    // Title and Author must survive, with and without a modification date.
    const std::string file = save_test::classic_pdf(save_test::one_page_objects(),
                                                    "/Root 1 0 R /Info << /Title (Quarterly) /Author (Ann) >>");
    for (bool with_date : {false, true}) {
        auto doc = save_test::open_text(file);
        ASSERT_TRUE(doc) << doc.error();
        SaveOptions o = no_objstm();
        if (with_date) o.mod_date = "D:20240102030405Z";
        auto out = write_full(*doc, o);
        ASSERT_TRUE(out) << out.error();
        auto back = save_test::reopen(*out);
        ASSERT_TRUE(back) << back.error();
        auto info_ref = back->trailer().get_reference("Info");
        ASSERT_TRUE(info_ref) << with_date;
        const Dictionary* got = back->get_object(info_ref->number)->as_dictionary();
        ASSERT_TRUE(got);
        EXPECT_EQ(*got->get("Title"), Object::string(PdfString::literal("Quarterly")));
        EXPECT_EQ(*got->get("Author"), Object::string(PdfString::literal("Ann")));
        EXPECT_EQ(got->contains_key("ModDate"), with_date);
        ASSERT_TRUE(save_test::have_tool("pdfinfo"));
        save_test::TempDir dir;
        auto r = save_test::run("pdfinfo '" + dir.write("i.pdf", *out).string() + "'");
        EXPECT_NE(r.output.find("Quarterly"), std::string::npos) << r.output << r.status;
    }
}

TEST(SaveFullRewrite, RefusesDecodeLimitedCopies) {
    const std::string file = save_test::classic_pdf(save_test::one_page_objects(), "/Root 1 0 R");
    auto limited = Document::load(base::SharedBytes::copy_of(file), std::nullopt, kReadOnlyDecodeLimit);
    ASSERT_TRUE(limited) << limited.error();
    for (const auto& result : {write_full(*limited, SaveOptions{}), limited->save(SaveOptions{})}) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, CosError::Kind::ReadOnly);
        EXPECT_EQ(result.error().message(),
                  "this document was opened read-only with a decode limit and cannot be saved");
    }
    auto editable = Document::load(base::SharedBytes::copy_of(file), std::nullopt, kMaxDecodeLimit);
    ASSERT_TRUE(editable);
    EXPECT_TRUE(editable->save(SaveOptions{}));
}

TEST(SaveFullRewrite, LoadedFileRoundTripsWithAndWithoutObjectStreams) {
    const std::string file = save_test::classic_pdf(
        save_test::one_page_objects(), "/Root 1 0 R /Info 5 0 R /ID [<0102> <0304>]") ;
    std::string with_info = file;  // Info object 5 is missing: the key is dropped
    auto doc = save_test::open_text(with_info);
    ASSERT_TRUE(doc) << doc.error();
    for (bool objstm : {true, false}) {
        SaveOptions o;
        o.object_streams = objstm;
        auto out = write_full(*doc, o);
        ASSERT_TRUE(out) << out.error();
        expect_qpdf_clean(*out);
        auto back = save_test::reopen(*out);
        ASSERT_TRUE(back) << back.error();
        EXPECT_FALSE(back->trailer().contains_key("Info"));
        EXPECT_EQ(*back->trailer().get("ID"), *doc->trailer().get("ID"));  // an existing /ID is kept
        EXPECT_EQ(back->object_numbers().size(), objstm ? 6u : 4u);  // + object stream + xref stream
        const Object* contents = back->get_object(3)->as_dictionary()->get("Contents");
        ASSERT_TRUE(contents);
        EXPECT_EQ(base::as_chars(back->get_object(contents->as_reference()->number)->as_stream()->raw_data()),
                  "0 0 1 rg 10 10 50 50 re f");
    }
}

}  // namespace

namespace {

// The file handed to a sink is write_full's, byte for byte, in pieces of a few
// megabytes; a sink that stops ends the write.
TEST(SaveFullRewrite, TheFileHandedToASinkIsTheSameFile) {
    Document doc = Document::create();
    Array list;
    for (int i = 0; i < 150; ++i)
        list.push_back(Object::reference(*doc.add_dictionary(Dictionary::from_entries({{"I", Object::from_i64(i)}}))));
    for (char c : {'a', 'b', 'c'})
        list.push_back(Object::reference(*doc.add_object(Object::stream(Stream::make({}, std::string(3 << 20, c))))));
    Dictionary catalog = *doc.get_object(2)->as_dictionary();
    catalog.set("L", Object::array(std::move(list)));
    doc.set_object(2, 0, Object::from_dictionary(catalog));
    doc.trailer_mut().set("ID", Object::array({Object::string(PdfString::literal("0102")),
                                               Object::string(PdfString::literal("0304"))}));
    for (bool objstm : {true, false}) {
        SaveOptions o;
        o.object_streams = objstm;
        auto whole = write_full(doc, o);
        ASSERT_TRUE(whole) << whole.error();
        base::ByteVec handed;
        std::size_t pieces = 0;
        auto streamed = write_full_to(doc, o, [&](base::ByteView bytes) {
            handed.insert(handed.end(), bytes.begin(), bytes.end());
            ++pieces;
            return true;
        });
        ASSERT_TRUE(streamed) << streamed.error();
        EXPECT_TRUE(*streamed);
        EXPECT_EQ(handed, *whole) << "object streams " << objstm;
        EXPECT_GE(pieces, 2u);
        expect_qpdf_clean(handed);

        std::size_t calls = 0;
        auto stopped = write_full_to(doc, o, [&](base::ByteView) { return ++calls < 2; });
        ASSERT_TRUE(stopped) << stopped.error();
        EXPECT_FALSE(*stopped);
        EXPECT_EQ(calls, 2u) << "nothing more after the sink stopped";
    }
}

// A catalog listing 400 small dictionaries and two streams; an ID of its own, so that
// every write is the same.
Document many_objects() {
    Document doc = Document::create();
    Array list;
    for (int i = 0; i < 400; ++i)
        list.push_back(Object::reference(*doc.add_dictionary(Dictionary::from_entries({{"I", Object::from_i64(i)}}))));
    for (char c : {'a', 'b'})
        list.push_back(Object::reference(*doc.add_object(Object::stream(Stream::make({}, std::string(4096, c))))));
    Dictionary catalog = *doc.get_object(2)->as_dictionary();
    catalog.set("L", Object::array(std::move(list)));
    doc.set_object(2, 0, Object::from_dictionary(catalog));
    doc.trailer_mut().set("ID", Object::array({Object::string(PdfString::literal("0102")),
                                               Object::string(PdfString::literal("0304"))}));
    return doc;
}

TEST(SaveFullRewrite, AWriteNoLongerWantedStopsAtTheAnswer) {
    const Document doc = many_objects();
    for (bool objstm : {true, false}) {
        SCOPED_TRACE(objstm);
        SaveOptions o;
        o.object_streams = objstm;
        auto whole = write_full(doc, o);
        ASSERT_TRUE(whole) << whole.error();
        const auto keep = [](base::ByteVec& into) {
            return [&into](base::ByteView bytes) {
                into.insert(into.end(), bytes.begin(), bytes.end());
                return true;
            };
        };
        base::ByteVec handed;
        std::size_t questions = 0;
        auto wanted = write_full_to(doc, o, keep(handed), [&] { return ++questions > 0; });
        ASSERT_TRUE(wanted) << wanted.error();
        EXPECT_TRUE(*wanted);
        EXPECT_EQ(handed, *whole) << "asking changes no byte";
        // The reading, the objects written whole and (with object streams) the packed
        // ones each ask more than once.
        ASSERT_GE(questions, objstm ? 9u : 6u);
        for (std::size_t no = 1; no <= questions; ++no) {
            base::ByteVec part;
            std::size_t asked = 0;
            auto stopped = write_full_to(doc, o, keep(part), [&] { return ++asked < no; });
            ASSERT_TRUE(stopped) << stopped.error();
            EXPECT_FALSE(*stopped) << no;
            EXPECT_EQ(asked, no) << "nothing is asked after the answer";
            EXPECT_LT(part.size(), whole->size()) << no;
        }
    }
}

}  // namespace
