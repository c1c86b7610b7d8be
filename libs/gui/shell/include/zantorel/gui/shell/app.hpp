// The application object: the one object through which the shell drives the
// interface. The shell owns the window and the event loop; every frame it calls
// `raw_input_hook`, `app_logic` and `app_ui` in that order, and from time to time
// `app_save`. The App owns all interface state while the window exists.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/gui/dock/commands.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/gui/pickers/picker.hpp"
#include "zantorel/gui/shell/options_state.hpp"

namespace zantorel::gui::shell {

class Storage;

// Batches of document paths handed over by later launches, taken once per frame.
using LaunchPoll = std::function<std::vector<std::vector<std::string>>()>;
// The system's animation setting: true when its animation effects are off, none when
// it can't tell.
using AnimationQuery = std::function<std::optional<bool>()>;

// One file whose form data is merged: its name and its whole content.
struct DataFile {
    std::string name;
    base::SharedBytes bytes;
};
// The engine's merge of form data files into CSV text, or its error text.
using FormDataMerger = std::function<std::expected<std::string, std::string>(const std::vector<DataFile>&)>;

// The sending end of the control channel that the per-frame logic serves.
class ControlSender {
public:
    virtual ~ControlSender() = default;
};

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The hooks the shell calls, in the order of the App's table.
    void app_logic(Context& ctx);
    void app_ui(Context& ctx);
    void app_save(Storage& storage);
    void on_exit() {}
    static constexpr std::chrono::seconds auto_save_interval{30};
    static constexpr Color32 clear_colour{8, 8, 8, 180};  // premultiplied
    static constexpr bool persist_toolkit_memory = true;
    void raw_input_hook(Context& ctx, std::vector<Event>& events);

    // The stored settings text of the key "zantorel" (or "dorvelline") as read at
    // start. Until the settings record exists, only its "docking" member is read (the
    // workspace, taken when it is valid) and written back by `app_save`; the rest is kept.
    void apply_settings_text(std::string text);
    const std::optional<std::string>& settings_text() const { return settings_text_; }

    // Opens a document from a path. Opening documents is not available yet: the
    // request is logged and kept.
    void open_path(const std::string& path);
    const std::vector<std::string>& requested_paths() const { return requested_paths_; }

    // File dialogs, one at a time, each on a "file-picker" thread. Refused while
    // another is open or its answer has not been taken; true when its thread started.
    // With a `document`, the answer is applied only while that document is the active
    // one and unchanged.
    bool show_file_dialog(pickers::DialogRequest request, std::optional<engine::DocId> document,
                          pickers::PickHandler on_picked);
    // The frame's step that takes the finished dialogs and runs their handlers.
    void take_picker_results();
    // Asks for documents to open; each chosen file is opened, in the dialog's order.
    void show_open_dialog();
    // "form.merge_data": the data files to merge, then where to save the spreadsheet.
    void pick_data_files_to_merge();
    void merge_data_files(std::vector<DataFile> files);

    // The document of the active tab, if any (no document tabs exist yet).
    std::optional<engine::DocId> active_document() const;
    // The engine's revision of a document; none when it is not open.
    std::optional<std::uint64_t> document_revision(engine::DocId id) const;

    // The toast notice at the bottom of the window.
    void show_toast(std::string text);
    const std::optional<std::string>& toast() const { return toast_; }

    // The control channel's seam: the sender that the control server puts requests
    // through. The control channel is not available yet.
    std::expected<std::shared_ptr<ControlSender>, std::string> control_inbox(Context& ctx);

    // Installed at start.
    pickers::FileDialogs file_dialogs;  // the backend chosen at start
    // The engine's merge of form data files; the engine has none yet, and while this is
    // empty the merge answers "Merging form data files is not available yet."
    FormDataMerger merge_form_data_files;
    LaunchPoll instance_messages;
    AnimationQuery animation_query;
    std::optional<bool> system_animations_off;  // the last answer that was not none

    // The workspace dock with the settings and interface state that follow it.
    DockState dock;
    // Settings values and interface state that start options change.
    OptionState options;
    // The one door to documents.
    engine::Engine engine;
    pickers::PickerResults picker_results;

    // Stores the theme and shows it when the toolkit context exists.
    void set_theme(ThemePreference preference);
    // Shows a page of the tools catalogue in the Tools panel.
    void open_tool_page(std::string page);
    // The workspace dock, drawn by the central area outside Read mode.
    void show_workspace_dock(Context& ctx);

    // Window and appearance state.
    Context* context = nullptr;
    bool fonts_installed = false;
    bool ready_to_draw = false;
    std::uint64_t frames = 0;

private:
    void take_launched_documents();
    void draw_central_area(Context& ctx);
    void read_stored_workspace(const std::string& text);
    void handle_close_request(Context& ctx);

    std::optional<std::string> settings_text_;
    std::vector<std::string> requested_paths_;
    std::optional<std::string> toast_;
    double toast_age_ = 0;
};

}  // namespace zantorel::gui::shell
