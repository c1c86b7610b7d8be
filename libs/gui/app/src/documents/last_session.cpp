#include "zantorel/gui/app/documents/last_session.hpp"

#include <filesystem>
#include <optional>
#include <set>
#include <utility>

#include "zantorel/gui/app/app.hpp"
#include "zantorel/gui/app/documents/opening.hpp"

namespace zantorel::gui::app {

namespace {

namespace fs = std::filesystem;

bool already_open(const App& app, const std::string& canonical) {
    for (const canvas::DocumentTab& tab : app.tabs) {
        const engine::OpenDocument* doc = app.engine.document(tab.doc_id);
        if (doc && doc->path() && canonical_path(*doc->path()) == canonical) return true;
    }
    return false;
}

std::size_t prompt_count(const App& app) {
    return (app.password_prompt ? 1 : 0) + app.waiting_password_prompts.size();
}

// Only the first password prompt stays: one raised by this open while another is up
// (from before the restore or from an earlier entry) goes, and its document stays closed.
void drop_later_prompt(App& app, std::size_t before) {
    if (before == 0) return;
    while (prompt_count(app) > before && !app.waiting_password_prompts.empty()) app.waiting_password_prompts.pop_back();
}

}  // namespace

std::string canonical_path(const std::string& path) {
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    return ec ? path : resolved.string();
}

void restore_last_session(App& app, const std::vector<std::string>& start_paths) {
    const settings::LastSession session = std::exchange(app.last_session, settings::LastSession{});
    if (!app.reopen_last_session) return;
    std::set<std::string, std::less<>> skipped;
    for (const std::string& path : start_paths) skipped.insert(canonical_path(path));
    for (const recovery::RecoveryMeta& meta : app.recovery.recoverable)
        if (meta.path) skipped.insert(canonical_path(*meta.path));
    std::optional<std::size_t> to_activate;
    for (const settings::LastSessionFile& entry : session.files) {
        const std::string path = canonical_path(entry.path);
        if (skipped.contains(path)) continue;
        std::error_code ec;
        if (!fs::exists(entry.path, ec)) continue;
        if (already_open(app, path)) continue;
        const std::size_t tabs_before = app.tabs.size();
        const std::size_t prompts_before = prompt_count(app);
        open_file(app, entry.path);
        drop_later_prompt(app, prompts_before);
        if (app.tabs.size() <= tabs_before) continue;  // queued, refused or waiting for its password
        const std::size_t tab = app.tabs.size() - 1;
        const engine::OpenDocument* doc = app.engine.document(app.tabs[tab].doc_id);
        const std::size_t pages = doc ? doc->summary().page_count() : 0;
        if (pages > 0) app.tabs[tab].go_to_page(std::min<std::size_t>(entry.page, pages - 1));
        if (session.active && canonical_path(*session.active) == path) to_activate = tab;
    }
    if (to_activate) app.active_tab = *to_activate;
}

settings::LastSession capture_last_session(const App& app) {
    settings::LastSession session;
    for (std::size_t i = 0; i < app.tabs.size() && session.files.size() < settings::kLastSessionLimit; ++i) {
        const engine::OpenDocument* doc = app.engine.document(app.tabs[i].doc_id);
        if (!doc || !doc->path()) continue;
        const std::string path = canonical_path(*doc->path());
        session.files.push_back({path, app.tabs[i].current_page});
        if (app.active_tab == i) session.active = path;
    }
    return session;
}

}  // namespace zantorel::gui::app
