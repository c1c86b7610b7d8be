// Shared pieces of the App tests: small PDFs opened through the engine and given tabs.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "engine_fixture.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/opening.hpp"
#include "zantorel/gui/testing/fake_dialogs.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::app::testing {

// A one-page PDF, with an Info title that the viewer preferences ask to show when given.
inline base::SharedBytes one_page_pdf(const std::string& title = {}) {
    return engine::testing::make_pdf({
        title.empty() ? "<< /Type /Catalog /Pages 2 0 R >>"
                      : "<< /Type /Catalog /Pages 2 0 R /ViewerPreferences << /DisplayDocTitle true >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
        "<< /Title (" + title + ") >>",
    }, "/Info 4 0 R");
}

// A PDF of `count` letter pages; `catalog_extra` goes into the catalog dictionary.
inline base::SharedBytes pages_pdf(int count, const std::string& catalog_extra = {}) {
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>", ""};
    std::string kids;
    for (int i = 0; i < count; ++i) {
        kids += std::to_string(i + 3) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>";
    return engine::testing::make_pdf(objects);
}

// A new active tab for a document of these bytes.
inline canvas::DocumentTab& tab_of_bytes(App& app, const std::string& name, const base::SharedBytes& bytes) {
    auto doc = engine::prepare_open(app.engine.open_context(), engine::OpenRequest::file_bytes(name, std::nullopt, bytes));
    EXPECT_TRUE(doc) << name;
    return app.tabs[add_document_tab(app, std::move(*doc)).value()];
}

// A document opened as the open worker would hand it over.
inline std::shared_ptr<engine::OpenDocument> opened(App& app, const std::string& name,
                                                   std::optional<std::string> path = std::nullopt,
                                                   const std::string& title = {}) {
    auto doc = engine::prepare_open(app.engine.open_context(),
                                    engine::OpenRequest::file_bytes(name, std::move(path), one_page_pdf(title)));
    EXPECT_TRUE(doc) << name;
    if (!doc) return nullptr;
    return std::make_shared<engine::OpenDocument>(std::move(*doc));
}

// A new active tab for a document.
inline std::size_t add_tab(App& app, const std::string& name, std::optional<std::string> path = std::nullopt,
                           const std::string& title = {}) {
    auto doc = opened(app, name, std::move(path), title);
    return add_document_tab(app, std::move(*doc)).value();
}

// The files handed to the open worker that wait for its answer, in the order asked.
inline std::vector<std::string> requested_paths(const App& app) {
    std::vector<std::string> paths;
    for (const PendingOpen& open : app.pending_opens)
        if (open.source.path) paths.push_back(*open.source.path);
    return paths;
}

// Records the ids of the commands an App runs, instead of running them.
struct RecordedCommands final : CommandRunner {
    explicit RecordedCommands(std::vector<std::string>& ids) : ids(ids) {}
    bool run(App&, std::string_view id) override {
        ids.emplace_back(id);
        return true;
    }
    std::vector<std::string>& ids;
};
inline void record_commands(App& app, std::vector<std::string>& ids) {
    app.command_runner = std::make_unique<RecordedCommands>(ids);
}

// A headless toolkit and one App whose frames run its logic and drawing; the commands
// it runs are recorded.
struct AppFrames : ::testing::Test {
    gui::testing::Harness h;
    App app;
    std::vector<std::string> commands;

    AppFrames() { record_commands(app, commands); }
    void frame(double dt = 1.0 / 60.0) {
        h.frame(
            [&](Context& ctx) {
                app.app_logic(ctx);
                app.app_ui(ctx);
            },
            dt);
    }
};

// An App whose file dialogs the test answers, with the headless toolkit as its context
// (documents open through the open worker as in a frame) and a fresh folder named after
// the running test.
class DialogAppTest : public ::testing::Test {
protected:
    std::shared_ptr<gui::testing::FakeDialogBackend> backend = std::make_shared<gui::testing::FakeDialogBackend>();
    gui::testing::Harness h;
    App app;
    std::filesystem::path dir;

    void SetUp() override {
        app.file_dialogs = pickers::FileDialogs{backend};
        app.context = &h.ui();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::path(::testing::TempDir()) /
              ("zt_" + std::string(test->test_suite_name()) + "_" + std::string(test->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
        return dir / name;
    }
    static std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

}  // namespace zantorel::gui::app::testing
