// The tags panel's form edits: one per changed property of the selected tag, and what
// the engine refuses of them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "zantorel/gui/tags/property_edits.hpp"

namespace zantorel::gui::tags {
namespace {

using engine::TagProperty;
using engine::edits::SetTagProperties;

StructureTag tag() {
    StructureTag t;
    t.type = "P";
    t.title = "Intro";
    t.id = cos::ObjectId{12, 0};
    return t;
}

TEST(TagPropertyEdits, OneEditPerChangedProperty) {
    struct Case {
        const char* what;
        TagProperty property;
        std::optional<std::string> old_value;
        std::string text;
        bool adds;
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"same text", TagProperty::Title, "Intro", "Intro", false, {}},
        {"case alone", TagProperty::Title, "Intro", "intro", true, "intro"},
        {"emptied", TagProperty::Language, "en-GB", "", true, std::nullopt},
        {"empty value, empty field", TagProperty::ActualText, "", "", true, std::nullopt},
        {"absent, empty field", TagProperty::AlternateText, std::nullopt, "", false, {}},
        {"only spaces", TagProperty::AlternateText, std::nullopt, "   ", true, "   "},
        {"tag type emptied", TagProperty::TagType, "P", "", true, std::nullopt},
    };
    for (const Case& c : cases) {
        std::vector<engine::Edit> edits;
        push_tag_property_edit(edits, tag(), c.property, c.old_value, c.text);
        ASSERT_EQ(edits.size(), c.adds ? 1u : 0u) << c.what;
        if (!c.adds) continue;
        const auto* set = edits.front().get_if<SetTagProperties>();
        ASSERT_TRUE(set) << c.what;
        EXPECT_EQ(set->tag, (cos::ObjectId{12, 0})) << c.what;
        EXPECT_EQ(set->property, c.property) << c.what;
        EXPECT_EQ(set->value, c.value) << c.what;
        EXPECT_EQ(edits.front().label().text, "Change tag properties");
    }
}

TEST(TagPropertyEdits, AFormGivesNothingOneEditOrABatch) {
    const StructureTag t = tag();
    const auto form = [&](std::string type, std::string title, std::string lang) {
        std::vector<engine::Edit> edits;
        push_tag_property_edit(edits, t, TagProperty::TagType, t.type, type);
        push_tag_property_edit(edits, t, TagProperty::Title, t.title, title);
        push_tag_property_edit(edits, t, TagProperty::ActualText, t.actual_text, "");
        push_tag_property_edit(edits, t, TagProperty::AlternateText, t.alt, "");
        push_tag_property_edit(edits, t, TagProperty::Language, t.lang, lang);
        return tag_form_edit(std::move(edits));
    };
    EXPECT_FALSE(form("P", "Intro", ""));
    const auto single = form("H1", "Intro", "");
    ASSERT_TRUE(single);
    EXPECT_TRUE(single->get_if<SetTagProperties>());
    const auto batch = form("H1", "Intro", "de");
    ASSERT_TRUE(batch);
    const auto* edits = batch->get_if<engine::edits::Batch>();
    ASSERT_TRUE(edits);
    EXPECT_EQ(edits->name, "Change tag properties");
    ASSERT_EQ(edits->edits.size(), 2u);
    EXPECT_EQ(edits->edits[0].get_if<SetTagProperties>()->property, TagProperty::TagType);
    EXPECT_EQ(edits->edits[1].get_if<SetTagProperties>()->property, TagProperty::Language);
}

TEST(TagPropertyEdits, EngineRefusesBadValues) {
    const std::string name_rule =
        "a tag type must be a nonempty PDF name using letters, digits, colon, period, underscore or hyphen";
    const std::string too_long = "tag property text is too long (maximum 65536 bytes)";
    struct Case {
        TagProperty property;
        std::optional<std::string> value;
        std::optional<std::string> refusal;
    };
    const Case cases[] = {
        {TagProperty::TagType, std::nullopt, name_rule},
        {TagProperty::TagType, "", name_rule},
        {TagProperty::TagType, "H 1", name_rule},
        {TagProperty::TagType, std::string(128, 'a'), name_rule},
        {TagProperty::TagType, "my:Tag_1.2-x", std::nullopt},
        {TagProperty::Title, std::nullopt, std::nullopt},
        {TagProperty::Title, std::string(65537, 'a'), too_long},
        {TagProperty::Title, std::string(65536, 'a'), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto refusal = ::zantorel::a11y::check_tag_property_text(engine::library_tag_property(c.property), c.value);
        ASSERT_EQ(refusal.has_value(), c.refusal.has_value());
        if (refusal) {
            EXPECT_EQ(refusal->message(), *c.refusal);
        }
    }
}

}  // namespace
}  // namespace zantorel::gui::tags
