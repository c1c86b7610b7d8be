// What clicks on form fields do: resets by name, named commands, pages, messages, submits.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "edits_fixture.hpp"
#include "zantorel/gui/app/hosts/field_actions.hpp"
#include "zantorel/gui/app/hosts/page_requests.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/canvas/link_actions.hpp"
#include "zantorel/gui/control/screenshots.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"

#include <fstream>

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

TEST(FieldActions, HidingNoFieldOfTheDocumentDoesNothing) {
    Form f;
    carry_out_field_action(f.app, f.index, "hide", FieldAction{FieldAction::HideShow{{"nobody"}, true}});
    EXPECT_FALSE(f.app.toast);
    EXPECT_FALSE(f.app.engine.document(f.app.tabs[f.index].doc_id)->last_undo_label());
}

// A hide action hides every field its names match, as one undoable step labelled as the
// action is; a show action brings them back.
TEST(FieldActions, HideAndShowActionsAreUndoableSteps) {
    App app;
    canvas::DocumentTab& tab = testing::tab_of_bytes(
        app, "form.pdf",
        engine::testing::make_pdf(
            {"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 7 0 R] >> >>",
             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R 6 0 R 7 0 R] >>",
             "<< /FT /Tx /T (address) /Subtype /Widget /Rect [72 700 272 720] /F 4 /P 3 0 R >>",
             "<< /T (address) /Kids [6 0 R] >>",
             "<< /FT /Tx /T (street) /Parent 5 0 R /Subtype /Widget /Rect [72 660 272 680] /F 4 /P 3 0 R >>",
             "<< /FT /Tx /T (addressee) /Subtype /Widget /Rect [72 620 272 640] /F 4 /P 3 0 R >>"}));
    const engine::DocId id = tab.doc_id;
    const auto hidden = [&] {
        std::string out;
        for (const engine::FormField& f : *app.engine.document(id)->form_fields())
            out += f.name + (f.widgets.at(0).hidden ? "=hidden " : "=shown ");
        return out;
    };
    const auto settle = [&] {
        app.jobs.wait_for_all();
        take_job_results(app);
    };
    ASSERT_EQ(hidden(), "address=shown address.street=shown addressee=shown ");
    carry_out_field_action(app, 0, "hide", FieldAction{FieldAction::HideShow{{"address"}, true}});
    settle();
    EXPECT_EQ(hidden(), "address=hidden address.street=hidden addressee=shown ");
    EXPECT_EQ(app.engine.document(id)->last_undo_label(), std::optional<std::string_view>("Hide a field"));
    EXPECT_FALSE(app.toast) << *app.toast;
    carry_out_field_action(app, 0, "show", FieldAction{FieldAction::HideShow{{"address.street"}, false}});
    settle();
    EXPECT_EQ(hidden(), "address=hidden address.street=shown addressee=shown ");
    EXPECT_EQ(app.engine.document(id)->last_undo_label(), std::optional<std::string_view>("Show a field"));
    ASSERT_TRUE(app.engine.undo(id));
    settle();
    EXPECT_EQ(hidden(), "address=hidden address.street=hidden addressee=shown ");
}

// A link whose action switches layers keeps its changes in the document's link record,
// says so on hover, and switches the layers when followed.
TEST(FieldActions, LayerLinksSwitchTheDocumentsLayers) {
    App app;
    canvas::DocumentTab& tab = testing::tab_of_bytes(
        app, "layers.pdf",
        engine::testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R 5 0 R] "
                                   "/D << /OFF [5 0 R] >> >> >>",
                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R] >>",
                                   "<< /Type /OCG /Name (A) >>", "<< /Type /OCG /Name (B) >>",
                                   "<< /Type /Annot /Subtype /Link /Rect [72 700 172 720] "
                                   "/A << /S /SetOCGState /State [/OFF 4 0 R /Toggle 5 0 R] /PreserveRB false >> >>"}));
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    ASSERT_NE(doc, nullptr);
    ASSERT_EQ(doc->links().size(), 1u);
    const std::optional<canvas::LinkAction> action = canvas::link_action(doc->links()[0]);
    ASSERT_TRUE(action);
    using Action = engine::LayerStateChange::Action;
    const canvas::LinkAction::Layers expected{{{Action::Off, cos::ObjectId{4, 0}}, {Action::Toggle, cos::ObjectId{5, 0}}},
                                              false};
    ASSERT_TRUE(std::holds_alternative<canvas::LinkAction::Layers>(action->value));
    EXPECT_EQ(std::get<canvas::LinkAction::Layers>(action->value), expected);
    EXPECT_EQ(canvas::link_hover_note(*action, {}), "Set layer visibility");
    const auto visible = [&] {
        std::string v;
        for (const auto& layer : app.engine.document(tab.doc_id)->summary().layers) v += layer.visible ? '1' : '0';
        return v;
    };
    ASSERT_EQ(visible(), "10");
    follow_link_action(app, 0, *action);
    EXPECT_EQ(visible(), "01");
    follow_link_action(app, 0, *action);
    EXPECT_EQ(visible(), "00");
    EXPECT_FALSE(app.toast) << *app.toast;
}

// A button's layer action switches the layers it names, radio groups kept as the action
// asks; a switch that changes nothing keeps the pages' images.
TEST(FieldActions, LayerActionsSwitchTheDocumentsLayers) {
    App app;
    canvas::DocumentTab& tab = testing::tab_of_bytes(
        app, "layers.pdf",
        engine::testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [4 0 R 5 0 R] "
                                   "/D << /OFF [5 0 R] /RBGroups [[4 0 R 5 0 R]] >> >> >>",
                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
                                   "<< /Type /OCG /Name (A) >>", "<< /Type /OCG /Name (B) >>"}));
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    ASSERT_NE(doc, nullptr);
    auto visible = [&] {
        std::string v;
        for (const auto& layer : doc->summary().layers) v += layer.visible ? '1' : '0';
        return v;
    };
    ASSERT_EQ(visible(), "10");
    using Action = engine::LayerStateChange::Action;
    const cos::ObjectId a{4, 0}, b{5, 0};
    const std::size_t index = 0;
    struct Step {
        std::vector<engine::LayerStateChange> changes;
        bool radio_groups;
        std::string_view after;
    };
    const Step steps[] = {{{{Action::On, b}}, true, "01"},
                          {{{Action::On, a}}, false, "11"},
                          {{{Action::Toggle, a}, {Action::Off, b}}, true, "00"},
                          {{{Action::On, cos::ObjectId{99, 0}}}, true, "00"}};
    for (const Step& step : steps) {
        carry_out_field_action(app, index, "switch", FieldAction{FieldAction::Layers{step.changes, step.radio_groups}});
        EXPECT_EQ(visible(), step.after);
        EXPECT_FALSE(app.toast) << "no refusal";
    }
}

// A push button whose action imports its icon: the picker titled "Select Icon", and the
// picked image becomes the button's icon as one undoable step.
class ButtonIconTest : public testing::DialogAppTest {};

TEST_F(ButtonIconTest, ThePickedImageBecomesTheButtonsIcon) {
    canvas::DocumentTab& tab = testing::tab_of_bytes(
        app, "button.pdf",
        engine::testing::make_pdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
                                   "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [4 0 R] >>",
                                   "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 65536 /T (go) /Rect [100 100 200 140] "
                                   "/P 3 0 R >>"}));
    const std::size_t index = static_cast<std::size_t>(&tab - app.tabs.data());
    const std::filesystem::path icon = dir / "icon.png";
    const auto png = control::encode_png_rgba(2, 2, std::vector<std::uint8_t>(16, 200)).value();
    std::ofstream(icon, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));

    carry_out_field_action(app, index, "go", FieldAction{FieldAction::ImportIcon{}});
    ASSERT_TRUE(backend->wait_for_calls(1));
    EXPECT_EQ(backend->calls()[0].kind, pickers::DialogKind::OpenFile);
    EXPECT_EQ(backend->calls()[0].description.title, "Select Icon");
    backend->answer_paths({icon});
    ASSERT_TRUE(gui::testing::wait_until([&] { return app.picker_results.queue->size() == 1; }));
    take_picker_results(app);
    const engine::OpenDocument& doc = *app.engine.document(app.tabs[index].doc_id);
    // The file is read on a thread of its own; a later frame takes it.
    EXPECT_TRUE(gui::testing::wait_until([&] {
        take_button_icons(app);
        return doc.last_undo_label() || app.toast;
    })) << "the icon was never taken";
    EXPECT_TRUE(doc.last_undo_label()) << (app.toast ? *app.toast : "");
}

}  // namespace
}  // namespace zantorel::gui::app
