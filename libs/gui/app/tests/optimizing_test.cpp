// Reducing a file's size from the App: the PDF Optimizer's OK and "Reduce file size…"
// start a run on the active document (one at a time), the frame shows its notice and
// its Cancel, and the end offers the smaller copy in the save dialog (the open document
// stays as it was), or says why there is none. The Space Audit opens with the rows read
// off the frame and its OK returns to the optimizer. The tests run the threads.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "edits_fixture.hpp"
#include "held_threads.hpp"
#include "zantorel/gui/app/documents/optimize_state.hpp"
#include "zantorel/gui/app/documents/optimizing.hpp"
#include "zantorel/gui/app/jobs/running_jobs.hpp"
#include "zantorel/gui/app/documents/closing.hpp"
#include "zantorel/gui/widgets/shared_controls.hpp"

namespace zantorel::gui::app {
namespace {

using gui::ocr::testing::HeldThreads;

// One page drawing a 600 x 600 grey image one inch wide: a copy at 150 ppi is smaller.
base::SharedBytes photo_pdf() {
    std::string samples(600 * 600, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>((i % 600 + i / 600) % 256);
    return engine::testing::make_pdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /XObject << /Im 5 0 R >> >> >>",
         "<< /Length 27 >>\nstream\nq 72 0 0 72 0 0 cm /Im Do Q\nendstream",
         "<< /Subtype /Image /Width 600 /Height 600 /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " +
             std::to_string(samples.size()) + " >>\nstream\n" + samples + "\nendstream"});
}

struct Optimizing : testing::DialogsTest {
    HeldThreads threads;
    Optimizing() { optimize_state(app).threads = threads.start(); }
    std::optional<OptimizeNoticeLine> notice_after_poll() {
        EXPECT_TRUE(poll_optimize(app));
        return optimize_notice(app);
    }
    // The run's thread, then the frame that takes its end.
    void finish_run() {
        threads.run_all();
        EXPECT_FALSE(poll_optimize(app));
    }
};

TEST_F(Optimizing, DialogRunOffersTheOptimizedCopyAndNamesWhatItDid) {
    set_access_output(h.ui(), true);
    const engine::DocId id = open("photo.pdf", photo_pdf());
    ASSERT_TRUE(app.run_command("optimize.advanced"));
    ASSERT_EQ(app.dialog, settings::Dialog::Optimize) << toast();
    testing::app_frames(h, app);
    testing::click_widget(h, app, "OK");
    EXPECT_FALSE(app.dialog) << "OK closes the dialog";
    ASSERT_EQ(threads.started.size(), 1u) << toast();
    EXPECT_EQ(threads.started[0].first, "zantorel-optimize");
    const std::optional<OptimizeNoticeLine> notice = notice_after_poll();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "Optimizing\u2026 removing user data");
    EXPECT_TRUE(notice->cancellable);

    ASSERT_TRUE(app.run_command("optimize.reduce"));
    EXPECT_EQ(toast(), "Optimization is already running");
    EXPECT_EQ(threads.started.size(), 1u) << "the running one goes on alone";

    finish_run();
    EXPECT_FALSE(optimize_notice(app));
    ASSERT_TRUE(backend->wait_for_calls(1));
    const auto call = backend->calls().front();
    EXPECT_EQ(call.kind, pickers::DialogKind::SaveFile);
    EXPECT_EQ(call.description.file_name, "photo (optimized).pdf");
    const std::filesystem::path target = dir.file("photo (optimized).pdf");
    close_dialog(1, {target});
    finish_all_jobs(app);
    const std::uint64_t before = photo_pdf().size();
    const base::SharedBytes saved = engine::testing::read_bytes(target);
    ASSERT_LT(saved.size(), before);
    const int pct = static_cast<int>(std::lround((1.0 - double(saved.size()) / double(before)) * 100.0));
    EXPECT_EQ(toast(), "Saved " + target.string() + ": " + format_byte_size(before) + " \u2192 " +
                           format_byte_size(saved.size()) + " (" + std::to_string(pct) + "% smaller); 1 image optimized");
    EXPECT_EQ(app.engine.document(id)->revision(), 0u) << "the copy never replaces the open document";
    EXPECT_EQ(engine::testing::qpdf_check(dir, saved).status, 0);
}

// The dialog's copy at quality "Low" can't be made smaller with the defaults: its image is
// already at 150 ppi, and a JPEG at 60 would be larger.
// The copies carry the time they were written in a compressed stream, so the digits of
// a later time alone could make a copy a byte shorter: whatever the time, nothing is
// offered.
TEST_F(Optimizing, ReduceSavesNothingWhenTheFileDoesNotShrink) {
    app.engine.clock_override = [] { return std::int64_t{1767000000}; };
    open("photo.pdf", photo_pdf());
    optimize_state(app).dialog.options.gray_images.quality = 45;
    start_optimize_with_dialog_options(app);
    finish_run();
    close_dialog(1, {dir.file("photo (optimized).pdf")});
    finish_all_jobs(app);
    const base::SharedBytes optimized = engine::testing::read_bytes(dir.file("photo (optimized).pdf"));

    open("photo (optimized).pdf", optimized);
    for (std::int64_t later = 1767000001; later < 1767000001 + 12 * 86'397; later += 86'397) {
        app.engine.clock_override = [later] { return later; };
        app.show_toast("before");
        reduce_file_size(app);
        finish_run();
        EXPECT_EQ(toast(), "This file is already as small as it can be made (" + format_byte_size(optimized.size()) +
                               "). No copy was saved.")
            << later;
        EXPECT_EQ(backend->calls().size(), 1u) << "no save dialog at " << later;
    }
}

TEST_F(Optimizing, CancelFromTheNoticeStopsTheRunWithoutACopy) {
    open("photo.pdf", photo_pdf());
    cancel_optimize(app);  // nothing runs: nothing happens
    reduce_file_size(app);
    ASSERT_TRUE(notice_after_poll());
    cancel_optimize(app);
    const std::optional<OptimizeNoticeLine> notice = notice_after_poll();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "Cancelling\u2026");
    EXPECT_FALSE(notice->cancellable);
    finish_run();
    EXPECT_EQ(toast(), "Optimization cancelled");
    EXPECT_TRUE(backend->calls().empty());
    reduce_file_size(app);
    EXPECT_EQ(threads.started.size(), 1u) << "a new run may start once the last one ended";
}

TEST_F(Optimizing, RefusalsAndRunsThatEndWithoutTheirDocument) {
    open("signed.pdf", engine::testing::signed_pdf());
    reduce_file_size(app);
    EXPECT_TRUE(threads.started.empty());
    EXPECT_EQ(toast(), "Couldn't optimize the file: this document is signed: rewriting it would invalidate its "
                       "signatures (save it incrementally instead)");
    EXPECT_FALSE(optimize_notice(app));

    open("photo.pdf", photo_pdf());
    reduce_file_size(app);
    app.toast.reset();
    close_tab(app, *app.active_tab);
    finish_run();
    EXPECT_FALSE(app.toast) << "the result of a closed document is dropped without a message";

    open("photo.pdf", photo_pdf());
    optimize_state(app).threads = [](std::string, std::function<void()>) -> std::expected<void, std::string> {
        return std::unexpected(std::string("Resource temporarily unavailable"));
    };
    reduce_file_size(app);
    EXPECT_FALSE(poll_optimize(app));
    EXPECT_EQ(toast(), "Couldn't optimize the file: Resource temporarily unavailable");

    optimize_state(app).threads = threads.start();
    // Hidden text the file does not hold is no failure of the run.
    optimize_state(app).dialog.discard = {engine::HiddenInfoCategory::HiddenText};
    app.toast.reset();
    start_optimize_with_dialog_options(app);
    finish_run();
    EXPECT_EQ(toast().find("Couldn't optimize the file"), std::string::npos) << toast();
}

TEST_F(Optimizing, SpaceAuditOpensWithItsRowsAndReturnsToTheOptimizer) {
    set_access_output(h.ui(), true);
    open("photo.pdf", photo_pdf());
    ASSERT_TRUE(app.run_command("optimize.advanced"));
    optimize_state(app).dialog.options.color_images.quality = 80;
    testing::app_frames(h, app);
    testing::click_widget(h, app, "Audit space usage\u2026");
    ASSERT_EQ(threads.started.size(), 1u);
    EXPECT_EQ(threads.started[0].first, "zantorel-audit");
    EXPECT_EQ(app.dialog, settings::Dialog::Optimize) << "the optimizer stays until the rows are in";
    threads.run_all();
    testing::app_frames(h, app);
    ASSERT_EQ(app.dialog, settings::Dialog::AuditSpace);
    EXPECT_EQ(optimize_state(app).audit_rows.size(), zantorel::optimize::kSpaceCategoryCount);
    const auto described = [&](std::string_view label) {
        for (const auto& [id, node] : access_tree(h.ui())->nodes)
            if (node.label == label) return true;
        return false;
    };
    EXPECT_TRUE(described("Images")) << "the image's bytes have a row";
    EXPECT_TRUE(described("Total"));
    testing::click_widget(h, app, "OK");
    ASSERT_EQ(app.dialog, settings::Dialog::Optimize);
    EXPECT_EQ(optimize_state(app).dialog.options.color_images.quality, 80) << "settings unchanged";
    testing::click_widget(h, app, "Cancel");
    EXPECT_FALSE(app.dialog);
    EXPECT_TRUE(threads.started.empty()) << "Cancel starts nothing";
    ASSERT_TRUE(app.run_command("optimize.advanced"));
    EXPECT_EQ(optimize_state(app).dialog.options.color_images.quality, 80) << "choices are kept for the session";
}

// The tool catalogue's "Audit space usage" opens the optimizer and reads the audit at once.
TEST_F(Optimizing, TheAuditCommandReadsTheAuditFromTheOptimizer) {
    open("photo.pdf", photo_pdf());
    ASSERT_TRUE(app.run_command("optimize.audit"));
    EXPECT_EQ(app.dialog, settings::Dialog::Optimize);
    ASSERT_EQ(threads.started.size(), 1u);
    EXPECT_EQ(threads.started[0].first, "zantorel-audit");
    threads.run_all();
    testing::app_frames(h, app);
    EXPECT_EQ(app.dialog, settings::Dialog::AuditSpace);
    EXPECT_EQ(optimize_state(app).audit_rows.size(), zantorel::optimize::kSpaceCategoryCount);
}

}  // namespace
}  // namespace zantorel::gui::app
