// Shared pieces of the editing tests: a headless toolkit, an App with a real engine,
// and small PDFs with one line of text per page.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <imgui_internal.h>

#include "engine_fixture.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/app/documents/saving.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::app::testing {

using engine::testing::run_command;
using engine::testing::TempDir;

// A PDF of `n` pages whose page k (from 1) shows the text "<label> page k".
inline base::SharedBytes text_pdf(std::size_t n, const std::string& label = "Doc") {
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    std::string kids;
    bodies.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    for (std::size_t k = 1; k <= n; ++k) {
        const std::size_t page = bodies.size() + 1;
        const std::string text = "BT /F1 24 Tf 72 700 Td (" + label + " page " + std::to_string(k) + ") Tj ET";
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R >> >> "
                         "/Contents " + std::to_string(page + 1) + " 0 R >>");
        bodies.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
        kids += std::to_string(page) + " 0 R ";
    }
    bodies[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>";
    return engine::testing::make_pdf(bodies);
}

// A 24-bit grey BMP of width by height pixels at 72 DPI (2835 pixels a metre).
inline base::SharedBytes grey_bmp(std::uint32_t width, std::uint32_t height) {
    const auto le = [](std::uint32_t v, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
        return out;
    };
    const std::uint32_t row = (width * 3 + 3) / 4 * 4;
    return base::SharedBytes::copy_of(
        "BM" + le(54 + row * height, 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(width, 4) + le(height, 4) + le(1, 2) +
        le(24, 2) + le(0, 4) + le(row * height, 4) + le(2835, 4) + le(2835, 4) + le(0, 4) + le(0, 4) +
        std::string(std::size_t{row} * height, '\x80'));
}

struct EditsTest : ::testing::Test {
    gui::testing::Harness h;
    app::App app;
    TempDir dir;

    // The App as a frame leaves it: the toolkit context known.
    EditsTest() {
        app.context = &h.ui();
    }

    // Opens bytes as a document with a new active tab; with `file`, the bytes are first
    // written there and the document knows that path.
    engine::DocId open(const std::string& name, const base::SharedBytes& bytes,
                       std::optional<std::string> file = std::nullopt) {
        std::optional<std::string> path;
        if (file) {
            path = dir.file(*file).string();
            engine::testing::write_file(*path, bytes);
        }
        auto doc = engine::prepare_open(app.engine.open_context(), engine::OpenRequest::file_bytes(name, path, bytes));
        EXPECT_TRUE(doc) << name;
        const std::size_t tab = add_document_tab(app, std::move(*doc)).value();
        return app.tabs[tab].doc_id;
    }
    // Gives a document unsaved changes through an edit the engine carries out.
    void change(engine::DocId id, const std::string& title = "Changed") {
        ASSERT_TRUE(app.engine.apply_edit(id, engine::edits::SetDocumentInfo{"Title", title}));
    }
    std::string toast() const { return app.toast.value_or(""); }
    // Takes the results of the jobs started until none runs (a revert reads on one).
    void finish_jobs() {
        ASSERT_TRUE(gui::testing::wait_until([&] {
            app::take_job_results(app);
            return app.running_jobs.empty();
        }));
    }
};

// The same with file dialogs that the test answers.
struct DialogsTest : EditsTest {
    std::shared_ptr<gui::testing::FakeDialogBackend> backend = std::make_shared<gui::testing::FakeDialogBackend>();
    DialogsTest() { app.file_dialogs = pickers::FileDialogs{backend}; }

    // The user answers the n-th dialog with `paths` (none: cancelled); the frame's step
    // takes the answer.
    void close_dialog(std::size_t n, std::vector<std::filesystem::path> paths) {
        ASSERT_TRUE(backend->wait_for_calls(n));
        backend->answer_paths(std::move(paths));
        ASSERT_TRUE(gui::testing::wait_until([&] { return app.picker_results.queue->size() == 1; }));
        take_picker_results(app);
    }
};

// Frames of the whole App, as the window draws them.
inline void app_frames(gui::testing::Harness& h, App& app, int n = 4) {
    for (int i = 0; i < n; ++i)
        h.frame([&](Context& ctx) {
            app.app_logic(ctx);
            app.app_ui(ctx);
        });
}

// Whether the modal card `id` is open.
inline bool card_open(std::string_view id) {
    for (const ImGuiPopupData& p : GImGui->OpenPopupStack)
        if (p.PopupId == id_of(id)) return true;
    return false;
}

// The described widget whose label holds `text`, from the last frame.
inline std::optional<Rect> widget_with(gui::testing::Harness& h, std::string_view text) {
    const AccessTree* tree = access_tree(h.ui());
    if (!tree) return std::nullopt;
    for (const auto& [id, node] : tree->nodes)
        if (node.label && node.label->find(text) != std::string::npos)
            if (auto place = tree->places.find(id); place != tree->places.end()) return place->second.bounds;
    return std::nullopt;
}

// Clicks the widget labelled with `text`, then lets the App draw its answer.
inline void click_widget(gui::testing::Harness& h, App& app, std::string_view text) {
    const std::optional<Rect> at = widget_with(h, text);
    ASSERT_TRUE(at) << "no widget labelled " << text;
    h.click({(at->min.x + at->max.x) / 2, (at->min.y + at->max.y) / 2});
    app_frames(h, app);
}

// The outside tools' view of a file.
inline std::string pdftotext_page(const std::string& path, std::size_t page) {
    const std::string k = std::to_string(page);
    return run_command("pdftotext -f " + k + " -l " + k + " '" + path + "' -").output;
}
inline int qpdf_check_file(const std::string& path) { return run_command("qpdf --check '" + path + "'").status; }
inline std::string qpdf_pages(const std::string& path) { return run_command("qpdf --show-npages '" + path + "'").output; }

}  // namespace zantorel::gui::app::testing
