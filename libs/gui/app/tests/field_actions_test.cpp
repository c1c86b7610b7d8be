// What clicks on form fields do: resets by name, named commands, pages, messages, submits.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "edits_fixture.hpp"
#include "zantorel/gui/app/field_actions.hpp"

namespace zantorel::gui::app {
namespace {

TEST(FieldActions, NamesMatchAsPdfFieldNames) {
    const std::vector<std::string> all{"address", "address.street", "address.city", "addressee", "name"};
    const std::vector<std::string> listed{"address"};
    EXPECT_EQ(matching_fields(all, listed, false),
              (std::vector<std::string>{"address", "address.street", "address.city"}));
    EXPECT_EQ(matching_fields(all, listed, true), (std::vector<std::string>{"addressee", "name"}));
    EXPECT_TRUE(matching_fields(all, std::vector<std::string>{"nobody"}, false).empty());
}

TEST(FieldActions, MessagesBecomeOneShortLine) {
    EXPECT_EQ(document_toast_text("Thank you\nfor\r\nfilling"), "Thank you for filling");
    EXPECT_EQ(document_toast_text("\u202Eevil\u2066 text\u200F"), "evil text");
    EXPECT_EQ(document_toast_text("a\x01" "b"), "ab");
    const std::string long_text(400, 'x');
    EXPECT_EQ(document_toast_text(long_text).size(), 300u);
    std::string wide;
    for (int i = 0; i < 350; ++i) wide += "\u00e9";
    EXPECT_EQ(document_toast_text(wide), wide.substr(0, 600)) << "300 characters, not bytes";
}

struct Form {
    App app;
    std::size_t index = 0;
    Form() {
        auto prepared = engine::prepare_open(app.engine.open_context(),
                                             engine::OpenRequest::file_bytes("f.pdf", std::nullopt, testing::text_pdf(12)));
        EXPECT_TRUE(prepared);
        index = add_document_tab(app, std::move(*prepared)).value();
    }
};

TEST(FieldActions, PagesNamedCommandsAndSubmit) {
    Form f;
    carry_out_field_action(f.app, f.index, "go", FieldAction{FieldAction::GoToPage{40}});
    EXPECT_EQ(f.app.tabs[f.index].current_page, 11u) << "beyond the document: the last page";
    carry_out_field_action(f.app, f.index, "first", FieldAction{FieldAction::Named{"FirstPage"}});
    EXPECT_EQ(f.app.tabs[f.index].current_page, 0u);
    carry_out_field_action(f.app, f.index, "quit", FieldAction{FieldAction::Named{"Quit"}});
    EXPECT_EQ(f.app.toast, "quit: the Quit action isn't supported yet");
    carry_out_field_action(f.app, f.index, "send", FieldAction{FieldAction::SubmitForm{"https://example.org/"}});
    EXPECT_EQ(f.app.toast, "send submits the form to https://example.org/; Zantorel doesn't send form data. Save "
                           "the document to keep your entries.");
    carry_out_field_action(f.app, f.index, "hello", FieldAction{FieldAction::Message{"Hi\nthere"}});
    EXPECT_EQ(f.app.toast, "Hi there");
    show_field_click_notice(f.app, {FieldClickNotice::Kind::FieldReadOnly, "total"});
    EXPECT_EQ(f.app.toast, "total is read-only");
}

}  // namespace
}  // namespace zantorel::gui::app
