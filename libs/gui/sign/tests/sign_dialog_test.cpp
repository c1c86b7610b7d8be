// The dialog's state and the list's rules: openings, adding and removing entries, the
// new-ID form's checks and file stems, the preview's lines, the options of a signing and
// the pictures a saved signature becomes.
#include <gtest/gtest.h>

#include "zantorel/gui/sign/sign_dialog.hpp"

namespace zantorel::gui::sign {
namespace {

DigitalIdEntry entry(std::string path, std::string name, std::optional<std::string> unusable = std::nullopt) {
    DigitalIdEntry e;
    e.path = std::move(path);
    e.name = std::move(name);
    e.unusable = std::move(unusable);
    return e;
}

TEST(SignDialogState, OpeningsChooseThePageTheSelectionAndThePermission) {
    EXPECT_EQ(new_sign_dialog({}, {}).page, SignPage::Configure) << "an empty list asks to configure an ID";
    const std::vector<DigitalIdEntry> unusable{entry("windows:aa", "Old", "the key can't sign")};
    const SignDialog none = new_sign_dialog({}, unusable);
    EXPECT_EQ(none.page, SignPage::Choose);
    EXPECT_FALSE(none.selected) << "an unusable entry is never chosen";
    const std::vector<DigitalIdEntry> mixed{unusable[0], entry("/a.p12", "A"), entry("/b.p12", "B")};
    SignOpening certify;
    certify.certify = true;
    certify.permission = 9;
    certify.page_index = 4;
    const SignDialog d = new_sign_dialog(certify, mixed);
    EXPECT_EQ(d.selected, 1u);
    EXPECT_EQ(d.certify, 3) << "the level is kept within 1..3";
    EXPECT_EQ(d.page_index, 4u);
    EXPECT_TRUE(d.create_new);
    EXPECT_EQ(d.appearance, zs::AppearanceSwitches{});
    EXPECT_FALSE(new_sign_dialog({}, mixed).certify);

    std::vector<DigitalIdEntry> list{entry("keychain:x", "K"), entry("/a.p12", "A"), entry("windows:y", "W"),
                                     entry("/b.p12", "B")};
    drop_store_entries(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].path, "/a.p12");
    EXPECT_EQ(list[1].path, "/b.p12");
    // Only the prefixes with their colon name a store: files called so stay.
    std::vector<DigitalIdEntry> only_store{entry("windows:a", "A"), entry("keychain:b", "B")};
    drop_store_entries(only_store);
    EXPECT_TRUE(only_store.empty());
    std::vector<DigitalIdEntry> files{entry("windows", "W"), entry("windowsid.p12", "I"), entry("keychain.p12", "K")};
    drop_store_entries(files);
    EXPECT_EQ(files.size(), 3u);
}

TEST(SignDialogState, AddingTheSameFileReplacesItsEntryAndRemovingMendsTheSelection) {
    std::vector<DigitalIdEntry> list{entry("/a.p12", "A")};
    EXPECT_EQ(upsert_entry(list, entry("/b.p12", "B")), 1u);
    EXPECT_EQ(upsert_entry(list, entry("/a.p12", "A again")), 0u);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "A again");

    struct Case {
        const char* what;
        std::optional<std::size_t> selected;
        std::size_t removed;
        std::optional<std::size_t> after;
    };
    const Case cases[] = {
        {"a selection after the removed entry moves up", 3, 0, 2},
        {"a selection before it stays", 0, 1, 0},
        {"the removed selection moves to the first usable entry", 1, 1, 0},
        {"past an unusable one", 0, 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<DigitalIdEntry> ids{entry("/a.p12", "A"), entry("/b.p12", "B"), entry("windows:u", "U", "no key"),
                                        entry("/c.p12", "C")};
        SignDialog d = new_sign_dialog({}, ids);
        d.selected = c.selected;
        d.pending_removal = c.removed;
        EXPECT_TRUE(remove_entry(ids, &d, c.removed)) << c.what;
        EXPECT_EQ(d.selected, c.after) << c.what;
        EXPECT_FALSE(d.pending_removal) << c.what;
    }

    std::vector<DigitalIdEntry> store{entry("windows:u", "U"), entry("keychain:k", "K"), entry("/last.p12", "L")};
    SignDialog d = new_sign_dialog({}, store);
    EXPECT_FALSE(remove_entry(store, &d, 0));
    EXPECT_FALSE(remove_entry(store, &d, 1));
    EXPECT_FALSE(remove_entry(store, &d, 3));
    EXPECT_EQ(store.size(), 3u);

    std::vector<DigitalIdEntry> one{entry("/only.p12", "O")};
    SignDialog last = new_sign_dialog({}, one);
    last.error = "left from before";
    EXPECT_TRUE(remove_entry(one, &last, 0));
    EXPECT_EQ(last.page, SignPage::Configure) << "an empty list goes to the Configure page";
    EXPECT_FALSE(last.selected);
    EXPECT_FALSE(last.error);
}

TEST(SignDialogState, TheNewIdFormIsCheckedInOrder) {
    struct Case {
        const char* name;
        const char* password;
        const char* confirm;
        std::optional<std::string> problem;
    };
    const Case cases[] = {
        {"   ", "secret1", "secret1", "Enter a name."},
        {"A", "abcde", "other", "The password must have at least 6 characters."},
        {"A", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", std::nullopt},
        {"A", "secret1", "secret1 ", "The passwords do not match."},
        {" Accounts Team ", "secret1", "secret1", std::nullopt},
    };
    for (const Case& c : cases) {
        SignDialog d;
        d.id_name = c.name;
        d.new_password = SecretText(c.password);
        d.confirm_password = SecretText(c.confirm);
        EXPECT_EQ(new_id_form_problem(d), c.problem) << c.name << " / " << c.password;
    }

    const std::pair<const char*, const char*> stems[] = {
        {"  Accounts Team ", "Accounts Team"}, {"A/B: C", "A_B_ C"}, {"Zo\u00eb-2", "Zo\u00eb-2"}, {"a.b", "a_b"}};
    for (const auto& [name, stem] : stems) EXPECT_EQ(id_file_stem(name), stem) << name;

    SignDialog d;
    d.id_name = "X";
    d.file_path = "/f.p12";
    d.new_password = SecretText("secret1");
    d.file_password = SecretText("pw");
    d.key_algorithm = 2;
    d.create_new = false;
    configure_succeeded(d, 3);
    EXPECT_EQ(d.selected, 3u);
    EXPECT_EQ(d.page, SignPage::Choose);
    EXPECT_TRUE(d.id_name.empty());
    EXPECT_TRUE(d.file_path.empty());
    EXPECT_TRUE(d.new_password.empty());
    EXPECT_TRUE(d.file_password.empty());
    EXPECT_TRUE(d.create_new);
    EXPECT_EQ(d.key_algorithm, 2u) << "the key choice stays";
    EXPECT_EQ(key_algorithm_row(9).id, "p256") << "an index past the table is its last row";
}

TEST(SignDialogState, ThePreviewLines) {
    SignDialog d;
    EXPECT_EQ(preview_lines(d, "Ann"), (std::vector<std::string>{"Digitally signed by Ann", "Date: (the signing time)"}));
    d.appearance.show_labels = false;
    d.appearance.show_reason = true;
    d.reason = "  Approved ";
    d.appearance.show_subject = true;
    EXPECT_EQ(preview_lines(d, "Ann"), (std::vector<std::string>{"Ann", "Approved", "(the signing time)"}))
        << "labels off: the bare trimmed reason; the distinguished name has no line";
    d.reason = "   ";
    d.appearance.show_location = true;
    d.location = "Lyon";
    d.appearance.show_labels = true;
    d.appearance.show_name = false;
    d.appearance.show_date = false;
    EXPECT_EQ(preview_lines(d, "Ann"), (std::vector<std::string>{"Location: Lyon"})) << "a reason of spaces adds nothing";
}

TEST(SignDialogState, TheOptionsOfASigning) {
    const zs::SignatureGraphic strokes = zs::SignatureStrokes{{{{0, 0}, {1, 1}}}};
    SignDialog invisible;
    invisible.reason = "  ";
    invisible.location = " Paris ";
    invisible.page_index = 2;
    zs::SignOptions o = sign_options_of(invisible, strokes);
    EXPECT_FALSE(o.graphic) << "an invisible signature drops its picture";
    EXPECT_FALSE(o.rect);
    EXPECT_FALSE(o.field_name);
    EXPECT_FALSE(o.reason);
    EXPECT_EQ(o.location, "Paris");
    EXPECT_FALSE(o.certify);
    EXPECT_EQ(o.name_label, "Digitally signed by");

    SignDialog placed;
    placed.placement = PdfRect{10, 20, 210, 80};
    placed.certify = 1;
    placed.page_index = 1;
    placed.appearance.show_subject = true;
    o = sign_options_of(placed, strokes);
    ASSERT_TRUE(o.rect);
    EXPECT_EQ(o.rect->x1, 210);
    EXPECT_EQ(o.page, 1u);
    EXPECT_TRUE(o.certify);
    EXPECT_EQ(o.permission, 1);
    EXPECT_TRUE(o.show_subject);
    EXPECT_TRUE(o.graphic);

    SignDialog field;
    field.field_name = "Approval";
    field.placement = PdfRect{0, 0, 50, 50};
    o = sign_options_of(field, std::nullopt);
    EXPECT_EQ(o.field_name, "Approval");
    EXPECT_FALSE(o.rect) << "a field is signed in its own widget";
}

TEST(SignDialogState, GraphicsAndListTexts) {
    EXPECT_EQ(usable_graphic(settings::FillSignSignature{}, false), settings::SignGraphic(settings::SignerName{}));
    EXPECT_EQ(usable_graphic(settings::FillSignSignature{}, true), settings::SignGraphic(settings::FillSignSignature{}));

    DigitalIdEntry e = entry("/a.p12", "Ann");
    e.issuer = "Ann";
    e.expires = "2031.04.07";
    EXPECT_EQ(entry_detail_text(e), "Issued by: Ann, Expires: 2031.04.07");
    e.email = "ann@example.org";
    EXPECT_EQ(entry_detail_text(e), "ann@example.org  \u00b7  Issued by: Ann, Expires: 2031.04.07");
    EXPECT_EQ(entry_detail_text(entry("windows:ab", "Old", "the key can't sign")),
              "Certificate folder  \u00b7  the key can't sign");
    EXPECT_EQ(expiry_text({2031, 4, 7, 1, 2, 3}), "2031.04.07");
}

TEST(SigningGraphic, SavedSignaturesBecomePictures) {
    settings::Drawn drawn{{{{1, 2}, {3, 8}}, {}}};
    auto made = to_signing_graphic(drawn);
    ASSERT_TRUE(made) << made.error();
    const auto* strokes = std::get_if<zs::SignatureStrokes>(&*made);
    ASSERT_TRUE(strokes);
    ASSERT_EQ(strokes->strokes.size(), 1u) << "an empty stroke draws nothing";
    EXPECT_EQ(strokes->strokes[0][1].y, -8) << "drawn y down, the picture's y up";
    EXPECT_LT(strokes->strokes[0][1].y, strokes->strokes[0][0].y);

    for (const settings::SavedSig& empty : {settings::SavedSig(settings::Drawn{}), settings::SavedSig(settings::Typed{""})}) {
        auto nothing = to_signing_graphic(empty);
        ASSERT_FALSE(nothing);
        EXPECT_EQ(nothing.error(), "The saved signature has nothing to draw.");
    }
    auto typed = to_signing_graphic(settings::Typed{"Ann"});
    ASSERT_TRUE(typed) << typed.error();
    const auto* outlines = std::get_if<zs::SignatureOutlines>(&*typed);
    ASSERT_TRUE(outlines);
    EXPECT_FALSE(outlines->outlines.empty());
}

}  // namespace
}  // namespace zantorel::gui::sign
