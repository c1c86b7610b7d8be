// The word forms and records of the settings, read strictly and written with sorted keys.
#include <gtest/gtest.h>

#include <string>

#include "zantorel/base/base64.hpp"
#include "zantorel/gui/settings/records.hpp"

namespace zantorel::gui::settings {
namespace {

Json j(std::string_view text) { return parse_json(text).value(); }

TEST(SettingsWords, AreComparedExactly) {
    EXPECT_EQ(deserialize_word<ThemePreference>(j(R"("Dark")")).value(), ThemePreference::Dark);
    for (std::string_view bad : {R"("dark")", R"("DARK")", "1", "null", R"(["Dark"])"})
        EXPECT_FALSE(deserialize_word<ThemePreference>(j(bad))) << bad;
    EXPECT_EQ(deserialize_word<Unit>(j(R"("millimetres")")).value(), Unit::Millimetres);
    for (std::string_view bad : {R"("Millimetres")", R"("millimeters")", R"("mm")"})
        EXPECT_FALSE(deserialize_word<Unit>(j(bad))) << bad;
    EXPECT_EQ(deserialize_word<ScrollSpeed>(j(R"("dark")")).error().message(),
              "unknown word \"dark\" (expected one of slow, normal, fast)");
    EXPECT_EQ(serialize(ThemePreference::System), "System");
    EXPECT_EQ(serialize(AnimationEffects::Off), "off");
    EXPECT_EQ(serialize(Mode::Sign), "sign");
    EXPECT_EQ(serialize(RightPanel::Accessibility), "Accessibility");
    EXPECT_EQ(serialize(SortKey::Warnings), "warnings");
}

TEST(SettingsWords, ValueTypes) {
    EXPECT_EQ(read_count(j("18446744073709551615")).value(), 18446744073709551615u);
    for (std::string_view bad : {"-1", "2.0", "1e2", "18446744073709551616", "\"3\"", "true"})
        EXPECT_FALSE(read_count(j(bad))) << bad;
    EXPECT_TRUE(read_colour(j("[0,128,255]")));
    for (std::string_view bad : {"[255,255,256]", "[1,2]", "[1,2,3,4]", "[1.0,2,3]", "[-1,2,3]"})
        EXPECT_FALSE(read_colour(j(bad))) << bad;
    EXPECT_FALSE(read_flag(j("0")));
}

TEST(SettingsRecords, RecentFileAndDigitalId) {
    EXPECT_EQ(read_recent_file(j(R"({"size":5,"pages":2,"path":"/a.pdf","name":"a","extra":[]})")).value(),
              (RecentFile{"a", "/a.pdf", 2, 5}));
    EXPECT_EQ(read_recent_file(j(R"({"pages":2,"path":"/a.pdf","name":"a"})")).error().message(), "missing field `size`");
    EXPECT_FALSE(read_recent_file(j(R"({"size":-5,"pages":2,"path":"/a.pdf","name":"a"})")));
    // The array form holds the four fields in their order.
    EXPECT_EQ(read_recent_file(j(R"(["a","/a.pdf",3,1024])")).value(), (RecentFile{"a", "/a.pdf", 3, 1024}));
    for (std::string_view other : {R"(["a","/a.pdf",3])", R"(["a","/a.pdf","3",1024])", R"("a")", "7", "null"})
        EXPECT_FALSE(read_recent_file(j(std::string(other)))) << other;
    EXPECT_EQ(read_recent_file(j("7")).error().message(), "expected struct RecentFile");
    EXPECT_EQ(write_json(serialize(RecentFile{"a", "/a.pdf", 2, 5})), R"({"name":"a","pages":2,"path":"/a.pdf","size":5})");

    const std::string_view base = R"("path":"/id.p12","name":"N","issuer":"I","email":"e@x","expires":"2030")";
    for (std::string_view extra : {"", R"(,"unusable":null)"}) {
        auto id = read_digital_id(j("{" + std::string(base) + std::string(extra) + "}"));
        ASSERT_TRUE(id);
        EXPECT_FALSE(id->unusable);
        EXPECT_FALSE(serialize(*id).contains("unusable"));
    }
    auto unusable = read_digital_id(j("{" + std::string(base) + R"(,"unusable":"expired"})"));
    EXPECT_EQ(unusable.value().unusable, "expired");
    EXPECT_FALSE(read_digital_id(j("{" + std::string(base) + R"(,"unusable":3})")));
    EXPECT_TRUE(kept_in_system_store(DigitalIdEntry{"windows:ab12", "", "", "", "", {}}));
    EXPECT_FALSE(kept_in_system_store(DigitalIdEntry{"/home/u/id.p12", "", "", "", "", {}}));
}

TEST(SettingsRecords, LastSessionIsReadLeniently) {
    std::string files = R"([{"path":""},{"path":"/a","page":-2},{"path":"/b","page":2.5},{"path":"/c","page":7},3,{"page":1}])";
    LastSession s = last_session_from_json(j(R"({"files":)" + files + R"(,"active":"/c"})"));
    EXPECT_EQ(s.files, (std::vector<LastSessionFile>{{"/a", 0}, {"/b", 0}, {"/c", 7}}));
    EXPECT_EQ(s.active, "/c");
    std::string many = "[";
    for (int i = 0; i < 70; ++i) many += (i ? "," : "") + std::string(R"({"path":"/f)") + std::to_string(i) + "\"}";
    many += "]";
    EXPECT_EQ(last_session_from_json(j(R"({"files":)" + many + R"(,"active":5})")).files.size(), 64u);
    EXPECT_EQ(last_session_from_json(j(R"({"files":{},"active":5})")), LastSession{});
    EXPECT_EQ(last_session_from_json(j("null")), LastSession{});
    EXPECT_EQ(write_json(serialize(LastSession{{{"/a", 3}}, std::nullopt})), R"({"active":null,"files":[{"page":3,"path":"/a"}]})");
}

TEST(SettingsRecords, ReadingColors) {
    EXPECT_EQ(read_reading_colors(j("{}")).value(), render::ReadingColors{});
    EXPECT_EQ(read_reading_colors(j(R"({"params":null})")).value(), render::ReadingColors{});
    const std::string_view good = R"({"params":{"text":[255,255,255],"background":[0,0,0],"only_black":true,"line_art":false}})";
    auto c = read_reading_colors(j(good));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->params->text, (render::Rgb{255, 255, 255}));
    EXPECT_EQ(write_json(serialize(*c)),
              R"({"params":{"background":[0,0,0],"line_art":false,"only_black":true,"text":[255,255,255]}})");
    EXPECT_FALSE(read_reading_colors(j(R"({"params":{"text":[255,255,256],"background":[0,0,0],"only_black":true,"line_art":false}})")));
    EXPECT_FALSE(read_reading_colors(j(R"({"params":{"text":[255,255],"background":[0,0,0],"only_black":true,"line_art":false}})")));
    EXPECT_FALSE(read_reading_colors(j(R"({"params":{"text":[1,2,3],"background":[0,0,0],"only_black":true}})")));
}

TEST(SettingsRecords, CustomStampsAreReadOneByOne) {
    const std::string data = base::encode_base64(std::string_view("%PDF-1.7 stamp"));
    Json list = j(R"([{"category":"C","name":"one","file":"/s.pdf","data":")" + data + R"("},)"
                  R"({"category":"C","name":"two","file":"/s.pdf","page":1},)"
                  R"({"category":"C","name":"three","file":"/s.pdf","page":2,"data":")" + data + R"("},)"
                  R"({"category":"C","name":"four","file":"/s.pdf","data":"Zh=="}])");
    std::vector<CustomStamp> stamps = read_custom_stamps(std::vector<Json>(list.begin(), list.end()));
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[0].name, "one");
    EXPECT_EQ(stamps[0].page, 0u);
    EXPECT_EQ(stamps[1].name, "three");
    EXPECT_EQ(base::to_string(stamps[1].data.view()), "%PDF-1.7 stamp");
    EXPECT_EQ(serialize(stamps[1])["data"], data);

    // Data of exactly 4 MiB is kept, one byte more is not.
    for (std::size_t size : {kCustomStampLimit, kCustomStampLimit + 1}) {
        Json big{{"category", "C"}, {"name", "big"}, {"file", "/b"}, {"data", base::encode_base64(std::string(size, 'x'))}};
        EXPECT_EQ(read_custom_stamps(std::vector<Json>{big}).size(), size == kCustomStampLimit ? 1u : 0u);
    }
}

TEST(SettingsRecords, CombineColumns) {
    using K = SortKey;
    EXPECT_EQ(combine_columns_from_json(j("null")), CombineColumns{});
    auto c = combine_columns_from_json(
        j(R"({"order":["size","name","pages","warnings","modified"],"widths":[1,110.5,9999,80,1e38]})"));
    EXPECT_EQ(c.order, (std::array<K, 5>{K::Size, K::Name, K::Pages, K::Warnings, K::Modified}));
    EXPECT_EQ(c.widths, (std::array<float, 5>{120, 110.5f, 4000, 80, 4000}));
    for (std::string_view bad : {R"({"order":["size","size","pages","warnings","modified"]})",
                                 R"({"order":["size","name","pages","warnings"]})", R"({"order":["Size","name","pages","warnings","modified"]})"})
        EXPECT_EQ(combine_columns_from_json(j(bad)).order, CombineColumns::kDefaultOrder) << bad;
    for (std::string_view bad : {R"({"widths":[1,2,3,4]})", R"({"widths":[1,2,3,4,1e39]})", R"({"widths":[1,2,3,4,"5"]})"})
        EXPECT_FALSE(combine_columns_from_json(j(bad)).widths) << bad;
    EXPECT_EQ(write_json(serialize(CombineColumns{})),
              R"({"order":["name","pages","size","modified","warnings"],"widths":null})");
}

TEST(SettingsRecords, SavedSignatures) {
    const SignatureImageLoader none;
    EXPECT_EQ(read_saved_sig(j(R"({"Typed":"Ann"})"), none).value(), SavedSig(Typed{"Ann"}));
    EXPECT_FALSE(read_saved_sig(j(R"("Typed")"), none));
    EXPECT_FALSE(read_saved_sig(j(R"({"Typed":"Ann","Drawn":[]})"), none));
    auto drawn = read_saved_sig(j(R"({"Drawn":[[[1,2],[3.5,4]],[]]})"), none);
    EXPECT_EQ(drawn.value(), SavedSig(Drawn{{{{1, 2}, {3.5f, 4}}, {}}}));
    EXPECT_EQ(write_json(serialize(*drawn)), R"({"Drawn":[[[1.0,2.0],[3.5,4.0]],[]]})");
    EXPECT_FALSE(read_strokes(j("[[[1e39,0]]]")));
    EXPECT_FALSE(read_strokes(j("[[[1,2,3]]]")));

    // Image text: the length test comes before decoding; without a picture loader
    // a well-formed picture can't be read now, which callers tell from other failures.
    std::string text(kImageTextLimit, 'A');
    auto at_limit = read_image_text(Json(text), none);
    EXPECT_EQ(at_limit.error().kind, RecordError::Kind::NotAvailable);
    text += 'A';
    EXPECT_EQ(read_image_text(Json(text), none).error().message(), "signature image exceeds 4 MiB");
    EXPECT_EQ(read_image_text(Json("Zh=="), none).error().kind, RecordError::Kind::Invalid);

    const SignatureImageLoader loader = [](base::ByteView bytes) -> std::expected<SignatureImage, std::string> {
        if (bytes.size() < 4) return std::unexpected(std::string("not a picture"));
        return SignatureImage{base::SharedBytes::copy_of(bytes)};
    };
    auto image = read_saved_sig(j(R"({"Image":"iVBORw0K"})"), loader);
    ASSERT_TRUE(image);
    EXPECT_EQ(write_json(serialize(*image)), R"({"Image":"iVBORw0K"})");
    EXPECT_EQ(read_saved_sig(j(R"({"Image":"iVBO"})"), loader).error().message(), "not a picture");

    EXPECT_EQ(read_sign_graphic(j(R"("FillSign")"), none).value(), SignGraphic(FillSignSignature{}));
    EXPECT_FALSE(read_sign_graphic(j(R"("name")"), none));
    EXPECT_EQ(serialize(SignGraphic(SignerName{})), "Name");
    EXPECT_EQ(read_sign_graphic(j(R"({"Image":"iVBORw0K"})"), none).error().kind, RecordError::Kind::NotAvailable);
}

TEST(SettingsRecords, Actions) {
    auto a = read_action(j(R"({"name":"Tidy","steps":[["add_header","Top"],["sanitize","dropped"],["Sanitize"],[],[3],"x",["set_title"]],"description":7})"));
    ASSERT_TRUE(a);
    ASSERT_EQ(a->steps.size(), 3u);
    EXPECT_EQ(a->steps[0].text(), "Top");
    EXPECT_EQ(a->steps[1].text(), std::nullopt);
    EXPECT_EQ(a->steps[2].text(), "");
    EXPECT_EQ(a->description, "");
    EXPECT_EQ(write_json(serialize(*a)),
              R"({"description":"","name":"Tidy","steps":[["add_header","Top"],["sanitize",""],["set_title",""]]})");
    EXPECT_FALSE(read_action(j(R"({"name":"Tidy"})")));
    EXPECT_FALSE(read_action(j(R"({"name":1,"steps":[]})")));
}

}  // namespace
}  // namespace zantorel::gui::settings
