// The interface side of the channel against a small test host: one panel with buttons,
// a text field, a drag area and a square of a known colour, driven through calls as the
// transport hands them over.
#include <gtest/gtest.h>

#include <set>

#include <png.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "zantorel/base/base64.hpp"
#include "described.hpp"
#include "app_fixture.hpp"
#include "engine_fixture.hpp"
#include "zantorel/engine/command_catalog.hpp"
#include "zantorel/gui/app/control/control_methods.hpp"
#include "zantorel/gui/app/hosts/page_view_host.hpp"
#include "zantorel/gui/control/screenshots.hpp"
#include "zantorel/gui/input/access.hpp"
#include "zantorel/gui/input/queries.hpp"
#include "zantorel/gui/testing/harness.hpp"

namespace zantorel::gui::app {

using namespace control;
namespace {

using namespace std::chrono_literals;

struct Panel {
    int saves = 0;
    int oks = 0;
    int copies = 0, cuts = 0;
    char text[64] = "";
    Vec2 dragged{0, 0};
    WidgetId save = 0, print = 0, field = 0, ok_first = 0;

    void button(Context& ctx, const char* label, const char* id, bool enabled, int* count, WidgetId* out) {
        if (!enabled) ImGui::BeginDisabled();
        if (ImGui::Button(id) && count) ++*count;
        if (!enabled) ImGui::EndDisabled();
        const WidgetId item = ImGui::GetItemID();
        if (out && !*out) *out = item;
        describe_widget(ctx, item, [&] { return described(WidgetRole::Button, enabled, label); });
    }

    void draw(Context& ctx) {
        copies += has_copy_event(ctx.input()) ? 1 : 0;
        cuts += has_cut_event(ctx.input()) ? 1 : 0;
        ImGui::SetNextWindowPos(ImVec2(20, 20));
        ImGui::SetNextWindowSize(ImVec2(400, 400));
        ImGui::Begin("host");
        button(ctx, "Save", "Save", true, &saves, &save);
        button(ctx, "Print", "Print", false, nullptr, &print);
        button(ctx, "OK", "OK##1", true, &oks, &ok_first);
        button(ctx, "OK", "OK##2", true, &oks, nullptr);
        field = name_field(ctx, text, sizeof text);
        ImGui::SetCursorScreenPos(ImVec2(100, 250));
        ImGui::InvisibleButton("area", ImVec2(200, 100));
        if (ImGui::IsItemActive() && ImGui::IsMouseDragging(ImGuiMouseButton_Left, 0.0f)) {
            const ImVec2 d = ImGui::GetMouseDragDelta(ImGuiMouseButton_Left, 0.0f);
            dragged = {d.x, d.y};
        }
        ImGui::End();
    }
};

struct Host {
    gui::testing::Harness h;
    app::App app;
    Panel panel;
    std::shared_ptr<ControlPluginState> plugin = std::make_shared<ControlPluginState>();
    std::unique_ptr<ControlState> control;  // made with the sender below
    RequestSender sender;

    Host() : sender(make()) {
        h.ui().add_plugin(std::make_shared<ControlPlugin>(plugin));
        set_access_output(h.ui(), true);
        frames(2);
    }
    RequestSender make() {
        auto [s, r] = request_channel();
        control = std::make_unique<ControlState>(std::move(r), plugin);
        return std::move(s);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            h.frame([&](Context& ctx) {
                control->serve(app, ctx);
                panel.draw(ctx);
            });
    }
    ReplyReceiver call(std::string method, Json params = nullptr) {
        return submit_control_call(h.repainter(), sender, std::move(method), std::move(params));
    }
    // Runs frames until the call is answered (at most 30).
    ControlOutcome answer(ReplyReceiver& reply) {
        for (int i = 0; i < 30; ++i) {
            frames(1);
            if (reply.ready()) {
                if (auto outcome = reply.wait_for(0ms)) return *outcome;
                break;
            }
        }
        ADD_FAILURE() << "no answer";
        return ControlOutcome::message("no answer");
    }
    Json result(std::string method, Json params = nullptr) {
        auto reply = call(std::move(method), std::move(params));
        ControlOutcome o = answer(reply);
        EXPECT_TRUE(o.is_result()) << (o.is_result() ? "" : std::get<std::string>(o.value));
        return o.is_result() ? std::get<Json>(o.value) : Json();
    }
    std::string refusal(std::string method, Json params = nullptr) {
        auto reply = call(std::move(method), std::move(params));
        ControlOutcome o = answer(reply);
        EXPECT_FALSE(o.is_result()) << std::get<Json>(o.value);
        return o.is_result() ? "" : std::get<std::string>(o.value);
    }
};

TEST(ControlExecutor, ABurstIsDrainedInOneFrameAndUnknownMethodsAreNamed) {
    Host host;
    auto a = host.call("ui.state");
    auto b = host.call("ui.inspect");
    auto c = host.call("ui.state ");
    host.frames(1);
    for (ReplyReceiver* r : {&a, &b, &c}) EXPECT_TRUE(r->wait_for(0ms)) << "answered in the same frame";
    EXPECT_EQ(host.refusal("auth"),
              "unknown method \"auth\" (ui.state, ui.inspect, ui.click, ui.focus, ui.resize, ui.quit, ui.move, "
              "ui.drag, ui.type, ui.key, ui.command, ui.commands, ui.set, ui.open, ui.screenshot)");
    EXPECT_EQ(host.refusal("ui.quit", Json{{"force", true}}), "ui.quit: unknown parameter \"force\"");
    EXPECT_EQ(host.refusal("ui.open", Json{{"path", 1}}), "ui.open: missing string parameter path");
    EXPECT_EQ(host.refusal("ui.set", Json{{"key", "theme"}}), "ui.set: missing parameter value");
    EXPECT_EQ(host.refusal("ui.resize", Json{{"width", 319.9}, {"height", 400}}),
              "ui.resize: width must be between 320 and 8192 logical points");
    EXPECT_EQ(host.refusal("ui.screenshot", Json{{"region", {10, 10, 5, 20}}}),
              "region must be [x0, y0, x1, y1] in points");
}

TEST(ControlExecutor, QuitAsksFirstWhenATabHasUnsavedChanges) {
    Host host;
    EXPECT_EQ(host.result("ui.quit"), (Json{{"needs_confirmation", false}, {"quitting", true}}));
    const auto closes = [&] {
        const auto sent = host.h.ui().take_window_commands();
        return std::ranges::count_if(sent, [](const WindowCommand& c) { return c.kind == WindowCommandKind::Close; });
    };
    EXPECT_EQ(closes(), 1);

    for (const char* name : {"one.pdf", "two.pdf"}) testing::add_tab(host.app, name);
    ASSERT_TRUE(host.app.engine.apply_edit(host.app.tabs[1].doc_id, engine::edits::SetDocumentInfo{"Title", "Changed"}));
    EXPECT_EQ(host.result("ui.quit"), (Json{{"needs_confirmation", true}, {"quitting", false}}));
    EXPECT_EQ(host.app.awaiting_save_prompt, app::PendingAction::Quit);
    EXPECT_EQ(closes(), 0) << "the window stays while the prompt asks";
}

// A quit over the channel ends as every quit does: an update asked for is installed
// first, on a thread of its own, and an installer's refusal keeps the window to say why.
TEST(ControlExecutor, QuitEndsWithTheUpdateAskedFor) {
    Host host;
    host.app.context = &host.h.ui();
    std::vector<std::string> installed;
    host.app.update_install = [&](const std::string& path) {
        installed.push_back(path);
        return std::optional<std::string>("Update checksum does not match");
    };
    host.app.update.install = updates::InstallReady{{"/apps/.ostrel-update-0123456789abcdef0123456789abcdef"}};
    host.app.update.install_on_quit = true;
    const auto closes = [&] {
        const auto sent = host.h.ui().take_window_commands();
        return std::ranges::count_if(sent, [](const WindowCommand& c) { return c.kind == WindowCommandKind::Close; });
    };
    EXPECT_EQ(host.result("ui.quit"), (Json{{"needs_confirmation", false}, {"quitting", true}}));
    for (int i = 0; i < 500 && std::holds_alternative<updates::Installing>(host.app.update.install); ++i) {
        std::this_thread::sleep_for(10ms);
        updates::take_update_results(host.app.update, "1.0.0");
    }
    EXPECT_EQ(closes(), 0) << "the window stays to say why";
    EXPECT_EQ(installed.size(), 1u);
    EXPECT_TRUE(host.app.update.dialog_open);
    EXPECT_EQ(std::get<updates::InstallFailed>(host.app.update.install).message, "Update checksum does not match");
    EXPECT_FALSE(host.app.quit_confirmed);

    EXPECT_EQ(host.result("ui.quit"), (Json{{"needs_confirmation", false}, {"quitting", true}}));
    EXPECT_EQ(closes(), 1) << "the request was used up";
    EXPECT_TRUE(host.app.quit_confirmed);
}

// The Combine view shows while its tab is open and chosen and no document tab is.
TEST(ControlExecutor, TheStateSaysWhenTheCombineViewShows) {
    Host host;
    const auto showing = [&] { return host.result("ui.state")["combine"]["showing"]; };
    EXPECT_EQ(showing(), false);
    host.app.run_command("page.combine");
    ASSERT_TRUE(host.app.combine.open && host.app.combine.active);
    EXPECT_EQ(showing(), true);
    host.app.combine.active = false;
    EXPECT_EQ(showing(), false) << "the Home view in front";
    host.app.combine.active = true;
    testing::add_tab(host.app, "one.pdf");
    EXPECT_EQ(showing(), false) << "a document tab in front";
}

TEST(ControlExecutor, CatalogueCommandsAreListedAndRunWhenEnabled) {
    Host host;
    std::vector<std::string> ran;
    app::testing::record_commands(host.app, ran);
    const Json list = host.result("ui.commands").at("commands");
    ASSERT_EQ(list.size(), engine::commands().size() + 1);
    const auto entry = [&](std::string_view id) {
        return *std::ranges::find_if(list, [&](const Json& e) { return e.at("id") == id; });
    };
    EXPECT_EQ(entry("file.save"), (Json{{"enabled", false}, {"id", "file.save"}, {"label", "Save"}, {"menu", "File"},
                                        {"shortcut", "Ctrl+S"}}));
    EXPECT_EQ(entry("view.palette").at("enabled"), true);
    EXPECT_EQ(list.back().at("id"), "ui.dock");

    EXPECT_EQ(host.refusal("ui.command", Json{{"id", "file.save"}}), "file.save is disabled right now");
    EXPECT_EQ(host.refusal("ui.command", Json{{"id", "no.such"}}), "unknown command \"no.such\" (see ui.commands)");
    EXPECT_TRUE(ran.empty()) << "refused commands never run";
    EXPECT_EQ(host.result("ui.command", Json{{"id", "view.palette"}}), (Json{{"ran", "view.palette"}}));
    EXPECT_EQ(ran, std::vector<std::string>{"view.palette"});
}

TEST(ControlExecutor, TheStateHasEveryMemberInByteOrder) {
    Host host;
    const Json state = host.result("ui.state");
    std::vector<std::string> keys;
    for (const auto& [k, v] : state.items()) keys.push_back(k);
    std::vector<std::string> expected{"active", "close_prompt", "combine", "default_mode", "dialog", "docking",
                                      "documents", "home", "language", "language_drawn", "left_panel", "mode",
                                      "notice", "palette_open", "password_prompt", "pending_opens", "progress",
                                      "quick_tool", "right_panel", "theme", "theme_preference", "tools_side",
                                      "window"};
#ifdef ZT_TEST_HOOKS
    // The text-fit probe's member.
    expected.insert(expected.begin() + 7, "glyphs_missing");
    EXPECT_EQ(state["glyphs_missing"], Json::array());
#endif
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(state["window"], (Json{{"height", 920.0}, {"pixels_per_point", 1.0}, {"width", 1440.0}}));
    EXPECT_EQ(state["documents"], Json::array());
    EXPECT_EQ(state["dialog"], nullptr);
    EXPECT_EQ(state["quick_tool"], "select");
    EXPECT_EQ(compact_text(state["combine"]),
              R"({"expanded":[],"files":[],"preview":null,"selected":[],"showing":false,"thumbnails":[],"view":"grid","zoom":1.0})");

    EXPECT_EQ(host.result("ui.set", Json{{"key", "theme"}, {"value", "dark"}}), (Json{{"set", "theme"}, {"value", "dark"}}));
    EXPECT_EQ(host.result("ui.state")["theme_preference"], "Dark");
    EXPECT_FALSE(host.refusal("ui.set", Json{{"key", "theme"}, {"value", 3}}).empty());
}

// Tabs are reported by position, also past a tab whose document the engine no longer
// holds; opens waiting for their answer are reported in the order they were queued.
TEST(ControlExecutor, TheStateListsTheOpenDocumentsAndTheOpensWaiting) {
    Host host;
    engine::Engine& engine = host.app.engine;
    const auto made = engine.open(engine::OpenRequest::memory("Untitled.pdf", engine::testing::simple_pdf()));
    const auto gone = engine.open(engine::OpenRequest::memory("gone.pdf", engine::testing::simple_pdf()));
    const auto file = engine.open(
        engine::OpenRequest::file_bytes("report.pdf", "/docs/report.pdf", engine::testing::simple_pdf()));
    ASSERT_TRUE(made && gone && file);
    for (engine::DocId id : {*made, *gone, *file}) host.app.tabs.emplace_back(id, std::span<const canvas::PageGeometry>{},
                                                                            canvas::ViewOptions{});
    engine.close_document(*gone);
    host.app.active_tab = 2;
    for (auto [name, path, token] : {std::tuple<std::string, std::optional<std::string>, std::uint64_t>{"b.pdf", "/in/b.pdf", 4},
                                     {"pasted.pdf", std::nullopt, 9}})
        host.app.pending_opens.push_back(
            app::PendingOpen{name, app::OpenSource{path, {}}, std::nullopt, std::nullopt, token, {}});

    const Json state = host.result("ui.state");
    const std::uint64_t pages = engine.document(*file)->summary().page_count();
    EXPECT_EQ(state["documents"],
              (Json{{{"active", false}, {"dirty", true}, {"doc", made->value}, {"name", "Untitled.pdf"},
                     {"pages", pages}, {"path", nullptr}, {"tab", 0}},
                    {{"active", true}, {"dirty", false}, {"doc", file->value}, {"name", "report.pdf"},
                     {"pages", pages}, {"path", "/docs/report.pdf"}, {"tab", 2}}}));
    // What the state leaves out of a tab has a method of its own.
    host.app.tabs[2].field_selection.primary = canvas::FieldKey{"b", 1};
    host.app.tabs[2].field_selection.others = {{"a", 0}};
    EXPECT_EQ(host.result("ui.tabs"),
              (Json{{{"doc", made->value}, {"image_bytes", 0}, {"redaction", nullptr},
                     {"selected_fields", Json::array()}, {"tab", 0}},
                    {{"doc", file->value}, {"image_bytes", 0}, {"redaction", nullptr},
                     {"selected_fields", Json::parse(R"([["b", 1], ["a", 0]])")}, {"tab", 2}}}));
    EXPECT_EQ(state["pending_opens"], (Json{{{"name", "b.pdf"}, {"path", "/in/b.pdf"}, {"token", 4}},
                                            {{"name", "pasted.pdf"}, {"path", nullptr}, {"token", 9}}}));
    EXPECT_EQ(state["home"], false);
    EXPECT_GT(pages, 0u);
}

// "ui.open" goes the way of File > Open: at once before the first frame (a tab, or the
// password prompt of an encrypted file), through the open worker afterwards (accepted,
// the state shows the request until it is a tab); a failure answers with its notice.
TEST(ControlExecutor, OpenReportsATabAPromptAWaitingRequestOrTheFailure) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("zt-control-open-" + std::to_string(::getpid()));
    fs::create_directories(root);
    const std::string plain = (root / "plain.pdf").string(), locked = (root / "locked.pdf").string();
    const base::SharedBytes bytes = testing::one_page_pdf();
    std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                 static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(std::system(("qpdf --encrypt user owner 256 -- '" + plain + "' '" + locked + "'").c_str()), 0)
        << "qpdf encrypts the locked copy (scripts/install-deps installs it)";

    app::App app;
    // The answer as its value, or as the message in a string.
    const auto answer = [&](const std::string& path) {
        ControlOutcome o = control_open(app, path);
        return o.is_result() ? std::get<Json>(o.value) : Json(std::get<std::string>(o.value));
    };
    EXPECT_EQ(answer(plain), (Json{{"opened", plain}, {"password_prompt", false}}));
    EXPECT_EQ(app.tabs.size(), 1u);
    const std::string missing = (root / "missing.pdf").string();
    EXPECT_TRUE(answer(missing).get<std::string>().starts_with("Couldn't read missing.pdf: ")) << answer(missing);
    app.toast.reset();
    app.open_file_override = [](App&, const std::string&) {};
    EXPECT_EQ(answer(missing), "couldn't open " + missing) << "no notice: the plain message";
    app.open_file_override = nullptr;
    EXPECT_EQ(answer(locked), (Json{{"opened", locked}, {"password_prompt", true}}));
    EXPECT_EQ(report_app_state(app)["password_prompt"], true);
    submit_password(app, std::nullopt);
    EXPECT_EQ(report_app_state(app)["password_prompt"], false);

    // After the first frame the worker reads the file.
    gui::testing::Harness h;
    start_page_view(app, 4096);
    h.frame([&](Context& ctx) { app.app_logic(ctx); });
    EXPECT_EQ(answer(plain), (Json{{"accepted", plain}, {"pending", true}}));
    EXPECT_EQ(report_app_state(app)["pending_opens"].size(), 1u);
    for (int i = 0; i < 3000 && !app.pending_opens.empty(); ++i) {
        h.frame([&](Context& ctx) { app.app_logic(ctx); });
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(app.tabs.size(), 2u);
    fs::remove_all(root);
}

// The prompts and the export's progress as the state reports them.
TEST(ControlExecutor, TheStateReportsTheClosePromptAndTheExportsProgress) {
    app::App app;
    EXPECT_EQ(report_app_state(app)["close_prompt"], false);
    app.awaiting_save_prompt = app::PendingAction::CloseTab;
    EXPECT_EQ(report_app_state(app)["close_prompt"], true);

    EXPECT_EQ(report_app_state(app)["progress"], nullptr);
    app.export_progress = std::make_shared<app::ExportProgress>();
    app.export_progress->total = 1;
    EXPECT_EQ(report_app_state(app)["progress"], nullptr) << "one file shows no count";
    app.export_progress->total = 8;
    app.export_progress->done = 3;
    EXPECT_EQ(report_app_state(app)["progress"], (Json{{"fraction", 0.375}, {"label", "Exporting\u2026 3 of 8"}}));
    app.export_progress->final_message = "Exported 8 files";
    EXPECT_EQ(report_app_state(app)["progress"], nullptr);
}

TEST(ControlExecutor, ClickByLabelIdOrPointAndTheRefusals) {
    Host host;
    EXPECT_EQ(host.result("ui.click", Json{{"label", "save"}}),
              (Json{{"clicked", std::to_string(host.panel.save)}, {"label", "Save"}}));
    EXPECT_EQ(host.panel.saves, 1) << "answered after the click happened";
    host.result("ui.click", Json{{"id", std::to_string(host.panel.save)}});
    EXPECT_EQ(host.panel.saves, 2);

    EXPECT_EQ(host.refusal("ui.click", Json{{"label", "Print"}}),
              "ui.click: no enabled clickable widget labelled \"Print\" (try ui.inspect with query)");
    EXPECT_EQ(host.refusal("ui.click", Json{{"id", host.panel.print}}),
              "ui.click: widget " + std::to_string(host.panel.print) + " (Print) is disabled");
    EXPECT_EQ(host.refusal("ui.click", Json{{"label", "ok"}}), "ui.click: 2 widgets are labelled \"ok\"; click one by id");
    EXPECT_EQ(host.refusal("ui.click", Json{{"id", "-1"}}), "ui.click: id must be a widget id from ui.inspect");
    EXPECT_EQ(host.refusal("ui.click"), "ui.click: pass id, label, or x and y");
    EXPECT_EQ(host.panel.oks, 0);

    const Json inspect = host.result("ui.inspect", Json{{"query", "save"}});
    ASSERT_EQ(inspect["count"], 1);
    const Json rect = inspect["widgets"][0]["rect"];
    const double x = (rect[0].get<double>() + rect[2].get<double>()) / 2, y = (rect[1].get<double>() + rect[3].get<double>()) / 2;
    EXPECT_EQ(host.result("ui.click", Json{{"x", x}, {"y", y}})["clicked"], (Json{x, y}));
    EXPECT_EQ(host.panel.saves, 3);
}

TEST(ControlExecutor, FocusTypeAndUndo) {
    Host host;
    EXPECT_EQ(host.result("ui.focus", Json{{"label", "NAME"}}), (Json{{"focus_requested", std::to_string(host.panel.field)}}));
    host.frames(2);
    EXPECT_EQ(host.result("ui.type", Json{{"text", "Ada"}}), (Json{{"typed", true}}));
    EXPECT_STREQ(host.panel.text, "Ada");
    EXPECT_EQ(host.result("ui.key", Json{{"key", "z"}, {"modifiers", {"ctrl"}}}), (Json{{"key", "z"}}));
    EXPECT_STREQ(host.panel.text, "Ad") << "Ctrl+Z undid the last typed character";
    host.result("ui.type", Json{{"text", "a"}});
    EXPECT_STREQ(host.panel.text, "Ada") << "Ctrl was let go after the shortcut: the text is typing";
    EXPECT_EQ(host.refusal("ui.focus", Json{{"label", "Name"}, {"id", 1}}), "ui.focus: pass exactly one widget id or label");
    EXPECT_EQ(host.refusal("ui.key", Json{{"key", "Hyper"}}),
              "ui.key: unknown key \"Hyper\" (for example A, Enter, Escape, ArrowDown, F5, ...)");
}

TEST(ControlExecutor, ClipboardKeysBringTheirCopyAndCutAsTheWindowSystemsKeysDo) {
    struct Case {
        const char* key;
        Json modifiers;
        int copies, cuts;
    };
    for (const Case& c : {Case{"C", {"ctrl"}, 1, 0}, Case{"Insert", {"ctrl"}, 1, 0}, Case{"X", {"ctrl"}, 0, 1},
                          Case{"Delete", {"shift"}, 0, 1}, Case{"C", Json::array(), 0, 0},
                          Case{"C", {"ctrl", "shift"}, 0, 0}, Case{"V", {"ctrl"}, 0, 0}}) {
        Host host;
        host.result("ui.key", Json{{"key", c.key}, {"modifiers", c.modifiers}});
        host.frames(2);
        EXPECT_EQ(host.panel.copies, c.copies) << c.key << " " << c.modifiers;
        EXPECT_EQ(host.panel.cuts, c.cuts) << c.key << " " << c.modifiers;
    }
}

TEST(ControlExecutor, ADragArrivesAndAClickBehindItWaitsForIt) {
    Host host;
    auto drag = host.call("ui.drag", Json{{"from", {120, 260}}, {"to", {180, 300}}, {"steps", 4}});
    auto click = host.call("ui.click", Json{{"label", "Save"}});
    ControlOutcome dragged = host.answer(drag);
    ASSERT_TRUE(dragged.is_result());
    EXPECT_EQ(std::get<Json>(dragged.value), (Json{{"dragged", {{120.0, 260.0}, {180.0, 300.0}}}}));
    EXPECT_EQ(host.panel.dragged, (Vec2{60, 40}));
    EXPECT_FALSE(click.ready()) << "the click's batch is behind the drag's";
    ASSERT_TRUE(host.answer(click).is_result());
    EXPECT_EQ(host.panel.saves, 1);
}

TEST(ControlExecutor, ATimeOutDropsTheQueuedInputAndAnswersEveryCallThatWaitedForIt) {
    Host host;
    auto first = host.call("ui.key", Json{{"key", "A"}});
    auto second = host.call("ui.type", Json{{"text", "x"}});
    // Served with no frame finished after it, as when the window is hidden.
    host.control->serve(host.app, host.h.ui());
    host.control->pending_limit = 0ms;
    std::this_thread::sleep_for(5ms);
    host.control->service_pending(host.h.ui());
    for (ReplyReceiver* r : {&first, &second}) {
        auto o = r->wait_for(0ms);
        ASSERT_TRUE(o);
        EXPECT_EQ(std::get<std::string>(o->value), kInputTimeout);
    }
    EXPECT_TRUE(host.plugin->lock()->input_queue.empty());
}

// On a loaded machine the frames that carry a call's input may together take longer than the
// limit: while frames are finished the input goes on being delivered and the call is answered
// with its result, not the time-out.
TEST(ControlExecutor, SlowFramesDeliverTheInputPastTheLimit) {
    Host host;
    host.control->pending_limit = 20ms;
    auto focus = host.call("ui.focus", Json{{"label", "NAME"}});
    ControlOutcome focused = host.answer(focus);
    ASSERT_TRUE(focused.is_result()) << std::get<std::string>(focused.value);
    host.frames(2);
    auto typed = host.call("ui.type", Json{{"text", "Ada"}});
    auto key = host.call("ui.key", Json{{"key", "A"}, {"modifiers", {"ctrl"}}});
    for (int i = 0; i < 30 && !(typed.ready() && key.ready()); ++i) {
        std::this_thread::sleep_for(30ms);
        host.frames(1);
    }
    for (ReplyReceiver* r : {&typed, &key}) {
        auto o = r->wait_for(0ms);
        ASSERT_TRUE(o) << "no answer";
        EXPECT_TRUE(o->is_result()) << std::get<std::string>(o->value);
    }
    EXPECT_STREQ(host.panel.text, "Ada");
    // With no frame finished the limit still holds: the input is dropped and the call told so.
    auto late = host.call("ui.type", Json{{"text", "x"}});
    host.control->serve(host.app, host.h.ui());
    std::this_thread::sleep_for(30ms);
    host.control->service_pending(host.h.ui());
    auto o = late.wait_for(0ms);
    ASSERT_TRUE(o);
    EXPECT_EQ(std::get<std::string>(o->value), kInputTimeout);
    EXPECT_STREQ(host.panel.text, "Ada");
}

std::vector<std::uint8_t> decode_png(const std::string& base64, int& width, int& height) {
    auto bytes = base::decode_base64(base64);
    EXPECT_TRUE(bytes);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!bytes || !png_image_begin_read_from_memory(&image, bytes->data(), bytes->size())) return {};
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    EXPECT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

TEST(ControlScreenshot, RegionsScaleRoundAndClip) {
    CapturedImage image{40, 30, std::vector<std::uint8_t>(40 * 30 * 4, 0)};
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) image.rgba[i + 3] = 255;
    struct Case {
        Region region;
        float ppp;
        int width, height;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, 1.5f, 15, 15},
        {{0, 0, 10, 10}, 1.25f, 13, 13},
        {{-5, -5, 1, 1}, 1.0f, 1, 1},
        {{30, 20, 100, 100}, 1.0f, 10, 10},
    };
    for (const Case& c : cases) {
        auto reply = screenshot_reply(image, c.region, c.ppp);
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["width"], c.width);
        EXPECT_EQ((*reply)["height"], c.height);
        int w = 0, h = 0;
        decode_png((*reply)["png_base64"], w, h);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    EXPECT_EQ(screenshot_reply(image, Region{50, 0, 60, 10}, 1.0f).error(), "the region is outside the window");
}

TEST(ControlScreenshot, PremultipliedColourBecomesStraight) {
    CapturedImage image{4, 1, {128, 0, 0, 128, 10, 20, 30, 255, 7, 7, 7, 0, 64, 32, 16, 64}};
    auto reply = screenshot_reply(image, std::nullopt, 1.0f);
    ASSERT_TRUE(reply);
    const std::string text = (*reply)["png_base64"];
    EXPECT_EQ(text.find('\n'), std::string::npos);
    int w = 0, h = 0;
    EXPECT_EQ(decode_png(text, w, h),
              (std::vector<std::uint8_t>{255, 0, 0, 128, 10, 20, 30, 255, 7, 7, 7, 0, 255, 128, 64, 64}));
}

TEST(ControlScreenshot, TheCaptureOfALaterFrameAnswersItsOwnRequest) {
    Host host;
    auto first = host.call("ui.screenshot");
    auto second = host.call("ui.screenshot", Json{{"region", {0, 0, 1, 1}}});
    host.frames(1);
    const auto commands = host.h.ui().take_window_commands();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].kind, WindowCommandKind::Screenshot);
    auto small = std::make_shared<CapturedImage>(CapturedImage{2, 2, std::vector<std::uint8_t>(16, 255)});
    auto large = std::make_shared<CapturedImage>(CapturedImage{3, 3, std::vector<std::uint8_t>(36, 255)});
    host.h.queue(ScreenshotEvent{commands[1].user_data, small});
    host.h.queue(ScreenshotEvent{commands[0].user_data, large});
    host.frames(1);
    // The captures are encoded beside the frame, so their replies come a little later.
    auto a = first.wait_for(10s), b = second.wait_for(10s);
    ASSERT_TRUE(a && a->is_result());
    ASSERT_TRUE(b && b->is_result());
    EXPECT_EQ(std::get<Json>(a->value)["width"], 3);
    EXPECT_EQ(std::get<Json>(b->value)["width"], 1);
}

// A series is the pictures of that many frames in a row, the first of the frame that
// carried out its "run" call: one capture is asked for in each frame, each answered by
// its own picture, and the reply lists them in order.
TEST(ControlScreenshot, ASeriesPicturesEachFrameFromTheOneItsCallRanIn) {
    Host host;
    auto series = host.call("ui.screenshot", Json{{"frames", 3}, {"run", {{"method", "ui.set"},
                                                                          {"params", {{"key", "theme"}, {"value", "dark"}}}}}});
    std::vector<std::uint64_t> asked;
    for (int frame = 0; frame < 3; ++frame) {
        host.frames(1);
        if (frame == 0) {
            EXPECT_EQ(settings::word(host.app.theme), "Dark") << "the call ran in the first frame";
        }
        const auto commands = host.h.ui().take_window_commands();
        ASSERT_EQ(commands.size(), 1u) << "one capture in frame " << frame;
        asked.push_back(commands[0].user_data);
        const int side = frame + 1;
        host.h.queue(ScreenshotEvent{commands[0].user_data,
                                     std::make_shared<CapturedImage>(CapturedImage{side, side, std::vector<std::uint8_t>(
                                                                                                   4 * side * side, 255)})});
    }
    host.frames(1);
    EXPECT_TRUE(host.h.ui().take_window_commands().empty()) << "no capture after the series";
    auto reply = series.wait_for(10s);
    ASSERT_TRUE(reply && reply->is_result());
    const Json& frames = std::get<Json>(reply->value)["frames"];
    ASSERT_EQ(frames.size(), 3u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(frames[k]["width"], k + 1);
    EXPECT_EQ(std::set<std::uint64_t>(asked.begin(), asked.end()).size(), 3u);

    for (const Json& wrong : {Json{{"frames", 0}}, Json{{"frames", 61}}, Json{{"run", {{"method", "ui.screenshot"}}}},
                              Json{{"run", {{"method", "ui.nothing"}}}}}) {
        auto refused = host.call("ui.screenshot", wrong);
        const ControlOutcome outcome = host.answer(refused);
        EXPECT_FALSE(outcome.is_result()) << wrong.dump();
    }
}

}  // namespace
}  // namespace zantorel::gui::app
