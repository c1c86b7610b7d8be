#include "zantorel/gui/app/documents/opening.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

#include "zantorel/base/kept_threads.hpp"
#include "zantorel/base/log.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/links.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/open/file_names.hpp"
#include "zantorel/gui/open/worker.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/organize/view.hpp"
#include "zantorel/render/pool.hpp"
#include "zantorel/gui/app/edits/edit_runner.hpp"
#include "zantorel/gui/app/documents/new_documents.hpp"
#include "zantorel/gui/app/documents/recovering.hpp"
#include "zantorel/gui/canvas/page_rasters.hpp"
#include "zantorel/gui/chrome/views.hpp"
#include "zantorel/gui/dock/workspace.hpp"

namespace zantorel::gui::app {

using namespace open;

namespace {

using app::OpenSource;
using app::PasswordPrompt;
using organize::PageLayout;
using organize::PageMode;
using organize::OpenZoom;
using settings::Mode;

std::shared_ptr<OpenWorker> worker_of(App& app) {
    return std::dynamic_pointer_cast<OpenWorker>(app.open_worker);
}

void toast_couldnt_open(App& app, const std::string& name, const std::string& e) {
    app.show_toast_fmt("Couldn't open {name}: {e}", {{"name", name}, {"e", e}});
}

// The side panel a new active tab shows when none is chosen.
void choose_side_panel(DockSettings& s, Mode mode, const engine::PageLayout& summary) {
    if (mode == Mode::Read || s.docking_right || s.right_panel_closed) return;
    if (!summary.comments.empty())
        s.docking_right = settings::RightPanel::Comments;
    else if (!summary.outline.empty())
        s.docking_right = settings::RightPanel::Bookmarks;
}

void choose_side_panel(App& app, const engine::OpenDocument& doc) {
    choose_side_panel(app.dock.settings, app.options.forced_mode.value_or(app.default_mode), doc.summary());
}

void apply_page_mode(DockSettings& settings, PageMode mode) {
    auto& right = settings.docking_right;
    switch (mode) {
        case PageMode::UseOutlines: right = settings::RightPanel::Bookmarks; break;
        case PageMode::UseThumbs: right = settings::RightPanel::Pages; break;
        case PageMode::UseAttachments: right = settings::RightPanel::Attachments; break;
        case PageMode::UseOC: right = settings::RightPanel::Layers; break;
        case PageMode::UseNone: break;
    }
}

void apply_page_mode(App& app, PageMode mode) { apply_page_mode(app.dock.settings, mode); }

void apply_page_layout(canvas::DocumentTab& tab, PageLayout layout) {
    using canvas::PageLayout::Single;
    using canvas::PageLayout::TwoUp;
    switch (layout) {
        case PageLayout::Unset: return;
        case PageLayout::SinglePage: tab.set_layout(Single, false); return;
        case PageLayout::OneColumn: tab.set_layout(Single, true); return;
        case PageLayout::TwoPageLeft: tab.set_layout(TwoUp, false); return;
        case PageLayout::TwoColumnLeft: tab.set_layout(TwoUp, true); return;
        case PageLayout::TwoPageRight: tab.set_layout(TwoUp, false); tab.cover = true; return;
        case PageLayout::TwoColumnRight: tab.set_layout(TwoUp, true); tab.cover = true; return;
    }
}

void apply_open_zoom(canvas::DocumentTab& tab, const OpenZoom& zoom) {
    switch (zoom.kind) {
        case OpenZoom::Kind::Default: return;
        case OpenZoom::Kind::ActualSize: tab.fit = canvas::FitMode::None; tab.set_zoom(1.0f); return;
        case OpenZoom::Kind::Percent:
            if (zoom.percent > 0) {
                tab.fit = canvas::FitMode::None;
                tab.set_zoom(static_cast<float>(zoom.percent / 100));
            }
            return;
        case OpenZoom::Kind::FitWidth: tab.fit = canvas::FitMode::Width; return;
        case OpenZoom::Kind::FitHeight: tab.fit = canvas::FitMode::Height; return;
        case OpenZoom::Kind::FitPage:
        case OpenZoom::Kind::FitVisible: tab.fit = canvas::FitMode::Page; return;
    }
}

// The tab's part of the document's initial view: its page layout, zoom and first page.
void apply_initial_view(canvas::DocumentTab& tab, const organize::InitialView& view, std::uint64_t page_count) {
    apply_page_layout(tab, view.page_layout);
    apply_open_zoom(tab, view.open_zoom);
    if (view.open_page > 0 && view.open_page < page_count) tab.go_to_page(static_cast<std::size_t>(view.open_page));
}

std::optional<std::string> tool_page_for(Mode mode) {
    switch (mode) {
        case Mode::Edit: return "edit";
        case Mode::Convert: return "export";
        case Mode::Sign: return "fill_sign";
        case Mode::All:
        case Mode::Read: return std::nullopt;
    }
    return std::nullopt;
}

void apply_workspace_mode(App& app) {
    auto& s = app.dock.settings;
    if (s.docking_left_open && app.tool_page == "organize") app.tabs[*app.active_tab].organize = true;
    if (app.options.forced_mode) {
        s.workspace_mode = *app.options.forced_mode;
        return;
    }
    if (app.default_mode == s.workspace_mode) return;
    s.workspace_mode = app.default_mode;
    s.reveal_queue.push_back(Panel::Tools);
    app.tabs[*app.active_tab].organize = false;
    app.tool_page = tool_page_for(app.default_mode);
}

// The list keeps absolute, normalised paths: a path as typed ("files/a.pdf") names
// another file, or none, once the program starts in another folder.
void remember_recent(App& app, const engine::OpenDocument& doc) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(*doc.path(), failed);
    if (failed) return;
    const std::string path = absolute.lexically_normal().string();
    std::erase_if(app.recent, [&](const settings::RecentFile& r) { return r.path == path; });
    app.recent.insert(app.recent.begin(),
                      settings::RecentFile{doc.name(), path, doc.summary().page_count(), doc.bytes().size()});
    if (app.recent.size() > kRecentLimit) app.recent.resize(kRecentLimit);
}

void after_open(App& app, std::size_t tabs_before, const std::optional<app::FileState>& state,
                const std::optional<std::string>& command, const engine::LinkDestination& destination) {
    if (app.tabs.size() > tabs_before) {
        const engine::DocId id = app.tabs.back().doc_id;
        if (state) app.known_file_states[id] = *state;
        apply_linked_destination(app, destination);
    }
    if (command) app.run_command(*command);
}

// A link target that names its place from a root asks before it opens: absolute by the
// file-reference rules (drive letters, network prefixes), or beginning with a separator,
// which here resolves from the root of the file system rather than beside the document.
bool asks_before_opening(std::string_view target) {
    return engine::is_absolute_file_spec(target) || target.starts_with('/') || target.starts_with('\\');
}

}  // namespace



std::expected<std::uint64_t, std::string> queue_open(App& app, std::string name, OpenSource source,
                                                     std::optional<std::string> password,
                                                     std::optional<std::string> command,
                                                     engine::LinkDestination destination, bool activate) {
    if (!app.open_worker) {
        auto started = OpenWorker::start();
        if (!started) return std::unexpected("couldn't start the document-open worker: " + started.error());
        app.open_worker = std::move(*started);
    }
    if (auto worker = worker_of(app)) worker->set_open_context(app.engine.open_context());
    if (app.context) app.open_worker->set_context(app.context->repainter());
    const std::uint64_t ticket = app.next_request_id;
    auto queued = submit_open(app, std::move(name), std::move(source), std::move(password), std::move(command),
                                  std::move(destination), activate);
    if (!queued) return std::unexpected(queued.error());
    return ticket;
}

namespace {

// A file read before the first frame becomes a tab (or a password prompt) at once; an
// open that began early brings its document along.
void open_read_file(App& app, const std::string& path, const std::optional<app::FileState>& state,
                    std::expected<base::SharedBytes, std::string> bytes,
                    std::optional<std::expected<engine::OpenDocument, engine::EngineError>> prepared,
                    std::optional<std::string> command,
                    std::optional<organize::InitialView> initial_view = std::nullopt) {
    const std::string name = display_name_of(path);
    if (!bytes) {
        app.show_toast_fmt("Couldn't read {name}: {e}", {{"name", name}, {"e", bytes.error()}});
        return;
    }
    const std::size_t before = app.tabs.size();
    auto opened = prepared ? take_opened_bytes(app, name, path, *bytes, std::nullopt, true, std::move(*prepared),
                                               std::nullopt, {}, std::move(initial_view))
                           : open_source(app, name, *bytes, path, true);
    if (!opened) {
        toast_couldnt_open(app, name, opened.error());
        return;
    }
    if (app.password_prompt && app.password_prompt->source.path == path) {
        app.password_prompt->command = std::move(command);
        return;
    }
    after_open(app, before, state, command, {});
}

bool same_trusted_certificates(const engine::OpenContext& a, const engine::OpenContext& b) {
    auto empty = [](const engine::TrustedList& list) { return !list || list->empty(); };
    return a.trusted == b.trusted || (empty(a.trusted) && empty(b.trusted));
}

}  // namespace

void open_file(App& app, const std::string& path, std::optional<std::string> command) {
    base::log_info("zantorel", "open " + path);
    if (app.open_file_override) {
        app.open_file_override(app, path);
        return;
    }
    const std::string name = display_name_of(path);
    const std::optional<app::FileState> state = app::file_state_of(path);
    app.user_opened = true;
    if (app.context) {
        if (auto queued = queue_open(app, name, OpenSource{path, {}}, std::nullopt, std::move(command)); !queued)
            toast_couldnt_open(app, name, queued.error());
        return;
    }
    // Before the first frame: read now, so that the files of the command line are tabs
    // before the start options apply.
    auto bytes = base::read_regular_file(path, kMaxOpenFileBytes);
    std::expected<base::SharedBytes, std::string> read;
    if (bytes)
        read = base::SharedBytes(std::move(*bytes));
    else
        read = std::unexpected(bytes.error().message());
    open_read_file(app, path, state, std::move(read), std::nullopt, std::move(command));
}

namespace {

// The helpers of an open (the object tree's reading, the page reader's structure step and
// the lists read beside them) run on kept threads.
constexpr std::size_t kOpenHelpers = 3;

// Starts `count` kept threads now and leaves them idle: threads started while the window
// system loads its libraries wait for that (20-30 ms on a large file's open), so the
// start-up open finds its helpers ready instead. Each waits until all are running, so that
// none serves another's task; at most 100 ms, should one of them not start.
void start_open_helpers(std::size_t count) {
    struct Gathering {
        std::mutex mutex;
        std::condition_variable all_in;
        std::size_t waiting = 0;
    };
    auto gathering = std::make_shared<Gathering>();
    for (std::size_t i = 0; i < count; ++i) {
        try {
            (void)base::run_on_kept_thread([gathering, count] {
                std::unique_lock lock(gathering->mutex);
                if (++gathering->waiting == count) gathering->all_in.notify_all();
                gathering->all_in.wait_for(lock, std::chrono::milliseconds(100),
                                           [&] { return gathering->waiting >= count; });
            });
        } catch (const std::system_error&) {
            return;  // the open starts its helpers itself, or runs without them
        }
    }
}

}  // namespace

namespace {

// The interface's size factor the first frame applies (see App::app_logic), when it is
// known before that frame.
std::optional<float> interface_factor(const App& app) {
    auto valid = [](float f) { return std::isfinite(f) && f >= 0.5f && f <= 3.0f; };
    if (app.ui_scale_option) return std::nullopt;  // depends on the display's own scale
    if (app.ui_scale && valid(*app.ui_scale)) return *app.ui_scale;
    if (valid(app.interface_size)) return app.interface_size;
    return 1.0f;
}

}  // namespace

FirstViewSnapshot first_view_snapshot(const App& app, Vec2 window_points, float pixels_per_point) {
    FirstViewSnapshot s;
    s.dock = app.dock;
    s.forced_mode = app.options.forced_mode;
    s.default_mode = app.default_mode;
    s.organize_page = app.tool_page == "organize";
    s.default_view = app.default_view;
    s.read_panel_width = app.read_panel_width;
    s.plain_window = !app.full_screen && !app.central_view && !app.combine.active && interface_factor(app) == 1.0f;
    s.window = window_points;
    s.pixels_per_point = pixels_per_point;
    if (app.page_view) s.max_texture_side = app.max_texture_side();
    return s;
}

std::optional<Vec2> first_view_size(const FirstViewSnapshot& s, const DockSettings& settings) {
    if (!s.plain_window || !(s.window.x > 0 && s.window.y > 0)) return std::nullopt;
    float left = chrome::kRailWidth, right = 0;
    const float top = chrome::kTabStripHeight + chrome::kModeBarHeight;
    if (settings.workspace_mode == Mode::Read) {
        if (settings.docking_right) right = std::clamp(s.read_panel_width, kReadPanelMinWidth, kReadPanelMaxWidth);
    } else {
        // The workspace as it starts: Tools on the left, the Inspector on the right
        // while it has a side panel, each beside a splitter. Any other arrangement is
        // not foreseen.
        if (!(s.dock.workspace == default_workspace_layout())) return std::nullopt;
        if (settings.docking_left_open) left += kToolsDockWidth + kDockSplitterWidth;
        if (settings.docking_right) right += kInspectorDockWidth + kDockSplitterWidth;
    }
    const Vec2 size{s.window.x - left - right, s.window.y - top};
    if (!(size.x > 0 && size.y > 0)) return std::nullopt;
    return size;
}

std::optional<render::RasterRequest> first_page_wish(const FirstViewSnapshot& s, const engine::PageLayout& layout,
                                                     const organize::InitialView& view) {
    if (layout.pages.empty()) return std::nullopt;
    // What add_document_tab does to the dock and the tab of a new active document.
    DockSettings settings = s.dock.settings;
    const Mode mode = s.forced_mode.value_or(s.default_mode);
    choose_side_panel(settings, mode, layout);
    apply_page_mode(settings, view.page_mode);
    const bool organize = settings.docking_left_open && s.organize_page && (s.forced_mode || s.default_mode == settings.workspace_mode);
    if (organize) return std::nullopt;
    settings.workspace_mode = mode;
    const std::vector<canvas::PageGeometry> pages = app::page_geometries(layout);
    canvas::DocumentTab tab(engine::DocId{}, pages, s.default_view);
    apply_initial_view(tab, view, layout.page_count());
    const std::optional<Vec2> size = first_view_size(s, settings);
    if (!size) return std::nullopt;
    return canvas::first_page_request(tab, pages, *size, s.pixels_per_point, s.max_texture_side);
}

void FirstPagePlan::offer(FirstViewSnapshot snapshot) {
    std::lock_guard lock(mutex_);
    snapshot_ = std::move(snapshot);
}

std::optional<render::RasterRequest> FirstPagePlan::wish(const engine::PageLayout& layout,
                                                         const organize::InitialView& view) {
    std::optional<FirstViewSnapshot> snapshot;
    {
        std::lock_guard lock(mutex_);
        snapshot = snapshot_;
    }
    if (!snapshot) return std::nullopt;  // the App was not there yet
    return first_page_wish(*snapshot, layout, view);
}

FirstViewSnapshot foreseen_first_view(const App& app, Vec2 window_points) {
    FirstViewSnapshot snapshot = first_view_snapshot(app, window_points, 1.0f);
    snapshot.max_texture_side = canvas::kUntiledSideLimit;
    return snapshot;
}

EarlyOpen begin_early_open(std::string path, engine::OpenContext context, std::optional<FirstViewSnapshot> foreseen) {
    auto plan = std::make_shared<FirstPagePlan>();
    if (foreseen) plan->offer(std::move(*foreseen));
    context.early_page = [plan](const engine::PageLayout& layout, const organize::InitialView& view) {
        return plan->wish(layout, view);
    };
    EarlyOpen early{path, context, {}, plan, std::nullopt};
    start_open_helpers(kOpenHelpers);
    try {
        early.result = std::async(std::launch::async, [path = std::move(path), context = std::move(context)] {
            EarlyOpenResult r{app::file_state_of(path), std::unexpected(std::string()), std::nullopt};
            auto bytes = base::read_regular_file(path, kMaxOpenFileBytes);
            if (!bytes) {
                r.bytes = std::unexpected(bytes.error().message());
                return r;
            }
            r.bytes = base::SharedBytes(std::move(*bytes));
            // Pictures and text are converted by the App, once it is there.
            const std::string name = display_name_of(path);
            if (!converts_on_open(name, *r.bytes))
                r.opened = engine::prepare_open(context, engine::OpenRequest::file_bytes(name, path, *r.bytes));
            if (r.opened && *r.opened) r.initial_view = initial_view_of(**r.opened);
            return r;
        });
    } catch (const std::system_error&) {
        // No thread: the file is opened when the App is there.
    }
    return early;
}

namespace {

// Whether the App takes the document of the early open, rather than opening the file again.
bool takes_early_open(const App& app, const EarlyOpen& early) {
    return !app.open_file_override && !app.context && (early.taken || early.result.valid()) &&
           same_trusted_certificates(early.context, app.engine.open_context());
}

}  // namespace

void plan_early_first_page(App& app, EarlyOpen& early, Vec2 window_points, float pixels_per_point) {
    if (!early.first_page || !takes_early_open(app, early)) return;
    early.first_page->offer(first_view_snapshot(app, window_points, pixels_per_point));
    if (early.taken || early.result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    early.taken = early.result.get();
    const EarlyOpenResult& r = *early.taken;
    if (!r.opened || !*r.opened || !r.initial_view) return;
    const engine::OpenDocument& doc = **r.opened;
    if (render::RenderPool* pool = doc.render()) {
        // The first frame asks for the same raster: the pool keeps the job that draws it.
        if (std::optional<render::RasterRequest> wish = early.first_page->wish(doc.summary(), *r.initial_view))
            pool->submit({*wish});
    }
}

void open_early_file(App& app, EarlyOpen early, Vec2 window_points, float pixels_per_point) {
    // The file of the command line, read while the window opened, is opened as open_file opens one.
    app.user_opened = true;
    if (!takes_early_open(app, early)) {
        open_file(app, early.path);
        return;
    }
    if (early.first_page) early.first_page->offer(first_view_snapshot(app, window_points, pixels_per_point));
    base::log_info("zantorel", "open " + early.path);
    EarlyOpenResult r = early.taken ? std::move(*early.taken) : early.result.get();
    open_read_file(app, early.path, r.state, std::move(r.bytes), std::move(r.opened), std::nullopt,
                   std::move(r.initial_view));
}

void focus_or_open_file(App& app, const std::string& path) {
    for (std::size_t i = 0; i < app.tabs.size(); ++i) {
        const engine::OpenDocument* doc = app.engine.document(app.tabs[i].doc_id);
        if (doc && doc->path() == path) {
            app.active_tab = i;
            return;
        }
    }
    open_file(app, path);
}

std::expected<void, std::string> open_source(App& app, const std::string& name, const base::SharedBytes& bytes,
                                             const std::optional<std::string>& path, bool activate) {
    const std::optional<std::size_t> active = app.active_tab;
    if (auto handled = open_immediately(app, name, bytes)) {
        if (*handled && !activate) app.active_tab = active;
        return *handled;
    }
    return open_bytes_now(app, name, path, bytes, std::nullopt, activate);
}

std::expected<void, std::string> open_bytes_now(App& app, const std::string& name,
                                                const std::optional<std::string>& path, const base::SharedBytes& bytes,
                                                const std::optional<std::string>& password, bool activate,
                                                std::optional<std::string> command,
                                                engine::LinkDestination destination) {
    return take_opened_bytes(app, name, path, bytes, password, activate,
                             engine::prepare_open(app.engine.open_context(),
                                                  engine::OpenRequest::file_bytes(name, path, bytes, password)),
                             std::move(command), std::move(destination));
}

std::expected<void, std::string> take_opened_bytes(App& app, const std::string& name,
                                                   const std::optional<std::string>& path,
                                                   const base::SharedBytes& bytes,
                                                   const std::optional<std::string>& /*password*/, bool activate,
                                                   std::expected<engine::OpenDocument, engine::EngineError> opened,
                                                   std::optional<std::string> command,
                                                   engine::LinkDestination destination,
                                                   std::optional<organize::InitialView> initial_view) {
    if (!opened) {
        using K = engine::EngineError::Kind;
        const K kind = opened.error().kind();
        if (kind != K::PasswordRequired && kind != K::PasswordIncorrect) return std::unexpected(opened.error().message());
        std::optional<std::string> message;
        if (kind == K::PasswordIncorrect) message = std::string(kWrongPassword);
        raise_password_prompt(app, PasswordPrompt{name, OpenSource{path, bytes}, std::move(command), message, std::move(destination), activate});
        return {};
    }
    auto tab = add_document_tab(app, std::move(*opened), activate, std::move(initial_view));
    if (!tab) return std::unexpected(tab.error());
    return {};
}

std::expected<std::size_t, std::string> add_document_tab(App& app, engine::OpenDocument document, bool activate,
                                                         std::optional<organize::InitialView> initial_view) {
    const engine::DocId id = app.engine.add_document(std::move(document));
    app.engine.set_reading_params(id, app.reading_colors.params);
    const engine::OpenDocument* doc = app.engine.document(id);
    if (!doc) return std::unexpected(std::string(kDocumentVanished));

    if (activate) choose_side_panel(app, *doc);
    const organize::InitialView view = initial_view ? std::move(*initial_view) : initial_view_of(*doc);
    app.tabs.emplace_back(id, app::page_geometries(doc->summary()), app.default_view);
    const std::size_t index = app.tabs.size() - 1;
    if (activate) app.active_tab = index;
    canvas::DocumentTab& tab = app.tabs[index];
    if (app.active_tab == index) apply_page_mode(app, view.page_mode);
    apply_initial_view(tab, view, doc->summary().page_count());
    if (activate) apply_workspace_mode(app);
    if (doc->path()) {
        remember_recent(app, *doc);
        std::erase(app.closed_tab_paths, *doc->path());
    }
    return index;
}

void submit_password(App& app, std::optional<std::string> answer) {
    if (!app.password_prompt) return;
    PasswordPrompt prompt = std::move(*app.password_prompt);
    app.password_prompt.reset();
    show_next_password_prompt(app);
    if (!answer) {
        if (prompt.recovery_key) restore_after_password(app, *prompt.recovery_key, std::nullopt);
        return;
    }
    OpenSource source = prompt.source;
    if (!app.context) {
        const std::size_t before = app.tabs.size();
        auto opened = open_bytes_now(app, prompt.name, source.path, source.bytes, answer, prompt.activate,
                                     prompt.command, prompt.destination);
        std::fill(answer->begin(), answer->end(), '\0');
        if (!opened) {
            toast_couldnt_open(app, prompt.name, opened.error());
            return;
        }
        if (app.tabs.size() == before) return;  // asked again
        std::optional<app::FileState> state;
        if (source.path) state = app::file_state_of(*source.path);
        after_open(app, before, state, prompt.command, prompt.destination);
        return;
    }
    auto queued = queue_open(app, prompt.name, std::move(source), answer, prompt.command, prompt.destination,
                             prompt.activate);
    std::fill(answer->begin(), answer->end(), '\0');
    if (prompt.recovery_key)
        restore_after_password(app, *prompt.recovery_key, queued ? std::optional(*queued) : std::nullopt);
    if (!queued) toast_couldnt_open(app, prompt.name, queued.error());
}

bool submit_unlock(App& app, engine::DocId doc, const std::string& name, std::optional<std::string> password,
                   const std::optional<std::string>& command) {
    if (!password) return false;
    auto lifted = app.engine.unlock(doc, *password);
    std::fill(password->begin(), password->end(), '\0');
    if (lifted) {
        if (command && app.active_document() == doc)
            app.run_command(*command);
        else
            app.show_toast("Restrictions lifted");
        return false;
    }
    if (lifted.error().kind() == engine::EngineError::Kind::PasswordIncorrect) return true;
    app.show_toast_fmt("Couldn't unlock {name}: {e}", {{"name", name}, {"e", lifted.error().message()}});
    return false;
}

void request_unlock(App& app, Prompts& prompts, std::optional<std::string> command) {
    const std::optional<engine::DocId> id = app.active_document();
    const engine::OpenDocument* doc = id ? app.engine.document(*id) : nullptr;
    if (!doc) return;
    prompts.unlock = PendingUnlock{doc->name(), SecretText(), std::nullopt, *id, std::move(command)};
}

void follow_uri(App& app, Prompts& prompts, std::string_view address, LinkSource who) {
    auto checked = engine::check_web_address(address);
    if (checked) {
        prompts.ask_link(PendingLink{std::move(*checked), who});
        return;
    }
    using Kind = engine::LinkProblem::Kind;
    const Kind kind = checked.error().kind;
    // The two e-mail refusals are no matter of the address's kind: the sentence about
    // which links open would mislead there.
    const bool mail = kind == Kind::AttachesFile || kind == Kind::EncodedText;
    const std::string_view text =
        mail ? "{who} in this document tried to open an address Zantorel won't open: {e}."
             : "{who} in this document tried to open an address Zantorel won't open: {e}. Only web (http, https) and "
               "email (mailto) links open from documents.";
    app.show_toast_fmt(text, {{"who", std::string(i18n::tr(link_source_text(who)))}, {"e", checked.error().message()}});
}

void follow_pdf_link(App& app, Prompts& prompts, engine::DocId from, std::string_view target,
                     engine::LinkDestination destination) {
    if (prompts.link || prompts.local_link) return;
    const engine::OpenDocument* doc = app.engine.document(from);
    if (!doc) return;
    std::optional<std::filesystem::path> source;
    if (doc->path()) source = std::filesystem::path(*doc->path());
    auto resolved = engine::resolve_file_link(source, target);
    if (!resolved) {
        app.show_toast_fmt("Couldn't follow linked PDF: {reason}", {{"reason", resolved.error().message()}});
        return;
    }
    if (asks_before_opening(target)) {
        prompts.ask_local_link(PendingLocalLink{*resolved, std::move(destination), from});
        return;
    }
    open_linked_pdf(app, resolved->string(), std::move(destination));
}

void answer_remote_link_prompt(App& app, PendingLocalLink record, bool accepted) {
    if (!accepted || !app.engine.document(record.source)) return;
    open_linked_pdf(app, record.path.string(), std::move(record.destination));
}

void open_linked_pdf(App& app, const std::string& path, engine::LinkDestination destination) {
    const std::string name = display_name_of(path);
    app.user_opened = true;
    auto queued =
        queue_open(app, name, OpenSource{path, {}, true}, std::nullopt, std::nullopt, std::move(destination), true);
    if (!queued) app.show_toast_fmt("Couldn't follow linked PDF: {reason}", {{"reason", queued.error()}});
}

void apply_linked_destination(App& app, const engine::LinkDestination& destination) {
    using Destination = engine::LinkDestination;
    if (std::holds_alternative<Destination::None>(destination.value) || app.tabs.empty()) return;
    canvas::DocumentTab& tab = app.tabs.back();
    const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
    if (!doc) return;
    const std::vector<canvas::PageGeometry> pages = app::page_geometries(doc->summary());
    if (std::holds_alternative<Destination::Named>(destination.value)) {
        // The document keeps its own initial view; only page destinations move it.
        app.show_toast("The linked PDF opened, but its named destination was not applied.");
        return;
    }
    const auto& page = std::get<Destination::Page>(destination.value);
    if (page.page >= doc->summary().page_count()) {
        app.show_toast("The linked PDF opened, but its page destination was out of range.");
        return;
    }
    tab.go_to_destination(static_cast<std::size_t>(page.page), page.view, pages);
}


std::expected<void, std::string> submit_open(App& app, std::string name, OpenSource source,
                                             std::optional<std::string> password, std::optional<std::string> command,
                                             engine::LinkDestination destination, bool activate) {
    if (!app.open_worker) return std::unexpected(std::string("the document-open worker is not available yet"));
    // A refused request's number is used again by the next one.
    const std::uint64_t id = app.next_request_id;
    auto reply = app.open_worker->submit(id, name, source, password);
    if (!reply) return std::unexpected(reply.error());
    ++app.next_request_id;
    app.pending_opens.push_back(PendingOpen{std::move(name), std::move(source), std::move(password), std::move(command), id,
                                            std::move(*reply), std::move(destination), activate});
    return {};
}

void raise_password_prompt(App& app, PasswordPrompt prompt) {
    if (app.password_prompt) {
        app.waiting_password_prompts.push_back(std::move(prompt));
        return;
    }
    app.password_prompt = std::move(prompt);
}

void show_next_password_prompt(App& app) {
    if (app.password_prompt || app.waiting_password_prompts.empty()) return;
    app.password_prompt = std::move(app.waiting_password_prompts.front());
    app.waiting_password_prompts.erase(app.waiting_password_prompts.begin());
}

}  // namespace zantorel::gui::app
