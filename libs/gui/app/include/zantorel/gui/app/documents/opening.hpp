// documents/: opening, saving, closing, reloading, recovering, printing and making documents.
// Opening documents from the interface: every road (the Open dialog, the command line,
// drops, hand-overs from later launches, attachments, linked PDFs, password answers)
// ends in these operations, which open on the spot before the first frame and through
// the open worker afterwards. An opened document becomes a tab in `add_document_tab`.
#pragma once

#include <cstdint>
#include <expected>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/document.hpp"
#include "zantorel/engine/error.hpp"
#include "zantorel/gui/dialogs/prompts.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/organize/view.hpp"
#include "zantorel/render/summary.hpp"

namespace zantorel::gui::app {

using app::App;

inline constexpr std::string_view kWrongPassword = "Incorrect password. Try again.";
inline constexpr std::string_view kWorkerUnavailable = "the document-open worker is unavailable";
inline constexpr std::string_view kDocumentVanished = "the document could not be opened";
inline constexpr std::size_t kRecentLimit = 12;


// Sends a request to the open worker, starting it on the first request; the request's
// number, or the refusal's text.
std::expected<std::uint64_t, std::string> queue_open(App& app, std::string name, app::OpenSource source,
                                                     std::optional<std::string> password,
                                                     std::optional<std::string> command,
                                                     engine::LinkDestination destination = {},
                                                     bool activate = true);

// Opens a file: read at once while the window has no frame yet (start-up), through the
// open worker afterwards; the path is logged. Problems end as toasts.
void open_file(App& app, const std::string& path, std::optional<std::string> command = std::nullopt);
// A start file opened on a thread of its own while the window opens, before the App
// exists: the file's state before it was read, its bytes or why they could not be
// read, and for a PDF the opened document with its own initial view (read on that
// thread too, so that the first frame does not wait for it).
struct EarlyOpenResult {
    std::optional<FileState> state;
    std::expected<base::SharedBytes, std::string> bytes;
    std::optional<std::expected<engine::OpenDocument, engine::EngineError>> opened;
    std::optional<organize::InitialView> initial_view{};
};
// What the first frame's page view depends on, as the App stands before it waits for
// the start file's open: the dock and mode settings, the view new documents get, the
// window's size in points and the renderer's scale and texture limit.
struct FirstViewSnapshot {
    DockState dock;
    std::optional<settings::Mode> forced_mode;
    settings::Mode default_mode = settings::Mode::All;
    bool organize_page = false;  // the Tools panel shows the organise page
    canvas::ViewOptions default_view;
    float read_panel_width = 330;
    // Not full screen, no other central view, the interface at its natural size.
    bool plain_window = false;
    Vec2 window;
    float pixels_per_point = 1;
    std::uint32_t max_texture_side = 0;
};
FirstViewSnapshot first_view_snapshot(const App& app, Vec2 window_points, float pixels_per_point);
// The size of the page view the first frame draws with these dock settings (those of
// the new document's tab), or none where the arrangement is not one foreseen here.
std::optional<Vec2> first_view_size(const FirstViewSnapshot& snapshot, const DockSettings& settings);
// The page raster the first frame will ask for first for a document of this layout and
// initial view, opened as the active tab; none when it cannot be foreseen.
std::optional<render::RasterRequest> first_page_wish(const FirstViewSnapshot& snapshot,
                                                     const engine::PageLayout& layout,
                                                     const organize::InitialView& view);

// The start file's first page wish, answered from the snapshot the App offers before it
// waits for the open; declined while there is none. Any thread.
class FirstPagePlan {
public:
    void offer(FirstViewSnapshot snapshot);
    std::optional<render::RasterRequest> wish(const engine::PageLayout& layout, const organize::InitialView& view);

private:
    std::mutex mutex_;
    std::optional<FirstViewSnapshot> snapshot_;
};

struct EarlyOpen {
    std::string path;
    engine::OpenContext context;  // what the document is opened with
    std::future<EarlyOpenResult> result;  // not valid when no thread could be started
    std::shared_ptr<FirstPagePlan> first_page;  // the open's first page wish
    std::optional<EarlyOpenResult> taken;  // the result, once taken before the open's tab is made
};
// The first view foreseen before the window exists, from the App as its settings make it
// and the window's size as asked for: the window's scale is foreseen as 1 and the
// renderer's texture limit as at least the side a page is drawn whole up to. Where the
// window or the renderer turn out otherwise, plan_early_first_page offers the plan again
// and the first frame's raster replaces the foreseen one.
FirstViewSnapshot foreseen_first_view(const App& app, Vec2 window_points);
// Begins the open on a thread of its own. With a `foreseen` first view its plan is offered
// before the open starts, so that the open asks its render workers for the first page itself.
EarlyOpen begin_early_open(std::string path, engine::OpenContext context,
                           std::optional<FirstViewSnapshot> foreseen = std::nullopt);
// Offers the first page plan from the App as it is now and from the window. When the open
// has ended already (a short file opens before the window is made, so its open had no plan
// to ask), its result is taken and the planned first page is asked of its render workers
// at once, rather than with the first frame. Call after the page view is started.
void plan_early_first_page(App& app, EarlyOpen& early, Vec2 window_points, float pixels_per_point);
// open_file of a start file whose open began early, before the first frame. Its
// document is taken when the App opens documents with the same trusted certificates;
// otherwise, or when the window has frames already, the file is opened again here.
// The page view's first page is planned from the App as it is now and from the window
// (`window_points`, `pixels_per_point`) before the open is waited for.
void open_early_file(App& app, EarlyOpen early, Vec2 window_points = {}, float pixels_per_point = 1);
// Shows the tab whose document has exactly this path, or opens the file.
void focus_or_open_file(App& app, const std::string& path);
// Opens bytes in memory on the spot: images and text through the App's converter,
// everything else as a PDF. The error text on failure.
std::expected<void, std::string> open_source(App& app, const std::string& name, const base::SharedBytes& bytes,
                                             const std::optional<std::string>& path, bool activate);
// Opens PDF bytes on the spot. A password refusal raises the password prompt and
// counts as success.
std::expected<void, std::string> open_bytes_now(App& app, const std::string& name,
                                                const std::optional<std::string>& path, const base::SharedBytes& bytes,
                                                const std::optional<std::string>& password, bool activate,
                                                std::optional<std::string> command = std::nullopt,
                                                engine::LinkDestination destination = {});

// open_bytes_now after the engine's open of the bytes, which `opened` answers.
std::expected<void, std::string> take_opened_bytes(App& app, const std::string& name,
                                                   const std::optional<std::string>& path,
                                                   const base::SharedBytes& bytes,
                                                   const std::optional<std::string>& password, bool activate,
                                                   std::expected<engine::OpenDocument, engine::EngineError> opened,
                                                   std::optional<std::string> command = std::nullopt,
                                                   engine::LinkDestination destination = {},
                                                   std::optional<organize::InitialView> initial_view = std::nullopt);

// Registers an opened document and gives it a tab: side panel, the document's own
// initial view (read here unless `initial_view` brings it), the workspace mode and the
// recent list; its file leaves the closed-tab list. The tab's index.
std::expected<std::size_t, std::string> add_document_tab(App& app, engine::OpenDocument document, bool activate = true,
                                                         std::optional<organize::InitialView> initial_view = std::nullopt);

// The password prompt's answer: a password, or none for Cancel. The retry opens the
// bytes that were read the first time.
void submit_password(App& app, std::optional<std::string> answer);

// The unlock prompt's answer for document `doc`: with the owner password the engine
// lifts its restrictions, then the waiting command runs while its document is still
// the active one ("Restrictions lifted" otherwise). True when the password was wrong
// and the prompt is to ask again; other failures end as a toast.
bool submit_unlock(App& app, engine::DocId doc, const std::string& name, std::optional<std::string> password,
                   const std::optional<std::string>& command);

// Asks for the owner password of the active document in the unlock card; `command` runs
// once the restrictions are lifted. Nothing without an open active document; an
// earlier unlock request is replaced.
void request_unlock(App& app, Prompts& prompts, std::optional<std::string> command);

// A link's, button's or script's request to open a web or e-mail address: refused with a
// toast naming who asked, or kept in the link card for the user's answer (dropped while
// a link card is up). Nothing opens before the answer.
void follow_uri(App& app, Prompts& prompts, std::string_view address, LinkSource who);

// A link to another PDF file, as written in the document `from`, and the place to show
// in it: a path that leaves the linking document's folder from the root (absolute)
// waits in the local-link card for the user's answer; a relative one opens at once.
// Nothing while a link card is up.
void follow_pdf_link(App& app, Prompts& prompts, engine::DocId from, std::string_view target,
                     engine::LinkDestination destination);
// The local-link card's answer: the file opens when it was allowed and the linking
// document is still open.
void answer_remote_link_prompt(App& app, PendingLocalLink record, bool accepted);
// Opens a linked file through the worker, showing `destination` once it is open.
void open_linked_pdf(App& app, const std::string& path, engine::LinkDestination destination);
// Shows a linked PDF's destination in the tab just added (the last tab): a page with its
// view, or the page and view a name stands for in that document; a page beyond the last
// or a name the document does not know leaves the document's own first view and says so.
void apply_linked_destination(App& app, const engine::LinkDestination& destination);

// Sends bytes or a file to the open worker as a new request.
std::expected<void, std::string> submit_open(App& app, std::string name, OpenSource source,
                                             std::optional<std::string> password, std::optional<std::string> command,
                                             engine::LinkDestination destination = {}, bool activate = true);
// Shows a password prompt, or keeps it waiting behind the one that is up: prompts
// are shown one at a time, in the order they came.
void raise_password_prompt(App& app, PasswordPrompt prompt);
// Brings up the next waiting password prompt when none is shown.
void show_next_password_prompt(App& app);

}  // namespace zantorel::gui::app
