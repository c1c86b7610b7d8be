#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/gui/commands/availability.hpp"

namespace zantorel::gui::commands {
namespace {

const engine::Command& command(std::string_view id) {
    const engine::Command* found = engine::find_command(id);
    EXPECT_NE(found, nullptr) << id;
    return *found;
}

class Availability : public ::testing::Test {
protected:
    void SetUp() override {
        auto plain = engine_.open(engine::OpenRequest::memory("plain.pdf", engine::testing::simple_pdf()));
        ASSERT_TRUE(plain) << plain.error().message();
        plain_ = *plain;
        // Encrypted by qpdf and opened with its user password, without the rights to
        // change, annotate or assemble it.
        engine::testing::TempDir dir;
        if (auto bytes = engine::testing::qpdf_encrypt(
                dir, engine::testing::simple_pdf(), "user owner 256 --modify=none --annotate=n --assemble=n"))
            if (auto id = engine_.open(engine::OpenRequest::file_bytes("locked.pdf", std::nullopt, *bytes, "user"))) locked_ = *id;
    }

    CommandContext with(std::optional<engine::DocId> doc) const {
        CommandContext context;
        context.engine = &engine_;
        context.active_document = doc;
        return context;
    }

    engine::Engine engine_;
    engine::DocId plain_;
    std::optional<engine::DocId> locked_;
};

TEST_F(Availability, RefusalsFollowTheCommandsConditionAndTheDocument) {
    ASSERT_TRUE(locked_) << "qpdf could not encrypt the test page";
    const struct {
        std::string_view id;
        int document;  // 0 none, 1 plain, 2 encrypted without modify rights
        bool available;
        std::string_view refusal;
    } cases[] = {
        {"file.open", 0, true, ""},
        {"file.save", 0, false, "Open a document first"},
        {"page.rotate", 0, false, "Open a document first"},
        {"edit.undo", 0, false, "Nothing to undo"},
        {"edit.redo", 1, false, "Nothing to redo"},
        {"file.save", 1, true, ""},
        {"page.rotate", 1, true, ""},
        {"comment.flatten", 1, false, "This document has no comments to flatten"},
        {"form.flatten", 1, false, "This document has no form fields to flatten"},
        {"form.clear", 1, false, "This document has no form fields you can fill in"},
        {"redact.apply", 1, false, "There are no redaction marks (mark text, areas or pages first)"},
        {"edit.watermark.update", 1, false, "This document has no watermark to change"},
        {"edit.header_footer.remove", 1, false, "This document has no header or footer to change"},
        {"protect.remove", 1, false, "This document isn't password-protected"},
        {"protect.unlock", 1, false, "This document has no restrictions to lift"},
        {"view.layout.cover", 1, false, "Switch to two-page view first to show the cover page"},
        {"page.rotate", 2, false, "The document's security settings don't allow this change"},
        {"comment.note", 2, false, "The document's security settings don't allow this change"},
        {"comment.flatten", 2, false, "This document has no comments to flatten"},
        {"protect.remove", 2, true, ""},
        {"protect.unlock", 2, true, ""},
        {"file.save", 2, true, ""},
    };
    for (const auto& c : cases) {
        const std::optional<engine::DocId> doc =
            c.document == 0 ? std::nullopt : c.document == 1 ? std::optional(plain_) : locked_;
        const CommandContext context = with(doc);
        EXPECT_EQ(command_available(context, command(c.id)), c.available) << c.id << " on document " << c.document;
        if (!c.available) { EXPECT_EQ(refusal_message(context, command(c.id)), c.refusal) << c.id; }
    }
}

TEST_F(Availability, ProtectingALockedDocumentNamesItReadOnly) {
    ASSERT_TRUE(locked_);
    // Adding a password needs an editable document only; its refusal text for a
    // document without full access names the document.
    EXPECT_EQ(refusal_message(with(locked_), command("protect.password")), "locked.pdf is read-only");
    EXPECT_EQ(refusal_message(with(plain_), command("protect.password")), "This document isn't password-protected");
}

TEST_F(Availability, CombineHistoryAndTwoPageLayout) {
    CommandContext combine = with(std::nullopt);
    combine.combine_showing = true;
    combine.combine_can_undo = true;
    EXPECT_TRUE(command_available(combine, command("edit.undo")));
    EXPECT_FALSE(command_available(combine, command("edit.redo")));
    EXPECT_TRUE(command_available(combine, command("file.revert"))) << "revert goes by the undo history too";

    CommandContext document = with(plain_);
    document.combine_showing = true;  // a document tab is active: its own history counts
    document.combine_can_undo = true;
    EXPECT_FALSE(command_available(document, command("edit.undo")));

    document.two_up = true;
    EXPECT_TRUE(command_available(document, command("view.layout.cover")));
    EXPECT_FALSE(command_available(with(std::nullopt), command("view.layout.cover")));
}

TEST(ShortcutText, CtrlOnceShiftThenKey) {
    const struct {
        engine::Shortcut shortcut;
        std::string_view text;
        std::string_view mac;
    } cases[] = {
        {{"O", true, false, false}, "Ctrl+O", "\u2318O"},
        {{"S", true, true, false}, "Ctrl+Shift+S", "\u21E7\u2318S"},
        {{"H", true, false, true}, "Ctrl+H", "\u2303\u2318H"},
        {{"Tab", false, false, true}, "Ctrl+Tab", "\u2303Tab"},
        {{",", true, false, false}, "Ctrl+,", "\u2318,"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(translated_label(c.shortcut), c.text);
        EXPECT_EQ(translated_label(c.shortcut, true), c.mac);
    }
}

}  // namespace
}  // namespace zantorel::gui::commands
