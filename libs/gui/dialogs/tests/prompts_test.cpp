// The prompt cards: their frame order and stacking, answers and dismissal, the
// password field, the link checks, the save prompt's name, and the password dialog.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "zantorel/gui/dialogs/links.hpp"
#include "zantorel/gui/dialogs/password.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/dialogs/protect.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/harness.hpp"
#include "zantorel/gui/widgets/text.hpp"

namespace zantorel::gui {
namespace {

using testing::Harness;

// Records every answer; the save prompt's document is named by the test.
class RecordingOperations final : public PromptOperations {
public:
    std::optional<std::string> answer_open_password(PendingPassword record, std::optional<SecretText> password) override {
        passwords.push_back(password ? std::optional<std::string>(std::string(password->view())) : std::nullopt);
        names.push_back(record.name);
        return std::nullopt;
    }
    std::optional<std::string> answer_unlock(PendingUnlock, std::optional<SecretText> password) override {
        unlocks.push_back(password ? std::optional<std::string>(std::string(password->view())) : std::nullopt);
        return std::nullopt;
    }
    std::optional<std::string> save_prompt_document(const PendingClose&) override { return document; }
    std::optional<std::string> resume_pending_action(PendingClose, SaveAnswer answer) override {
        saves.push_back(answer);
        return std::nullopt;
    }
    std::optional<std::string> answer_full_save(PendingFullSave record, FullSaveAnswer answer) override {
        full_saves.emplace_back(std::move(record.path), answer);
        return std::nullopt;
    }
    std::optional<std::string> open_url(const std::string& address) override {
        opened.push_back(address);
        return std::nullopt;
    }
    std::optional<std::string> answer_local_link(PendingLocalLink, LinkAnswer answer) override {
        local.push_back(answer);
        return std::nullopt;
    }

    std::optional<std::string> document = "report.pdf";
    std::vector<std::optional<std::string>> passwords, unlocks;
    std::vector<std::string> names, opened;
    std::vector<SaveAnswer> saves;
    std::vector<std::pair<std::string, FullSaveAnswer>> full_saves;
    std::vector<LinkAnswer> local;
};

struct Fixture {
    Harness h;
    Prompts prompts;
    RecordingOperations ops;
    std::vector<std::string> messages;

    void frame(double dt = 1.0 / 60.0) {
        h.frame([&](Context& ctx) {
            auto m = draw_prompts(ctx, prompts, ops);
            messages.insert(messages.end(), m.begin(), m.end());
        }, dt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    bool open(std::string_view id) const { return ImGui::IsPopupOpen(id_of(id), ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel); }
};

PendingPassword password_record(std::string name) {
    PendingPassword p;
    p.name = std::move(name);
    return p;
}

bool popup_open(std::string_view id) {
    ImGuiContext& g = *GImGui;
    for (const ImGuiPopupData& p : g.OpenPopupStack)
        if (p.PopupId == id_of(id)) return true;
    return false;
}

TEST(Prompts, TwoPendingPromptsAreBothDrawnAndAnsweredOnTheirOwn) {
    Fixture f;
    f.prompts.password = password_record("secret.pdf");
    f.prompts.close = PendingClose{engine::DocId{3}};
    f.frames(3);
    EXPECT_TRUE(popup_open("password"));
    EXPECT_TRUE(popup_open("save_prompt"));
    EXPECT_TRUE(is_topmost_modal("save_prompt"));  // later in the frame order, on top
    // Escape goes to the topmost card only: the save prompt answers Cancel.
    f.h.press(Key::Escape);
    f.h.frames_until_idle([&](Context& ctx) { draw_prompts(ctx, f.prompts, f.ops); });
    ASSERT_EQ(f.ops.saves.size(), 1u);
    EXPECT_EQ(f.ops.saves[0], SaveAnswer::Cancel);
    EXPECT_FALSE(f.prompts.close);
    EXPECT_TRUE(f.prompts.password);  // still asked
    EXPECT_TRUE(f.ops.passwords.empty());
    f.frames(3);
    EXPECT_TRUE(is_topmost_modal("password"));
    // Now Escape cancels the password prompt: the answer carries no password.
    f.h.press(Key::Escape);
    f.h.frames_until_idle([&](Context& ctx) { draw_prompts(ctx, f.prompts, f.ops); });
    ASSERT_EQ(f.ops.passwords.size(), 1u);
    EXPECT_FALSE(f.ops.passwords[0]);
    EXPECT_FALSE(f.prompts.password);
    f.frames(2);
    EXPECT_FALSE(popup_open("password"));
}

TEST(Prompts, EnterSubmitsTheTypedPasswordAndAnEmptyOneIsStillAPassword) {
    for (std::string typed : {std::string("hunter2"), std::string()}) {
        Fixture f;
        set_access_output(f.h.ui(), true);
        f.prompts.password = password_record("secret.pdf");
        f.prompts.password->error = std::string(wrong_password_error);
        f.frames(3);
        if (!typed.empty()) {
            f.h.type(typed);
            f.frames(2);
            // The field reports what it shows, never the password.
            bool masked = false;
            for (const auto& [id, d] : access_tree(f.h.ui())->nodes)
                if (d.role == WidgetRole::TextField) masked = d.text == "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2" && d.hint == "Password";
            EXPECT_TRUE(masked);
            // The error line stays while typing: only a new record clears it.
            EXPECT_TRUE(f.prompts.password->error);
        }
        f.h.press(Key::Enter);
        f.h.frames_until_idle([&](Context& ctx) { draw_prompts(ctx, f.prompts, f.ops); });
        ASSERT_EQ(f.ops.passwords.size(), 1u) << typed;
        ASSERT_TRUE(f.ops.passwords[0]) << typed;
        EXPECT_EQ(*f.ops.passwords[0], typed);
        EXPECT_EQ(f.ops.names[0], "secret.pdf");
        EXPECT_FALSE(f.prompts.password);
    }
}

// The card of a save that can't be an update: Enter takes the default, a new file;
// Escape saves nothing; each answer carries the file the save was asked for.
TEST(Prompts, TheFullSaveCardDefaultsToANewFile) {
    for (const auto& [key, expected] : {std::pair{Key::Enter, FullSaveAnswer::SaveAs},
                                        std::pair{Key::Escape, FullSaveAnswer::Cancel}}) {
        for (bool breaks_signatures : {true, false}) {
            Fixture f;
            f.prompts.full_save = PendingFullSave{engine::DocId{4}, "/tmp/signed.pdf", "signed.pdf", breaks_signatures};
            f.frames(3);
            ASSERT_TRUE(popup_open("full_save_prompt"));
            EXPECT_TRUE(is_topmost_modal("full_save_prompt"));
            f.h.press(key);
            f.h.frames_until_idle([&](Context& ctx) { draw_prompts(ctx, f.prompts, f.ops); });
            ASSERT_EQ(f.ops.full_saves.size(), 1u);
            EXPECT_EQ(f.ops.full_saves[0], std::pair(std::string("/tmp/signed.pdf"), expected));
            EXPECT_FALSE(f.prompts.full_save);
            f.frames(2);
            EXPECT_FALSE(popup_open("full_save_prompt"));
        }
    }
}

TEST(Prompts, ABackdropClickDeniesALinkAndNothingOpens) {
    Fixture f;
    f.prompts.link = PendingLink{"https://example.com/form?x=1", LinkSource::Script};
    f.frames(3);
    EXPECT_TRUE(popup_open("link_prompt"));
    const std::optional<Rect> card = card_rect(f.h.ui(), "link_prompt");
    ASSERT_TRUE(card);
    EXPECT_GT(card->width(), 460);  // the content and its margins
    f.h.click({5, 5});
    f.h.frames_until_idle([&](Context& ctx) { draw_prompts(ctx, f.prompts, f.ops); });
    EXPECT_FALSE(f.prompts.link);
    EXPECT_TRUE(f.ops.opened.empty());
}

TEST(Prompts, OneLinkRequestAtATime) {
    Prompts p;
    EXPECT_TRUE(p.ask_link({"https://a.example/", LinkSource::Script}));
    EXPECT_FALSE(p.ask_link({"https://b.example/", LinkSource::Script}));
    EXPECT_FALSE(p.ask_local_link({"/tmp/x.pdf", {}, engine::DocId{1}}));
    EXPECT_EQ(p.link->address, "https://a.example/");
    p.link.reset();
    EXPECT_TRUE(p.ask_local_link({"/tmp/x.pdf", {}, engine::DocId{1}}));
    EXPECT_FALSE(p.ask_link({"https://b.example/", LinkSource::Link}));
}

TEST(Prompts, ASavePromptWhoseDocumentIsGoneGoesOnWithoutACard) {
    Fixture f;
    f.ops.document.reset();
    f.prompts.close = PendingClose{AppAction::Quit};
    f.frame();
    ASSERT_EQ(f.ops.saves.size(), 1u);
    EXPECT_EQ(f.ops.saves[0], SaveAnswer::DontSave);
    EXPECT_FALSE(f.prompts.close);
    EXPECT_FALSE(popup_open("save_prompt"));
}

TEST(Prompts, NamesLongerThanEightyCharactersAreShortenedInTheMiddle) {
    const std::string eighty(80, 'a');
    EXPECT_EQ(shorten_middle(eighty, 80, 59), eighty);
    // 81 characters, the last four of two bytes each.
    const std::string long_name = std::string(59, 'b') + std::string(18, 'c') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9";
    ASSERT_EQ(char_count(long_name), 81u);
    const std::string shown = shorten_middle(long_name, 80, 59);
    EXPECT_EQ(char_count(shown), 80u);
    EXPECT_EQ(shown, std::string(59, 'b') + std::string(ellipsis) + std::string(16, 'c') + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9");
    // The title's tooltip shows the full name only when it was shortened.
    EXPECT_EQ(save_title_tooltip(eighty), std::nullopt);
    EXPECT_EQ(save_title_tooltip(long_name), long_name);
}

TEST(LinkPrompt, EmailAddressesAndHosts) {
    EXPECT_TRUE(is_email_address("MAILTO:someone@example.com"));
    EXPECT_TRUE(is_email_address("mailto:x"));
    EXPECT_FALSE(is_email_address("mailto"));
    EXPECT_FALSE(is_email_address("mail:x"));
    EXPECT_FALSE(is_email_address("mai"));
    EXPECT_FALSE(check_web_address("mailto:someone@example.com"));
    const auto plain = check_web_address("https://Example.com/path");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->host, "example.com");
    EXPECT_FALSE(plain->other_alphabet);
    EXPECT_FALSE(plain->mixed_alphabets);
    // A label in Cyrillic letters only: another alphabet, not mixed.
    const auto cyrillic = check_web_address("https://\xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80.com/");
    ASSERT_TRUE(cyrillic);
    EXPECT_TRUE(cyrillic->host.starts_with("xn--"));
    EXPECT_TRUE(cyrillic->other_alphabet);
    EXPECT_FALSE(cyrillic->mixed_alphabets);
    // Latin and Cyrillic in one label: mixed.
    const auto mixed = check_web_address("https://p\xD0\xB0ypal.com/");
    ASSERT_TRUE(mixed);
    EXPECT_TRUE(mixed->mixed_alphabets);
    // Latin with Han and Hiragana passes the mixed test.
    const auto japanese = check_web_address("https://abc\xE6\x97\xA5\xE6\x9C\xAC\xE3\x81\x82.jp/");
    ASSERT_TRUE(japanese);
    EXPECT_TRUE(japanese->other_alphabet);
    EXPECT_FALSE(japanese->mixed_alphabets);
}

TEST(LinkPrompt, AllowOpensThroughTheOperations) {
    Fixture f;
    f.prompts.link = PendingLink{"mailto:someone@example.com", LinkSource::Button};
    f.frames(3);
    const std::optional<Rect> card = card_rect(f.h.ui(), "link_prompt");
    ASSERT_TRUE(card);
    // The footer runs right to left from the content's right edge: "Cancel", then "Open email app".
    float cancel = 0, open = 0, spacing = 0;
    f.h.frame([&](Context& ctx) {
        draw_prompts(ctx, f.prompts, f.ops);
        cancel = measure(ctx, {12.5f, "medium"}, "Cancel").x + 26;
        open = measure(ctx, {12.5f, "medium"}, "Open email app").x + 26;
        spacing = ImGui::GetStyle().ItemSpacing.x;
    });
    const Vec2 at{card->max.x - 20 - cancel - spacing - open / 2, card->max.y - 16 - 14};
    f.h.click(at);
    f.h.frames_until_idle([&](Context& ctx) { draw_prompts(ctx, f.prompts, f.ops); });
    ASSERT_EQ(f.ops.opened.size(), 1u);
    EXPECT_EQ(f.ops.opened[0], "mailto:someone@example.com");
    EXPECT_FALSE(f.prompts.link);
}

TEST(LinkPrompt, TheDesktopGetsNoAddressTheEngineRefuses) {
    // Refused before anything is started: another scheme, an option-like text, a file.
    EXPECT_TRUE(open_checked_address("javascript:alert(1)"));
    EXPECT_TRUE(open_checked_address("-e /tmp/x"));
    EXPECT_TRUE(open_checked_address("file:///etc/passwd"));
    EXPECT_TRUE(open_checked_address("https://example.com/\n--help"));
}

TEST(Secret, TextIsWipedAndNeverSplitAtItsLimit) {
    SecretText s("hunter2");
    EXPECT_EQ(s.view(), "hunter2");
    char* buffer = s.buffer();
    s.clear();
    for (std::size_t i = 0; i < SecretText::buffer_size(); ++i) ASSERT_EQ(buffer[i], 0);
    SecretText copy("abc");
    SecretText other(copy);
    EXPECT_EQ(other, copy);
    std::string long_text(SecretText::max_bytes - 1, 'x');
    long_text += "\xC3\xA9";  // a two-byte letter across the limit
    EXPECT_EQ(SecretText(long_text).view().size(), SecretText::max_bytes - 1);
    SecretText moved(std::move(copy));
    EXPECT_EQ(moved.view(), "abc");
    EXPECT_TRUE(copy.view().empty());  // NOLINT: a moved-from secret reads as empty
}

TEST(Protect, TheEditCarriesOnePasswordAndTheSettingsUnchanged) {
    ProtectDialogState s;
    EXPECT_TRUE(s.for_opening);
    EXPECT_FALSE(s.advanced_open);
    EXPECT_EQ(s.options.method, crypt::EncryptionMethod::Aes256);
    EXPECT_EQ(s.options.printing, 2);
    s.password = SecretText("open sesame");
    s.options.changes = 4;
    s.options.printing = 0;
    s.options.open_password = "ignored";
    s.options.permissions_password = "ignored too";
    const engine::Edit viewing = protect_edit(s);
    const auto* v = viewing.get_if<engine::edits::ProtectWithPassword>();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->options.open_password, "open sesame");
    EXPECT_FALSE(v->options.permissions_password);
    EXPECT_EQ(v->options.changes, 4);
    EXPECT_EQ(v->options.printing, 0);
    s.for_opening = false;
    const engine::Edit editing = protect_edit(s);
    const auto* e = editing.get_if<engine::edits::ProtectWithPassword>();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->options.open_password);
    EXPECT_EQ(e->options.permissions_password, "open sesame");
}

TEST(Protect, TheApplyRule) {
    struct Case {
        const char* password;
        const char* again;
        crypt::EncryptionMethod method;
        bool enabled;
    };
    const Case cases[] = {
        {"", "", crypt::EncryptionMethod::Aes256, false},
        {"abc", "abd", crypt::EncryptionMethod::Aes256, false},
        {"abc", "abc", crypt::EncryptionMethod::Aes256, true},
        {"abc", "abc", crypt::EncryptionMethod::Rc4_40, true},
        {"caf\xC3\xA9", "caf\xC3\xA9", crypt::EncryptionMethod::Aes128, false},  // outside 32..126 below 256-bit AES
        {"caf\xC3\xA9", "caf\xC3\xA9", crypt::EncryptionMethod::Aes256, true},
        {"tab\there", "tab\there", crypt::EncryptionMethod::Rc4_128, false},
        {"\xC2\xAD", "\xC2\xAD", crypt::EncryptionMethod::Aes256, true},  // a soft hyphen passes here; the engine refuses it
    };
    for (const Case& c : cases) {
        ProtectDialogState s;
        s.password = SecretText(c.password);
        s.confirm_password = SecretText(c.again);
        s.options.method = c.method;
        EXPECT_EQ(protect_input_valid(s), c.enabled) << c.password << " " << static_cast<int>(c.method);
    }
}

TEST(Protect, StrengthCountsCharactersAndClasses) {
    const std::pair<const char*, PasswordStrength> cases[] = {
        {"abcdefgHIJ1", PasswordStrength::Medium},   // 11 characters, three classes
        {"abcdefgHIJ12", PasswordStrength::Strong},  // the twelfth makes it strong
        {"aB3$xY7", PasswordStrength::Weak},         // all four classes but seven characters
        {"abcd1234", PasswordStrength::Medium},      // eight of lower case and digits
        {"abcdefghijklmnop", PasswordStrength::Weak},
        // Cyrillic lower case counts the lower-case class only: thirteen of them and two
        // digits are two classes.
        {"\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\xD0\xBC\xD0\xB8\xD1\x80\xD0\xB4\xD1\x80\xD1\x83\xD0\xB3"
         "12",
         PasswordStrength::Medium},
        // Twelve characters counted as characters, not bytes: an accented e is one, and lower case.
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" "AAAA11!", PasswordStrength::Medium},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" "AAAA111!", PasswordStrength::Strong},
        {"", PasswordStrength::Weak},
    };
    for (const auto& [password, strength] : cases) EXPECT_EQ(password_strength(password), strength) << password;
    EXPECT_EQ(password_strength_word(PasswordStrength::Medium), "Medium");
    EXPECT_EQ(password_strength_colour(PasswordStrength::Strong), Color32::rgb(45, 157, 91));
}

TEST(Protect, TheInputMessageAndTheRc4Scope) {
    struct Case {
        const char* password;
        const char* again;
        crypt::EncryptionMethod method;
        std::optional<std::string_view> message;
    };
    const Case cases[] = {
        {"", "", crypt::EncryptionMethod::Aes256, std::nullopt},  // nothing typed: no message
        {"", "x", crypt::EncryptionMethod::Aes256, "Type a password."},
        {"abc", "abd", crypt::EncryptionMethod::Aes256, "The passwords don't match."},
        {"caf\xC3\xA9", "caf\xC3\xA9", crypt::EncryptionMethod::Rc4_40,
         "This compatibility level supports only plain ASCII passwords."},
        {"caf\xC3\xA9", "caf\xC3\xA9", crypt::EncryptionMethod::Aes256, std::nullopt},
    };
    for (const Case& c : cases) {
        ProtectDialogState s;
        s.password = SecretText(c.password);
        s.confirm_password = SecretText(c.again);
        s.options.method = c.method;
        EXPECT_EQ(protect_input_message(s), c.message) << c.password;
        EXPECT_EQ(protect_input_valid(s), !c.message && !s.password.empty()) << c.password;
    }
    engine::ProtectOptions o;
    o.encrypt_metadata = false;
    settle_protect_options(o);
    EXPECT_FALSE(o.encrypt_metadata) << "AES may leave the metadata in the clear";
    o.method = crypt::EncryptionMethod::Rc4_128;
    settle_protect_options(o);
    EXPECT_TRUE(o.encrypt_metadata);
}

TEST(Protect, TheTwoBoxesKeepTheirOwnTexts) {
    Harness h;
    ProtectDialogState s;
    auto draw = [&](Context& ctx) {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::Begin("protect", nullptr, ImGuiWindowFlags_NoTitleBar);
        protect_password_box(ctx, "Type Password", s.password, "protect-pw");
        protect_password_box(ctx, "Re-type Password", s.confirm_password, "protect-pw2");
        ImGui::End();
    };
    h.frame(draw);
    h.frame(draw);
    ImGuiWindow* w = ImGui::FindWindowByName("protect");
    ASSERT_NE(w, nullptr);
    // Click into the first box and type.
    h.click({w->Pos.x + 40, w->Pos.y + 8 + 13 + 6 + 6});
    h.frames_until_idle(draw);
    h.type("one");
    h.frames_until_idle(draw);
    EXPECT_EQ(s.password.view(), "one");
    EXPECT_TRUE(s.confirm_password.view().empty());
}

TEST(Prompts, YesAndNo) {
    EXPECT_EQ(yes_no_text(true), "Yes");
    EXPECT_EQ(yes_no_text(false), "No");
    EXPECT_EQ(link_source_text(LinkSource::Script), "A script");
}

}  // namespace
}  // namespace zantorel::gui
