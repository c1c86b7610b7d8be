// Where imported form data goes and how its bytes are read.
#include <gtest/gtest.h>

#include "zantorel/engine/form_data.hpp"

namespace zantorel::engine {
namespace {

using Kind = FormDataText::Kind;

base::ByteView bytes(std::string_view s) { return base::as_bytes(s); }

std::string utf16le(std::string_view ascii, bool bom) {
    std::string out = bom ? std::string("\xFF\xFE", 2) : std::string();
    for (char c : ascii) out += {c, '\0'};
    return out;
}

TEST(FormData, DecodesDataFilesByTheirEncoding) {
    const std::string latin1_body = "<data><name>Jos\xE9</name></data>";
    struct Case {
        const char* name;
        bool xfa;
        std::string bytes;
        FormDataText want;
    };
    const std::vector<Case> cases = {
        {"no XFA form", false, "<xfa:datasets/>", {Kind::NoXfaForm, ""}},
        {"FDF", true, "%FDF-1.2\n", {Kind::Fdf, ""}},
        {"UTF-8 without declaration", true, "<a>\xC3\xA9</a>", {Kind::Text, "<a>\xC3\xA9</a>"}},
        {"declared UTF-8 in capitals", true, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>",
         {Kind::Text, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"}},
        {"UTF-16 with byte-order mark", true, utf16le("<a>x</a>", true), {Kind::Text, "<a>x</a>"}},
        {"UTF-16 without byte-order mark", true, utf16le("<a/>", false), {Kind::Text, "<a/>"}},
        {"valid UTF-8 declaring Shift_JIS", true, "<?xml version='1.0' encoding='Shift_JIS'?><a/>",
         {Kind::Error, "the data file's encoding shift_jis is not supported (UTF-8, UTF-16 and ISO-8859-1 are)"}},
        {"ISO-8859-1 letters declared windows-1252", true,
         "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + latin1_body,
         {Kind::Text, "<?xml version=\"1.0\" encoding=\"windows-1252\"?><data><name>Jos\xC3\xA9</name></data>"}},
        {"ISO-8859-1 letters without declaration", true, latin1_body,
         {Kind::Error, "the data file is not UTF-8, UTF-16 or ISO-8859-1 text"}},
        {"ASCII declared latin1 is read as ISO-8859-1", true, "<?xml encoding=\"latin1\"?><a/>",
         {Kind::Text, "<?xml encoding=\"latin1\"?><a/>"}},
        {"byte-order mark of UTF-8 with a Latin-1 declaration", true, "\xEF\xBB\xBF<?xml encoding=\"ISO-8859-1\"?><a/>",
         {Kind::Error, "the data file's encoding iso-8859-1 is not supported (UTF-8, UTF-16 and ISO-8859-1 are)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_form_data_text(c.xfa, bytes(c.bytes)), c.want);
    }
}

TEST(FormData, DeclaredEncoding) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"<?xml version=\"1.0\" encoding=\" UTF-16LE \"?>", "utf-16le"},
        {"\xEF\xBB\xBF<?xml encoding='Latin-1'?>", "latin-1"},
        {"<?xml version=\"1.0\"?><a encoding=\"x\"/>", std::nullopt},
        {"<a/>", std::nullopt},
        {"<?xml encoding=\"utf-8", std::nullopt},
        {std::string(300, ' ') + "<?xml encoding=\"utf-8\"?>", std::nullopt},  // past the first 256 bytes
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(xml_declared_encoding(text), want);
    }
}

TEST(FormData, RoutesByTheFirstElement) {
    std::string many_comments;
    for (int i = 0; i < 101; ++i) many_comments += "<!-- c -->";
    const std::pair<std::string, bool> cases[] = {
        {"<xfa:datasets xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\"/>", true},
        {"<xfdf xmlns=\"http://ns.adobe.com/xfdf/\"/>", false},
        {"<x:xfdf/>", false},
        {"<fields/>", false},
        {"<html><body/></html>", false},
        {"<?xml version=\"1.0\"?>\n<!-- one -->\n<!-- two -->\n<!DOCTYPE form>\n<form1><a/></form1>", true},
        {"\xEF\xBB\xBF  <invoice>", true},
        {many_comments.substr(10) + "<xfdf/>", false},  // 100 constructs are skipped
        {many_comments + "<xfdf/>", true},              // the 101st is read as the element
        {"plain text", false},
        {"<!-- never closed", false},
        {"", false},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text.substr(0, 80));
        EXPECT_EQ(looks_like_xfa_data(text), want);
    }
}

TEST(FormData, PictureTypesAndFieldRecords) {
    EXPECT_EQ(picture_mime_type(bytes("\xFF\xD8\xFF\xE0")), "image/jpeg");
    EXPECT_EQ(picture_mime_type(bytes("\x89PNG\r\n\x1A\nrest")), "image/png");
    EXPECT_EQ(picture_mime_type(bytes("GIF87a..")), "image/gif");
    EXPECT_EQ(picture_mime_type(bytes("BM....")), std::nullopt);

    const std::vector<FormField> fields = {
        {"name", {1, 0}, FieldKind::Text, {"a\r\nb"}, {}},
        {"list", {2, 0}, FieldKind::List, {"x", "y"}, {}},
        {"agree", {3, 0}, FieldKind::CheckBox, {"Yes"}, {}},
        {"off", {4, 0}, FieldKind::CheckBox, {}, {}},
        {"size", {5, 0}, FieldKind::Radio, {"L", "M"}, {}},
        {"none", {6, 0}, FieldKind::Radio, {}, {}},
        {"go", {7, 0}, FieldKind::PushButton, {"x"}, {}},
        {"sig", {8, 0}, FieldKind::Signature, {}, {}},
    };
    const std::vector<FieldSnapshot> want = {
        {"name", std::string("a\r\nb"), {1, 0}},
        {"list", std::string("x\ny"), {2, 0}},
        {"agree", true, {3, 0}},
        {"off", false, {4, 0}},
        {"size", std::optional<std::string>("L"), {5, 0}},
        {"none", std::optional<std::string>(), {6, 0}},
        {"go", std::monostate{}, {7, 0}},
        {"sig", std::monostate{}, {8, 0}},
    };
    EXPECT_EQ(field_snapshots(fields), want);
}

TEST(FormData, ChoiceSelections) {
    const std::vector<ChoiceOption> options = {{"B", "Blue"}, {"R", "Red"}};
    using List = std::vector<std::string>;
    EXPECT_EQ(choice_selections("Blue", false, options), List{"B"});
    EXPECT_EQ(choice_selections("  B \t", false, options), List{"B"});
    EXPECT_EQ(choice_selections("Green", false, options), List{"Green"});
    EXPECT_EQ(choice_selections("", false, options), List{""});
    EXPECT_EQ(choice_selections("a\n\nb", true, options), (List{"a", "b"}));
    EXPECT_EQ(choice_selections("Red\n Blue \n", true, options), (List{"R", "B"}));
}

}  // namespace
}  // namespace zantorel::engine
