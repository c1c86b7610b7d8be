// Field event scripts with the calculation order, and document-level scripts.
#include "forms_fixture.hpp"

#include "zantorel/forms/scripts.hpp"

namespace zt_forms_test {
namespace {

using namespace zantorel::forms;

std::string set_script(cos::Document& doc, std::string_view field, std::string_view event,
                       std::optional<std::string> script) {
    auto done = set_field_script(doc, field, event, script);
    return done ? "ok" : done.error().message();
}

// The JS of the action an entry names (through the references on the way).
std::string script_at(const cos::Document& doc, std::uint32_t number, std::string_view key,
                      std::optional<std::string_view> inner = std::nullopt) {
    const cos::ObjectRef object = doc.get_object(number);
    const cos::Object* value = object->as_dictionary() ? object->as_dictionary()->get(key) : nullptr;
    if (!value) return "(none)";
    cos::ObjectRef action = doc.resolve(*value);
    if (inner) {
        const cos::Object* entry = action->as_dictionary() ? action->as_dictionary()->get(*inner) : nullptr;
        if (!entry) return "(none)";
        action = doc.resolve(*entry);
    }
    return widget_action_script(doc, *action).value_or("(no script)");
}

TEST(FieldScripts, EventsAndTheCalculationOrder) {
    // Field 4 has an indirect AA (object 8); 5 is a field with two widgets, one with a link action.
    cos::Document doc = open_pdf(form_bodies(
        "/AcroForm 9 0 R", {"4 0 R 6 0 R 7 0 R"},
        {"<< /FT /Tx /T (Total) /Subtype /Widget /Rect [0 0 10 10] /AA 8 0 R >>",
         "<< /FT /Btn /Ff 65536 /T (Go) /Kids [6 0 R 7 0 R] >>",
         "<< /Parent 5 0 R /Subtype /Widget /Rect [0 0 10 10] /A << /S /URI /URI (https://example.org) >> >>",
         "<< /Parent 5 0 R /Subtype /Widget /Rect [0 0 10 10] >>",
         "<< /F << /S /JavaScript /JS (old\\(\\);) >> >>",
         "<< /Fields [4 0 R 5 0 R] /CO [4 0 R 4 0 R 5 0 R 7] >>"}));
    EXPECT_EQ(set_script(doc, "Total", "keystroke", "k();"), "ok");
    EXPECT_EQ(script_at(doc, 4, "AA", "K"), "k();");
    EXPECT_EQ(script_at(doc, 4, "AA", "F"), "old();");
    EXPECT_EQ(cos::serialize_object_text(*doc.get_object(4)->as_dictionary()->get("AA")).substr(0, 2), "<<");
    EXPECT_EQ(entry_of(doc, 8, "F", true), "<</S /JavaScript/JS (old\\(\\);)>>");  // the old AA is left as it was

    EXPECT_EQ(set_script(doc, "Total", "calculate", "c();"), "ok");
    EXPECT_EQ(set_script(doc, "Total", "calculate", "c2();"), "ok");
    EXPECT_EQ(entry_of(doc, 9, "CO"), "[5 0 R 7 4 0 R]");
    EXPECT_EQ(set_script(doc, "Total", "calculate", std::nullopt), "ok");
    EXPECT_EQ(entry_of(doc, 9, "CO"), "[5 0 R 7]");
    for (const char* event : {"keystroke", "format"}) EXPECT_EQ(set_script(doc, "Total", event, std::nullopt), "ok");
    EXPECT_EQ(entry_of(doc, 4, "AA"), "");

    EXPECT_EQ(set_script(doc, "Go", "mouse_up", "go();"), "ok");
    EXPECT_EQ(script_at(doc, 6, "A"), "go();");
    EXPECT_EQ(script_at(doc, 7, "A"), "go();");
    EXPECT_NE(entry_of(doc, 6, "A"), entry_of(doc, 7, "A"));  // one action object per widget
    EXPECT_EQ(set_script(doc, "Go", "mouse_up", std::nullopt), "ok");
    EXPECT_EQ(entry_of(doc, 6, "A"), "");
    EXPECT_EQ(entry_of(doc, 7, "A"), "");

    EXPECT_EQ(set_script(doc, "Total", "Keystroke", "k();"),
              "unknown field event Keystroke (keystroke, format, validate, calculate, mouse_up)");
    EXPECT_EQ(set_script(doc, "Nobody", "keystroke", "k();"), "there is no field named \"Nobody\"");

    // The only field of CO leaving it removes CO; a script outside ASCII is UTF-16.
    cos::Document single = open_pdf(form_bodies("/AcroForm << /Fields [4 0 R] /CO [4 0 R] >>", {"4 0 R"},
                                                {"<< /FT /Tx /T (A) /Subtype /Widget /Rect [0 0 1 1] >>"}));
    EXPECT_EQ(set_script(single, "A", "calculate", std::nullopt), "ok");
    EXPECT_EQ(entry_of(single, 5, "CO"), "");  // the AcroForm became object 5
    EXPECT_EQ(entry_of(single, 1, "AcroForm"), "5 0 R");
    EXPECT_EQ(set_script(single, "A", "validate", "x = \"\xC3\xA9\";"), "ok");
    EXPECT_EQ(script_at(single, 4, "AA", "V"), "x = \"\xC3\xA9\";");
    const cos::ObjectRef action = single.resolve(*single.get_object(4)->as_dictionary()->get_dictionary("AA")->get("V"));
    EXPECT_EQ(action->as_dictionary()->get("JS")->as_string()->bytes.substr(0, 2), "\xFE\xFF");
    EXPECT_EQ(cos::serialize_object_text(*action).substr(0, 20), "<</S /JavaScript/JS ");
}

std::vector<std::string> names_of(const std::vector<DocumentScript>& scripts) {
    std::vector<std::string> names;
    for (const DocumentScript& s : scripts) names.push_back(s.name + "=" + s.script);
    return names;
}

TEST(DocumentScripts, WrittenFlatAndSorted) {
    cos::Document doc = open_pdf(form_bodies("/Names << /Dests 4 0 R >>", {""}, {"<< >>"}));
    for (const char* name : {"b", "a", "B"}) ASSERT_TRUE(set_document_script(doc, name, std::string(name) + "();"));
    ASSERT_TRUE(set_document_script(doc, "a", std::string("again();")));
    EXPECT_EQ(names_of(read_document_scripts(doc)), (std::vector<std::string>{"B=B();", "a=again();", "b=b();"}));
    EXPECT_EQ(list_document_scripts(doc), (std::vector<std::string>{"B();", "again();", "b();"}));
    const cos::Dictionary* names = doc.get_object(1)->as_dictionary()->get_dictionary("Names");
    EXPECT_EQ(cos::serialize_object_text(*names->get("Dests")), "4 0 R");
    EXPECT_EQ(names->get_dictionary("JavaScript")->get_array("Names")->size(), 6u);
    ASSERT_TRUE(set_document_script(doc, "B", std::nullopt));
    ASSERT_TRUE(set_document_script(doc, "missing", std::nullopt));
    EXPECT_EQ(names_of(read_document_scripts(doc)), (std::vector<std::string>{"a=again();", "b=b();"}));

    cos::Document no_catalog = open_pdf({"<< /Type /Pages /Kids [] /Count 0 >>"});
    no_catalog.trailer_mut().remove("Root");
    EXPECT_EQ(set_document_script(no_catalog, "a", std::string("x")).error().message(), "the document has no form fields");
}

TEST(DocumentScripts, TreesAsTheyAreFound) {
    // A root with Kids: three leaves (one JS a compressed stream, one UTF-16), read in
    // name order; writing into it is refused. A kid that refers back to the root
    // stops after 10,000 nodes. A Names array of odd length drops its last element.
    cos::Document doc = open_pdf(form_bodies(
        "/Names << /JavaScript 4 0 R >>", {""},
        {"<< /Kids [5 0 R 6 0 R] >>", "<< /Names [(c) << /S /JavaScript /JS (c\\(\\);) >> (a) 7 0 R] >>",
         "<< /Names [<FEFF0062> << /JS <FEFF0062> >> (z)] >>", "<< /S /JavaScript /JS 8 0 R >>", "<< >>"}));
    doc.set_object(8, 0, cos::Object::stream(cos::Stream::new_flate({}, base::as_bytes(std::string_view("x = \"\xC3\xA9\";")))));
    EXPECT_EQ(names_of(read_document_scripts(doc)),
              (std::vector<std::string>{"a=x = \"\xC3\xA9\";", "b=b", "c=c();"}));
    EXPECT_EQ(set_document_script(doc, "d", std::string("d();")).error().message(),
              "the document's JavaScript name tree has kids; edit it with a full editor");

    cos::Document looped = open_pdf(form_bodies(
        "/Names << /JavaScript 4 0 R >>", {""},
        {"<< /Kids [4 0 R] /Names [(a) << /JS (x) >>] >>"}));
    const std::vector<DocumentScript> repeated = read_document_scripts(looped);
    EXPECT_EQ(repeated.size(), kMaxScriptTreeNodes);
    EXPECT_EQ(repeated.front(), (DocumentScript{"a", "x"}));

    cos::Document odd = open_pdf(form_bodies("/Names << /JavaScript << /Names [(a) << /JS (x) >> (b)] >> >>", {""}, {}));
    EXPECT_EQ(read_document_scripts(odd).size(), 1u);
    ASSERT_TRUE(set_document_script(odd, "c", std::string("y")));
    EXPECT_EQ(odd.get_object(1)->as_dictionary()->get_dictionary("Names")->get_dictionary("JavaScript")->get_array("Names")->size(),
              4u);
}

}  // namespace
}  // namespace zt_forms_test
