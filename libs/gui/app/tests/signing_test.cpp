// Signing from the App: the dialog's openings over the list of digital IDs, new IDs and
// ID files added off the frame, and a signing that unlocks the ID, asks for the signed
// copy's name, signs on a job and goes on from the signed file.
#include <gtest/gtest.h>

#include <fstream>

#include "app_fixture.hpp"
#include "zantorel/engine/export.hpp"
#include "zantorel/gui/app/documents/recovering.hpp"
#include "zantorel/gui/app/hosts/signing.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/sign/digital_ids.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"

namespace zantorel::gui::app {
namespace {

namespace fs = std::filesystem;
using gui::testing::wait_until;

class SigningTest : public testing::DialogAppTest {
protected:
    void SetUp() override {
        DialogAppTest::SetUp();
        open_recovery_store(app, dir / "zantorel" / "recovery");
    }
    // The dialog's work ends and a frame takes its result.
    void finish_work() {
        ASSERT_TRUE(app.signing->work.running());
        app.signing->work.wait();
        take_signing_work(app);
        EXPECT_FALSE(app.signing->work.running());
    }
    void fill_new_id(const std::string& name) {
        sign::SignDialog& d = *app.signing->dialog;
        d.create_new = true;
        d.id_name = name;
        d.country = "us";
        d.new_password = SecretText("team-secret");
        d.confirm_password = SecretText("team-secret");
        d.key_algorithm = 3;
    }
};

settings::DigitalIdEntry entry(std::string path, std::string name) {
    settings::DigitalIdEntry e;
    e.path = std::move(path);
    e.name = std::move(name);
    return e;
}

TEST_F(SigningTest, OpeningDropsStoreEntriesAndATestAppListsNoStore) {
    app.digital_ids = {entry("windows:aa", "Store"), entry("/a.p12", "A"), entry("keychain:k", "K")};
    app.sign_graphic = settings::FillSignSignature{};
    open_sign_dialog(app, {});
    ASSERT_TRUE(app.signing->dialog);
    EXPECT_EQ(app.dialog, settings::Dialog::Sign);
    ASSERT_EQ(app.digital_ids.size(), 1u);
    EXPECT_EQ(app.digital_ids[0].path, "/a.p12");
    EXPECT_EQ(app.signing->dialog->selected, 0u);
    EXPECT_FALSE(app.signing->work.running()) << "no certificate folder is listed";
    EXPECT_EQ(app.signing->dialog->graphic, settings::SignGraphic(settings::SignerName{}))
        << "no saved Fill & Sign signature: the signer's name";

    app.signing->dialog->password = SecretText("typed");
    apply_sign_dialog_actions(app, {.close = true});
    EXPECT_FALSE(app.signing->dialog);
    EXPECT_FALSE(app.dialog);
}

TEST_F(SigningTest, NewIdsAreMadeOffTheFrameIntoTheDigitalIdFolder) {
    open_sign_dialog(app, {});
    EXPECT_EQ(app.signing->dialog->page, sign::SignPage::Configure);
    configure_digital_id(app);
    EXPECT_EQ(app.signing->dialog->error, "Enter a name.");
    EXPECT_FALSE(app.signing->work.running());

    fill_new_id("Accounts Team");
    configure_digital_id(app);
    EXPECT_TRUE(app.signing->dialog->busy) << "the buttons wait for the key";
    finish_work();
    const fs::path folder = dir / "zantorel" / "Digital IDs";
    ASSERT_EQ(app.digital_ids.size(), 1u);
    EXPECT_EQ(app.digital_ids[0].path, (folder / "Accounts Team.p12").string());
    EXPECT_EQ(app.digital_ids[0].name, "Accounts Team");
    const sign::SignDialog& d = *app.signing->dialog;
    EXPECT_EQ(d.selected, 0u);
    EXPECT_EQ(d.page, sign::SignPage::Choose);
    EXPECT_TRUE(d.new_password.empty()) << "the form's passwords go with the form";
    EXPECT_FALSE(d.busy);

    fill_new_id("Accounts Team");
    configure_digital_id(app);
    finish_work();
    ASSERT_EQ(app.digital_ids.size(), 2u);
    EXPECT_EQ(app.digital_ids[1].path, (folder / "Accounts Team 2.p12").string());
    EXPECT_EQ(app.signing->dialog->selected, 1u);

    // The same file added again replaces its entry; a wrong password says so.
    sign::SignDialog& again = *app.signing->dialog;
    again.create_new = false;
    again.file_path = app.digital_ids[0].path;
    again.file_password = SecretText("not-it");
    configure_digital_id(app);
    finish_work();
    EXPECT_EQ(app.signing->dialog->error, "The password is incorrect.");
    app.signing->dialog->file_password = SecretText("team-secret");
    configure_digital_id(app);
    finish_work();
    EXPECT_EQ(app.digital_ids.size(), 2u);
    EXPECT_EQ(app.signing->dialog->selected, 0u);

    EXPECT_TRUE(remove_digital_id(app, 0));
    EXPECT_TRUE(fs::exists(folder / "Accounts Team.p12")) << "removing an entry leaves its file";
    EXPECT_EQ(app.signing->dialog->selected, 0u);
}

TEST_F(SigningTest, SigningUnlocksAsksForTheCopyAndGoesOnFromTheSignedFile) {
    canvas::DocumentTab& tab = testing::tab_of_bytes(app, "report.PDF", testing::one_page_pdf());
    const engine::DocId id = tab.doc_id;
    open_sign_dialog(app, {});
    fill_new_id("Signer");
    configure_digital_id(app);
    finish_work();

    sign::SignDialog& d = *app.signing->dialog;
    d.placement = sign::PdfRect{72, 72, 272, 132};
    d.password = SecretText("wrong");
    sign_with_selected_id(app);
    finish_work();
    EXPECT_EQ(app.signing->dialog->error, "The password is incorrect.");

    app.signing->dialog->password = SecretText("team-secret");
    apply_sign_dialog_actions(app, {.sign = true});
    finish_work();
    EXPECT_FALSE(app.signing->dialog) << "the dialog closes once the save dialog is up";
    ASSERT_TRUE(backend->wait_for_calls(1));
    const auto call = backend->calls()[0];
    EXPECT_EQ(call.kind, pickers::DialogKind::SaveFile);
    EXPECT_EQ(call.description.file_name, "report_signed.pdf");

    const fs::path out = dir / "report_signed.pdf";
    backend->answer_paths({out});
    ASSERT_TRUE(wait_until([&] { return app.picker_results.queue->size() == 1; }));
    take_picker_results(app);
    finish_all_jobs(app);
    ASSERT_TRUE(fs::exists(out));
    EXPECT_EQ(app.toast, "Signed and saved to " + out.string());
    EXPECT_EQ(app.dock.settings.docking_right, RightPanel::Signatures);
    const engine::OpenDocument* doc = app.engine.document(id);
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->path(), out.string());
    const auto& reports = *doc->signature_reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_TRUE(reports[0].has_signature);
    EXPECT_EQ(reports[0].signer_name, "Signer");
    EXPECT_EQ(reports[0].status, ::zantorel::sign::SignatureStatus::Unknown) << "intact, not trusted";
}

TEST_F(SigningTest, AChosenPictureIsReadOffTheFrameForTheSameDialog) {
    sign::SignOpening opening;
    opening.placement = sign::PdfRect{72, 72, 272, 132};
    open_sign_dialog(app, opening);
    const std::vector<std::uint8_t> rgba(8 * 4 * 4, 255);
    auto png = engine::encode_png(8, 4, rgba);
    ASSERT_TRUE(png);
    const fs::path picture = dir / "stamp.png", broken = dir / "broken.png";
    std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), png->size());
    std::ofstream(broken, std::ios::binary) << "not a picture";
    const auto pick = [&](const fs::path& path, std::size_t call) {
        choose_signature_image(app);
        ASSERT_TRUE(backend->wait_for_calls(call));
        backend->answer_paths({path});
        ASSERT_TRUE(wait_until([&] { return app.picker_results.queue->size() == 1; }));
        take_picker_results(app);
    };

    pick(broken, 1);
    const auto asked = backend->calls()[0];
    EXPECT_EQ(asked.kind, pickers::DialogKind::OpenFile);
    EXPECT_EQ(asked.description.filters, (std::vector<pickers::FileFilter>{{"Image", {"png", "jpg", "jpeg"}}}));
    EXPECT_TRUE(app.signing->dialog->busy) << "the file is read beside the frame";
    finish_work();
    EXPECT_TRUE(app.toast && app.toast->starts_with("Couldn't import the signature image: ")) << app.toast.value_or("");
    EXPECT_FALSE(app.signing->dialog->chosen_image);

    pick(picture, 2);
    finish_work();
    ASSERT_TRUE(app.signing->dialog->chosen_image);
    EXPECT_TRUE(std::holds_alternative<settings::SignatureImage>(app.signing->dialog->graphic));
    EXPECT_FALSE(app.signing->dialog->busy);

    // A picture that lands after the dialog was opened anew is dropped.
    app.signing->dialog->chosen_image.reset();
    app.signing->dialog->graphic = settings::SignerName{};
    choose_signature_image(app);
    ASSERT_TRUE(backend->wait_for_calls(3));
    backend->answer_paths({picture});
    ASSERT_TRUE(wait_until([&] { return app.picker_results.queue->size() == 1; }));
    take_picker_results(app);
    ASSERT_TRUE(app.signing->work.running());
    app.dialog_generation += 1;
    finish_work();
    EXPECT_FALSE(app.signing->dialog->chosen_image);
    EXPECT_EQ(app.signing->dialog->graphic, settings::SignGraphic(settings::SignerName{}));
}

TEST_F(SigningTest, TrustingACertificateTwiceKeepsOneCopyAndJudgesAgainEachTime) {
    open_sign_dialog(app, {});
    fill_new_id("Trusted");
    configure_digital_id(app);
    finish_work();
    auto identity = sign::unlock_id_file(app.digital_ids[0].path, "team-secret");
    ASSERT_TRUE(identity) << identity.error();
    testing::tab_of_bytes(app, "a.pdf", testing::one_page_pdf());
    const auto before = app.engine.trusted_certificates();
    trust_certificate(app, identity->certificate);
    const auto once = app.engine.trusted_certificates();
    trust_certificate(app, identity->certificate);
    const auto twice = app.engine.trusted_certificates();
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->size(), 1u);
    EXPECT_EQ(twice->front(), identity->certificate);
    EXPECT_NE(once.get(), twice.get()) << "the list is handed over again, so every document is judged again";
    finish_all_jobs(app);
}

}  // namespace
}  // namespace zantorel::gui::app
