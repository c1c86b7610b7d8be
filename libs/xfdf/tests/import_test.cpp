// Bringing data files into a document: field values by kind, comments placed on their
// pages with replies and pop-ups, replacement by name, and the five formats told apart.
#include <gtest/gtest.h>

#include <cstring>

#include "xfdf_fixture.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/writer.hpp"
#include "zantorel/forms/model.hpp"
#include "zantorel/xfdf/export.hpp"
#include "zantorel/xfdf/import.hpp"

using namespace zantorel;
using namespace zt_xfdf_test;
using xfdf::FormDataError;

namespace {

const std::string kWidget = " /Subtype /Widget /P 3 0 R /Rect [10 10 100 30]";

// A form: text (4), check box (5), radio group (6 with 7, 8), multi-select list (9),
// read-only text whose flag is inherited (10 under 11), combo (12); appearance 13.
std::vector<std::string> form_bodies() {
    return document_bodies(
        "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R 9 0 R 11 0 R 12 0 R] /DA (/Helv 10 Tf 0 g) >>",
        {"4 0 R 5 0 R 7 0 R 8 0 R 9 0 R 10 0 R 12 0 R"},
        {
            "<< /FT /Tx /T (text)" + kWidget + " >>",
            "<< /FT /Btn /T (box) /AS /Off" + kWidget + " /AP << /N << /Yes 13 0 R /Off 13 0 R >> >> >>",
            "<< /FT /Btn /Ff 32768 /T (radio) /V /a /Kids [7 0 R 8 0 R] >>",
            "<< /Parent 6 0 R /AS /a" + kWidget + " /AP << /N << /a 13 0 R /Off 13 0 R >> >> >>",
            "<< /Parent 6 0 R /AS /Off" + kWidget + " /AP << /N << /b 13 0 R /Off 13 0 R >> >> >>",
            "<< /FT /Ch /Ff 2097152 /T (list) /Opt [(a) (b) (c) (a, b)]" + kWidget + " >>",
            "<< /Parent 11 0 R /T (locked)" + kWidget + " >>",
            "<< /FT /Tx /Ff 1 /T (group) /Kids [10 0 R] >>",
            "<< /FT /Ch /Ff 131072 /T (combo) /Opt [(x) (y)]" + kWidget + " >>",
            "<< /Length 0 >>\nstream\n\nendstream",
        });
}

std::vector<std::string> values_of(const cos::Document& doc, std::string_view name) {
    for (const forms::FormField& f : forms::read_form_fields(doc))
        if (f.name == name) return f.value;
    return {"(no field)"};
}

std::string outcome(const xfdf::FormDataResult<xfdf::ImportSummary>& r) {
    if (!r) return r.error().message();
    std::string out = "a" + std::to_string(r->annotations) + " f" + std::to_string(r->fields);
    for (const std::string& name : r->failed) out += " failed:" + name;
    return out;
}

// The page's Annots as the dictionaries they name.
std::vector<cos::Dictionary> page_annots(const cos::Document& doc, std::uint32_t page = 3) {
    std::vector<cos::Dictionary> out;
    const cos::ObjectRef page_object = doc.get_object(page);
    const cos::Array* annots = page_object->as_dictionary()->get_array("Annots");
    if (!annots) return out;
    for (const cos::Object& a : *annots) out.push_back(*doc.resolve(a)->as_dictionary());
    return out;
}

std::string name_of(const cos::Dictionary& d, std::string_view key) {
    const auto n = d.get_name(key);
    return n ? std::string(*n) : std::string();
}

}  // namespace

TEST(ApplyFieldValues, ValuesByKindAndReadOnlyFields) {
    cos::Document doc = open_pdf(form_bodies());
    xfdf::ImportSummary summary;
    xfdf::apply_field_values(doc,
                             {{"text", {"hello"}},
                              {"box", {"Yes"}},
                              {"radio", {"Off"}},
                              {"list", {"b, c"}},
                              {"group.locked", {"kept"}},
                              {"combo", {"y"}},
                              {"nothing", {"x"}},
                              {"text", {"again"}}},
                             summary);
    EXPECT_EQ(summary.fields, 7u);
    EXPECT_EQ(summary.failed, std::vector<std::string>{});
    EXPECT_EQ(values_of(doc, "text"), std::vector<std::string>{"again"});
    EXPECT_EQ(values_of(doc, "box"), std::vector<std::string>{"Yes"});
    EXPECT_EQ(values_of(doc, "radio"), std::vector<std::string>{});
    EXPECT_EQ(values_of(doc, "list"), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(values_of(doc, "group.locked"), std::vector<std::string>{"kept"});
    EXPECT_EQ(values_of(doc, "combo"), std::vector<std::string>{"y"});
    // The read-only field stays read-only, its flag now written on the field itself.
    EXPECT_EQ(doc.get_object(10)->as_dictionary()->get_integer("Ff"), 1);
    for (const forms::FormField& f : forms::read_form_fields(doc)) {
        if (f.name == "group.locked") { EXPECT_TRUE(f.is_read_only()); }
    }

    // An option that is itself "a, b" is chosen whole; "Off" and no values uncheck.
    xfdf::ImportSummary again;
    xfdf::apply_field_values(doc, {{"list", {"a, b"}}, {"box", {}}, {"radio", {"b"}}}, again);
    EXPECT_EQ(values_of(doc, "list"), std::vector<std::string>{"a, b"});
    EXPECT_EQ(values_of(doc, "box"), std::vector<std::string>{});
    EXPECT_EQ(values_of(doc, "radio"), std::vector<std::string>{"b"});
    EXPECT_EQ(again.fields, 3u);
}

TEST(XfdfAnnotation, AttributesBecomeEntries) {
    const auto dict_of = [](std::string_view element) -> std::string {
        auto tree = xfdf::read_xml_tree(element);
        EXPECT_TRUE(tree) << element;
        const auto subtype = xfdf::pdf_subtype_of(tree->root().local_name);
        const auto dict = xfdf::annotation_from_xfdf(*tree, tree->root(), subtype.value_or("Text"), {9, 0});
        return dict ? cos::serialize_object_text(cos::Object::from_dictionary(*dict)) : "none";
    };
    const std::string head = "<</Type /Annot/Subtype /Square/P 9 0 R/Rect [10 20 30 40]";
    for (const char* rect : {"10,20,30,40", "10 20 30 40", "10;20;30;40", "10, ,20,abc,30,40"})
        EXPECT_EQ(dict_of("<square rect='" + std::string(rect) + "'/>"), head + "/F 4>>") << rect;
    for (const char* rect : {"10,20,30", "10,20,30,40,50", ""})
        EXPECT_EQ(dict_of("<square rect='" + std::string(rect) + "'/>"), "none") << rect;
    EXPECT_EQ(dict_of("<square/>"), "none");
    const struct {
        const char* attributes;
        const char* entries;
    } cases[] = {
        {"flags=''", "/F 0"},
        {"flags='HIDDEN, print'", "/F 6"},
        {"flags='print,other'", "/F 4"},
        {"color='##ff0000'", "/F 4/C [1 0 0]"},
        {"color='#F00' interior-color='#GG0000'", "/F 4"},
        {"opacity='1.5'", "/F 4/CA 1"},
        {"opacity='-0.2'", "/F 4/CA 0"},
        {"opacity=' 0.5'", "/F 4"},
        {"width='-3'", "/F 4/BS <</W 0/S /S>>"},
        {"replyType='GROUP'", "/RT /Group/F 4"},
        {"replyType=''", "/RT /R/F 4"},
        {"head='OpenArrow'", "/F 4/LE [/OpenArrow /None]"},
        {"head='OpenArrow' callout='1,2,3,4'", "/F 4/LE /OpenArrow/CL [1 2 3 4]/IT /FreeTextCallout"},
        {"tail='Butt' callout='1,2,3,4' fringe='1 1 1 1' intent='FreeTextTypeWriter'",
         "/F 4/CL [1 2 3 4]/RD [1 1 1 1]/IT /FreeTextTypeWriter"},
        {"fringe='1,1,1,1' intent='X' callout='1,2,3,4,5'", "/F 4"},
        {"start='1,2' end='3,4' coords=''", "/F 4/QuadPoints []/L [1 2 3 4]"},
        {"name='n' title='T' date='D:2024' state='Accepted'", "/NM (n)/T (T)/M (D:2024)/State (Accepted)/F 4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dict_of("<square rect='10,20,30,40' " + std::string(c.attributes) + "/>"), head + c.entries + ">>")
            << c.attributes;
    EXPECT_EQ(dict_of("<ink rect='10,20,30,40'><contents>a\r\nb\nc</contents><contents>x&#13;&#10;y\nz</contents>"
                      "<vertices>1,2;3,4;5</vertices><inklist><gesture>1,2;3,4</gesture><gesture/></inklist>"
                      "<defaultappearance>/Helv 9 Tf</defaultappearance><vertices>7</vertices></ink>"),
              "<</Type /Annot/Subtype /Ink/P 9 0 R/Rect [10 20 30 40]/F 4/Contents (x\\ry\\rz)"
              "/Vertices [1 2 3 4]/InkList [[1 2 3 4] []]/DA (/Helv 9 Tf)>>");
}

TEST(CommentImport, XfdfRoundTripIntoACleanCopy) {
    // Comments of three pages, the second without Annots.
    const auto bodies = [](bool with_comments) {
        return document_bodies(
            "", {with_comments ? "6 0 R 7 0 R 8 0 R" : "", "", with_comments ? "9 0 R" : ""},
            {"<< /Subtype /Square /NM (sq) /T (Ann) /Rect [10 10 100 100] /C [0 0 1] /IC [1 1 0] /F 4 "
             "/Popup 8 0 R /BS << /W 3 >> /CA 0.5 /Contents (A square) >>",
             "<< /Subtype /Text /NM (re) /IRT 6 0 R /RT /R /Rect [0 0 20 20] /Contents (Reply) >>",
             "<< /Subtype /Popup /Rect [100 100 200 200] /Parent 6 0 R /Open true >>",
             "<< /Subtype /Line /NM (ln) /L [1 2 30 40] /LE [/OpenArrow /None] /Rect [0 0 50 50] /C [1 0 0] >>"});
    };
    const cos::Document source = open_pdf(bodies(true));
    const std::string xfdf = xfdf::export_xfdf(source, {true, false}, "c.pdf");
    cos::Document clean = open_pdf(bodies(false));
    EXPECT_EQ(outcome(xfdf::import_form_data(clean, xfdf)), "a3 f0");
    const auto first = page_annots(clean);
    ASSERT_EQ(first.size(), 3u);  // square, its pop-up, the reply; the line is on page 3
    EXPECT_EQ(name_of(first[0], "Subtype"), "Square");
    EXPECT_EQ(name_of(first[1], "Subtype"), "Popup");
    EXPECT_EQ(first[1].get("Open")->as_bool(), true);
    EXPECT_EQ(first[0].get_reference("Popup"), clean.get_object(3)->as_dictionary()->get_array("Annots")->at(1).as_reference());
    EXPECT_EQ(cos::serialize_object_text(*first[0].get("C")), "[0 0 1]");
    EXPECT_EQ(cos::serialize_object_text(*first[0].get("IC")), "[1 1 0]");
    EXPECT_TRUE(first[0].contains_key("AP"));
    const auto square_id = clean.get_object(3)->as_dictionary()->get_array("Annots")->at(0).as_reference();
    EXPECT_EQ(first[2].get_reference("IRT"), square_id);
    EXPECT_EQ(page_annots(clean, 5).size(), 1u);
    // The second import replaces the named comments, their pop-up with them.
    EXPECT_EQ(outcome(xfdf::import_form_data(clean, xfdf)), "a3 f0");
    const auto second = page_annots(clean);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(clean.get_object(3)->as_dictionary()->get_array("Annots")->at(0).as_reference(), square_id);
    // qpdf finds the saved file sound.
    TempDir dir;
    const auto saved = clean.save(cos::SaveOptions::defaults());
    ASSERT_TRUE(saved);
    const auto path = dir.write("imported.pdf", base::as_chars(base::ByteView(*saved)));
    const RunResult check = run("qpdf --check " + quoted(path));
    EXPECT_EQ(check.status, 0) << check.output;
    // The exported comments of the copy are those of the source.
    std::string a, b;
    xfdf::write_xfdf_annotations(source, a);
    xfdf::write_xfdf_annotations(clean, b);
    EXPECT_EQ(b.size() > 0, true);
    EXPECT_NE(b.find("<square page=\"0\" rect=\"10,10,100,100\" name=\"sq\" title=\"Ann\" flags=\"print\" "
                     "color=\"#0000FF\" interior-color=\"#FFFF00\" opacity=\"0.5\" width=\"3\">"),
              std::string::npos)
        << b;
    EXPECT_NE(b.find("name=\"re\" replyType=\"R\" flags=\"print\" inreplyto=\"sq\""), std::string::npos) << b;
}

TEST(CommentImport, RepliesPagesAndNothingMatches) {
    const auto doc_with = [](const std::string& annots, const std::vector<std::string>& others) {
        return open_pdf(document_bodies("", {annots}, others));
    };
    const std::string x = "<xfdf xmlns='http://ns.adobe.com/xfdf/'><annots>";
    // A reply before its parent; one to an annotation of the document; one to nobody.
    cos::Document doc = doc_with("4 0 R", {"<< /Subtype /Text /NM (old) /Rect [0 0 1 1] >>"});
    EXPECT_EQ(outcome(xfdf::import_form_data(
                  doc, "\xEF\xBB\xBF" + x + "<text page='0' rect='0,0,1,1' name='r' inreplyto='p'/>"
                       "<TEXT page='+0' rect='0,0,1,1' name='p'/>"
                       "<text page='0' rect='0,0,1,1' inreplyto='old'/><text page='0' rect='0,0,1,1' inreplyto='x'/>"
                       "<text page='1' rect='0,0,1,1'/><text page='-0' rect='0,0,1,1'/>"
                       "<text page=' 0' rect='0,0,1,1'/><link page='0' rect='0,0,1,1'/></annots></xfdf>")),
              "a4 f0");
    const cos::Array annots = *doc.get_object(3)->as_dictionary()->get_array("Annots");
    ASSERT_EQ(annots.size(), 5u);
    EXPECT_EQ(doc.resolve(annots[1])->as_dictionary()->get_reference("IRT"), annots[2].as_reference());
    EXPECT_EQ(doc.resolve(annots[3])->as_dictionary()->get_reference("IRT"), annots[0].as_reference());
    EXPECT_FALSE(doc.resolve(annots[4])->as_dictionary()->contains_key("IRT"));

    // Only a page past the end: nothing happens.
    cos::Document untouched = doc_with("", {});
    EXPECT_EQ(outcome(xfdf::import_form_data(untouched, x + "<text page='1' rect='0,0,1,1'/></annots></xfdf>")),
              FormDataError::nothing_matches().message());
    EXPECT_FALSE(untouched.is_modified());
    // Locked and redaction comments are not replaced; the newcomer loses its name.
    cos::Document guarded = doc_with("4 0 R 5 0 R 6 0 R 7 0 R",
                                     {"<< /Subtype /Text /NM (a1) /F 128 /Rect [0 0 1 1] >>",
                                      "<< /Subtype /Redact /NM (a1) /Rect [0 0 1 1] >>",
                                      "<< /Subtype /Text /NM (a1) /Rect [0 0 1 1] >>",
                                      "<< /Subtype /Text /NM (a1) /Rect [0 0 1 1] >>"});
    EXPECT_EQ(outcome(xfdf::import_form_data(
                  guarded, x + "<redact page='0' rect='0,0,1,1' name='a1' flags='hidden,noview,print'/></annots></xfdf>")),
              "a1 f0");
    const cos::Array kept = *guarded.get_object(3)->as_dictionary()->get_array("Annots");
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[2].as_reference(), (cos::ObjectId{6, 0}));
    const cos::Dictionary placed = *guarded.resolve(kept[2])->as_dictionary();
    EXPECT_FALSE(placed.contains_key("NM"));
    EXPECT_EQ(placed.get_integer("F"), 4);
    // Deep fields fail after the comments were placed.
    std::string deep = x + "<text page='0' rect='0,0,1,1'/></annots><fields>";
    for (int i = 0; i < 65; ++i) deep += "<field name='f'>";
    deep += "<value>v</value>";
    for (int i = 0; i < 65; ++i) deep += "</field>";
    cos::Document partly = doc_with("", {});
    EXPECT_EQ(outcome(xfdf::import_form_data(partly, deep + "</fields></xfdf>")),
              "the file can't be read: XFDF fields nest more than 64 deep");
    EXPECT_EQ(page_annots(partly).size(), 1u);
}

TEST(CommentImport, FdfCommentsRepliesAndFields) {
    const std::vector<std::string> source_bodies = document_bodies(
        "/AcroForm << /Fields [7 0 R] >>", {"4 0 R 5 0 R 6 0 R"},
        {"<< /Subtype /Circle /NM (c) /Rect [0 0 50 50] /C [0 1 0] >>",
         "<< /Subtype /Text /NM (r) /IRT 4 0 R /Rect [0 0 9 9] >>",
         "<< /Subtype /Link /Rect [0 0 9 9] >>",
         "<< /FT /Tx /T (text) /V (filled)" + kWidget + " >>"});
    const cos::Document source = open_pdf(source_bodies);
    const base::ByteVec fdf = xfdf::export_fdf(source, {true, true}, "s.pdf");
    cos::Document target = open_pdf(document_bodies("/AcroForm << /Fields [4 0 R] >>", {"4 0 R"},
                                                    {"<< /FT /Tx /T (text)" + kWidget + " >>"}));
    EXPECT_EQ(outcome(xfdf::import_form_data(target, base::as_chars(base::ByteView(fdf)))), "a2 f1");
    EXPECT_EQ(values_of(target, "text"), std::vector<std::string>{"filled"});
    const cos::Array annots = *target.get_object(3)->as_dictionary()->get_array("Annots");
    ASSERT_EQ(annots.size(), 3u);
    EXPECT_EQ(target.resolve(annots[2])->as_dictionary()->get_reference("IRT"), annots[1].as_reference());
    EXPECT_EQ(target.resolve(annots[1])->as_dictionary()->get_reference("P"), (cos::ObjectId{3, 0}));

    // A self-reply gets no IRT; a reply to a skipped annotation is linked by its name.
    const std::string looped = pdf_text({"<< /FDF << /Annots [2 0 R 3 0 R] >> >>",
                                         "<< /Subtype /Text /Page 0 /Rect [0 0 1 1] /IRT 2 0 R >>",
                                         "<< /Subtype /Text /Page 0 /Rect [0 0 1 1] /IRT 4 0 R >>",
                                         "<< /Subtype /Text /Page 7 /NM (c) >>"},
                                        "%FDF-1.2\n");
    EXPECT_EQ(outcome(xfdf::import_form_data(target, looped)), "a2 f0");
    const cos::Array after = *target.get_object(3)->as_dictionary()->get_array("Annots");
    EXPECT_FALSE(target.resolve(after[3])->as_dictionary()->contains_key("IRT"));
    EXPECT_EQ(target.resolve(after[4])->as_dictionary()->get_reference("IRT"), after[1].as_reference());

    // Field values only, none of them in the form.
    const std::string strangers = pdf_text({"<< /FDF << /Fields [<< /T (nobody) /V (x) >>] >> >>"}, "%FDF-1.2\n");
    EXPECT_EQ(outcome(xfdf::import_form_data(target, strangers)), FormDataError::nothing_matches().message());
}

TEST(CommentImport, SelfReferencesAreCopiedWithinBounds) {
    // Each object names itself eight times: without a bound on the values copied, the
    // copy would hold 8^16 of them.
    const std::string refs = "[2 0 R 2 0 R 2 0 R 2 0 R 2 0 R 2 0 R 2 0 R 2 0 R]";
    auto fdf = cos::Document::open_without_password(base::SharedBytes::copy_of(std::string_view(
        pdf_text({"<< /FDF << /Annots [2 0 R] >> >>", "<< /Subtype /Text /Page 0 /Rect [0 0 1 1] /X " + refs + " >>"},
                 "%FDF-1.2\n"))));
    ASSERT_TRUE(fdf);
    const cos::Object copy = xfdf::inline_references(*fdf, *fdf->get_object(2));
    std::size_t values = 0;
    std::vector<const cos::Object*> stack{&copy};
    while (!stack.empty()) {
        const cos::Object* o = stack.back();
        stack.pop_back();
        if (!o->is_null()) ++values;
        if (const cos::Array* a = o->as_array())
            for (const auto& item : *a) stack.push_back(&item);
        if (const cos::Dictionary* d = o->as_dictionary())
            for (const auto& [key, value] : *d) stack.push_back(&value);
    }
    EXPECT_LE(values, xfdf::kMaxInlinedValues);
    EXPECT_GT(values, 1000u);
    EXPECT_EQ(cos::serialize_object_text(*copy.as_dictionary()->get("Subtype")), "/Text");
    // A pop-up whose Parent names the annotation again: copied down to the depth bound.
    auto loop = cos::Document::open_without_password(base::SharedBytes::copy_of(std::string_view(
        pdf_text({"<< /FDF << >> >>", "<< /Subtype /Text /Popup 3 0 R /AP << /N 4 0 R >> >>",
                  "<< /Subtype /Popup /Parent 2 0 R >>", "<< /Length 0 >>\nstream\n\nendstream"},
                 "%FDF-1.2\n"))));
    ASSERT_TRUE(loop);
    const cos::Object nested = xfdf::inline_references(*loop, *loop->get_object(2));
    EXPECT_EQ(cos::serialize_object_text(*nested.as_dictionary()->get("AP")), "<</N null>>");
    const cos::Object* level = &nested;
    int depth = 0;
    while (const cos::Dictionary* d = level->as_dictionary()) {
        const cos::Object* next = d->get("Popup") ? d->get("Popup") : d->get("Parent");
        if (!next) break;
        level = next;
        ++depth;
    }
    EXPECT_GE(depth, 8);
    EXPECT_LE(depth, 16);
    EXPECT_TRUE(level->is_null());
}

TEST(TextImport, CsvTxtAndFlatXml) {
    cos::Document doc = open_pdf(form_bodies());
    const struct {
        const char* text;
        const char* result;
        const char* text_value;
    } cases[] = {
        {"text,combo\nAnn,x\n", "a0 f2", "Ann"},
        {"\xEF\xBB\xBFtext\n\nAnn\n", "a0 f1", "Ann"},
        {"\"te\"\"xt\",text\r\n\"a,b\",c,d", "a0 f1", "c"},
        {"text\nhello, world\n", "a0 f1", "hello, world"},
        {"text\tcombo\n\ny\n", "a0 f1", ""},
        {"text\t\"x\"\nA,1\tB", "a0 f1", "A,1"},
        {"te\"xt,combo\nAnn,x", "this file isn't XFDF, FDF, XML or text form data", nullptr},
        {"", "this file isn't XFDF, FDF, XML or text form data", nullptr},
        {"\n\r\n\n", "this file isn't XFDF, FDF, XML or text form data", nullptr},
        {"nobody\nx\n", "nothing in the file matches this document", nullptr},
        {" \n<fields xmlns:xfdf='urn:t'><First>Ann</First><x xfdf:original='text'>Lee</x><combo/></fields>",
         "a0 f1 failed:combo", "Lee"},
        {"<fields><text>a</fields>", "the file can't be read: line 1: ", nullptr},
        {" %FDF-1.2\n", "this file isn't XFDF, FDF, XML or text form data", nullptr},
    };
    for (const auto& c : cases) {
        cos::Document copy = doc;
        const std::string result = outcome(xfdf::import_form_data(copy, c.text));
        EXPECT_EQ(result.substr(0, std::strlen(c.result)), c.result) << c.text;
        if (c.text_value) {
            const std::vector<std::string> expected =
                c.text_value[0] ? std::vector<std::string>{c.text_value} : std::vector<std::string>{};
            EXPECT_EQ(values_of(copy, "text"), expected) << c.text;
        }
    }
    // Our own flat exports read back.
    cos::Document filled = doc;
    xfdf::ImportSummary s;
    xfdf::apply_field_values(filled, {{"text", {"x,\"y\"\tz"}}, {"list", {"a", "c"}}, {"box", {"Yes"}}}, s);
    for (const auto format : {xfdf::FormDataFormat::Xml, xfdf::FormDataFormat::Csv, xfdf::FormDataFormat::Xfdf,
                              xfdf::FormDataFormat::Fdf}) {
        const base::ByteVec data = xfdf::export_form_data(filled, format, {false, true}, "f.pdf");
        cos::Document blank = doc;
        EXPECT_TRUE(xfdf::import_form_data(blank, base::as_chars(base::ByteView(data)))) << int(format);
        EXPECT_EQ(values_of(blank, "text"), std::vector<std::string>{"x,\"y\"\tz"}) << int(format);
        EXPECT_EQ(values_of(blank, "list"), (std::vector<std::string>{"a", "c"})) << int(format);
        EXPECT_EQ(values_of(blank, "box"), std::vector<std::string>{"Yes"}) << int(format);
    }
}
