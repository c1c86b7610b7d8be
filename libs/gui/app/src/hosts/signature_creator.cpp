#include "zantorel/gui/app/hosts/signature_creator.hpp"

#include <utility>

#include "zantorel/base/regular_file_start.hpp"
#include "zantorel/engine/signature_scan.hpp"
#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/hosts/tool_dialog_host.hpp"
#include "zantorel/gui/app/documents/file_dialogs.hpp"
#include "zantorel/gui/pickers/requests.hpp"

namespace zantorel::gui::app {

namespace {

using settings::Dialog;

// A file is read only this far: a longer one fails the loaders' own size check.
constexpr std::uint64_t kCreatorReadLimit = engine::kSignatureFileLimit + 1;

SignatureCreatorState& creator_state(App& app) {
    if (!app.signature_creator) app.signature_creator = std::make_shared<SignatureCreatorState>();
    return *app.signature_creator;
}

bool creator_open(const App& app) { return app.dialog == Dialog::Signature && app.signature_creator; }

std::function<void()> repaint_of(App& app) {
    std::shared_ptr<Repainter> repainter = app.context ? app.context->repainter() : nullptr;
    if (!repainter) return {};
    return [repainter] { repainter->request_repaint(); };
}

// Reads and prepares the file on a thread of its own; the frame takes the answer.
void read_for_creator(App& app, const std::filesystem::path& path, bool photo) {
    SignatureCreatorState& state = creator_state(app);
    CreatorFileRead read{app.dialog_generation, state.draft.for_initials, photo, std::string()};
    std::shared_ptr<base::SharedQueue<CreatorFileRead>> reads = state.reads;
    std::function<void()> repaint = repaint_of(app);
    const bool started = pickers::start_detached_thread("signature-file", [reads, repaint, read, path]() mutable {
        read.result = prepare_creator_file(path, read.photo);
        reads->push(std::move(read));
        if (repaint) repaint();
    });
    if (!started) {
        const std::string_view message =
            photo ? "Couldn't use the photo: {e}" : "Couldn't import the signature image: {e}";
        app.show_toast_fmt(message, {{"e", "no thread to read it"}});
    }
}

// Apply: the draft's graphic saved, the tool armed to place it, the slot emptied.
void apply_creator(App& app) {
    SignatureCreatorState& state = creator_state(app);
    const fill_sign::FillSignDraft taken = std::exchange(state.draft, fill_sign::FillSignDraft{});
    std::optional<settings::SavedSig> saved = taken.to_saved();
    if (!saved) return;
    (taken.for_initials ? app.initials : app.saved_signature) = std::move(saved);
    CanvasTool tool;
    tool.kind = CanvasTool::Kind::FillSign;
    tool.fill_sign = taken.for_initials ? FillSignTool::Initials : FillSignTool::Signature;
    app.canvas_tool = tool;
    app.toast.reset();
}

}  // namespace

std::variant<engine::SignatureImage, fill_sign::PhotoScan, std::string> prepare_creator_file(
    const std::filesystem::path& path, bool photo) {
    auto bytes = base::read_regular_file_start(path, kCreatorReadLimit);
    if (photo) {
        if (!bytes) return engine::SignatureScanError::read_failed(bytes.error().message()).message();
        auto decoded = engine::decode_signature_photo(*bytes);
        if (!decoded) return decoded.error().message();
        auto framed = fill_sign::new_photo_scan(std::move(*decoded));
        if (!framed) return framed.error();
        return std::move(*framed);
    }
    if (!bytes) return engine::SignatureImageError::read_failed(bytes.error().message()).message();
    auto loaded = engine::load_signature_image(*bytes);
    if (!loaded) return loaded.error().message();
    auto clear = engine::remove_paper(*loaded);
    if (!clear) return clear.error().message();
    return std::move(*clear);
}

void open_signature_creator(App& app, std::string_view command_id, bool initials) {
    SignatureCreatorState& state = creator_state(app);
    const std::optional<settings::SavedSig>& saved = initials ? app.initials : app.saved_signature;
    state.draft = saved ? fill_sign::FillSignDraft::from_saved(initials, *saved)
                        : fill_sign::FillSignDraft::from_name(initials, app.author);
    show_dialog(app, command_id, Dialog::Signature);
}

void apply_signature_creator_actions(App& app, const fill_sign::CreatorActions& actions) {
    if (actions.apply) apply_creator(app);
    if (actions.browse) pick_signature_image(app);
}

void pick_signature_image(App& app) {
    update_dialog_generation(app);
    SignatureCreatorState& state = creator_state(app);
    const bool photo = state.draft.tab() == fill_sign::CreatorTab::Scan;
    const bool initials = state.draft.for_initials;
    const std::uint64_t generation = app.dialog_generation;
    show_file_dialog(app, photo ? pickers::signature_photo_request() : pickers::signature_image_request(), std::nullopt,
                         [generation, photo, initials](App& a, std::vector<std::filesystem::path> paths) {
                             if (paths.empty() || !creator_open(a) || a.dialog_generation != generation) return;
                             const fill_sign::FillSignDraft& draft = a.signature_creator->draft;
                             const bool on_scan = draft.tab() == fill_sign::CreatorTab::Scan;
                             if (draft.for_initials != initials || on_scan != photo) return;
                             read_for_creator(a, paths.front(), photo);
                         });
}

void import_signature_image(App& app, std::expected<engine::SignatureImage, std::string> picture) {
    if (!picture) return app.show_toast_fmt("Couldn't import the signature image: {e}", {{"e", picture.error()}});
    creator_state(app).draft.picture = std::move(*picture);
    app.toast.reset();
}

void use_signature_photo(App& app, std::expected<fill_sign::PhotoScan, std::string> answer) {
    if (!answer) return app.show_toast_fmt("Couldn't use the photo: {e}", {{"e", answer.error()}});
    SignatureCreatorState& state = creator_state(app);
    // The old scan's worker, if any, answers into a mailbox nobody holds.
    state.draft.scan = std::move(*answer);
    state.draft.picture.reset();
    fill_sign::start_scan(state.draft.scan, fill_sign::ScanPlace{state.draft.picture, state.starter, repaint_of(app)},
                          true);
    app.toast.reset();
}

bool drop_on_signature_creator(App& app, const std::vector<std::string>& paths) {
    if (!creator_open(app) || paths.empty()) return false;
    const fill_sign::CreatorTab tab = app.signature_creator->draft.tab();
    if (tab != fill_sign::CreatorTab::Image && tab != fill_sign::CreatorTab::Scan) return false;
    update_dialog_generation(app);
    read_for_creator(app, paths.front(), tab == fill_sign::CreatorTab::Scan);
    return true;
}

void take_signature_creator_reads(App& app) {
    if (!app.signature_creator) return;
    for (CreatorFileRead& read : app.signature_creator->reads->take_all()) {
        // Used only while the same creator shows the same kind and tab.
        if (!creator_open(app) || app.dialog_generation != read.generation) continue;
        const fill_sign::FillSignDraft& draft = app.signature_creator->draft;
        if (draft.for_initials != read.initials || (draft.tab() == fill_sign::CreatorTab::Scan) != read.photo) continue;
        if (auto* error = std::get_if<std::string>(&read.result)) {
            if (read.photo) {
                use_signature_photo(app, std::unexpected(std::move(*error)));
            } else {
                import_signature_image(app, std::unexpected(std::move(*error)));
            }
        } else if (auto* scan = std::get_if<fill_sign::PhotoScan>(&read.result)) {
            use_signature_photo(app, std::move(*scan));
        } else {
            import_signature_image(app, std::move(std::get<engine::SignatureImage>(read.result)));
        }
    }
}

}  // namespace zantorel::gui::app
