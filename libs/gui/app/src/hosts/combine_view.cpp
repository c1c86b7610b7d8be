#include "zantorel/gui/app/hosts/combine_view.hpp"

#include <algorithm>
#include <set>

#include "zantorel/base/gcc_diagnostics.hpp"
#include "zantorel/gui/app/documents/combining.hpp"
#include "zantorel/gui/combine/layout.hpp"
#include "zantorel/gui/combine/thumbnails.hpp"
#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/shell/gl_textures.hpp"

namespace zantorel::gui::app {

namespace {

using combine::CombineFile;
using CollisionKey = CombineWork::CollisionKey;

CollisionKey collision_key(const combine::CombineState& state) {
    CollisionKey key;
    for (const CombineFile& row : state.rows) {
        key.ids.push_back(row.id);
        key.passwords.push_back(row.password != nullptr);
    }
    return key;
}

// The names each row's file would have renamed, worked out on a job for the first row of
// each source; a result for rows that changed meanwhile is dropped.
void check_field_names(App& app) {
    CombineWork& work = app.combine_work;
    const CollisionKey key = collision_key(app.combine);
    if (work.collisions_key == key || work.collisions_running == key) return;
    if (app.combine.rows.empty()) {
        work.collisions_key = key;
        work.collisions.clear();
        return;
    }
    struct Source {
        std::uint64_t source_key = 0;
        engine::CombineInput input;
        combine::Password password;
    };
    std::vector<Source> sources;
    std::set<std::uint64_t> seen;
    for (const CombineFile& row : app.combine.rows)
        if (seen.insert(row.source_key).second) sources.push_back({row.source_key, {row.name, row.pdf_bytes, {}}, row.password});
    work.collisions_running = key;
    using Found = std::map<std::uint64_t, std::vector<std::string>>;
    auto started = start_combine_job<Found>(
        app, std::string(i18n::tr("Checking form fields\u2026")), false,
        [sources = std::move(sources)](engine::JobControl&) {
            std::vector<engine::CombineInput> inputs;
            std::vector<std::optional<std::string>> passwords;
            for (const Source& s : sources) {
                inputs.push_back(s.input);
                passwords.push_back(combine::password_text(s.password));
            }
            const engine::Engine engine;
            const auto renames = engine.combine_field_renames(inputs, passwords);
            for (std::optional<std::string>& p : passwords)
                if (p) std::fill(p->begin(), p->end(), '\0');
            Found found;
            for (std::size_t i = 0; i < sources.size() && i < renames.size(); ++i)
                for (const auto& [old_name, new_name] : renames[i]) found[sources[i].source_key].push_back(old_name);
            return found;
        },
        [key](App& a, engine::JobResult, Found found) {
            CombineWork& w = a.combine_work;
            if (w.collisions_running != key) return;
            w.collisions_running.reset();
            w.collisions_key = key;
            w.collisions.clear();
            for (const CombineFile& row : a.combine.rows)
                if (auto it = found.find(row.source_key); it != found.end()) w.collisions[row.id] = it->second;
        },
        // A check that threw finds nothing and is not tried again for the same rows.
        [key](App& a, engine::JobResult, const engine::EngineError&) {
            CombineWork& w = a.combine_work;
            if (w.collisions_running != key) return;
            w.collisions_running.reset();
            w.collisions_key = key;
            w.collisions.clear();
        });
    if (!started) work.collisions_running.reset();
}

std::pair<std::uint64_t, std::uint64_t> contents_key(const CombineFile& a, const CombineFile& b) {
    return std::minmax(a.source_key, b.source_key);
}

// Two sources whose contents are compared on the job.
struct ContentsPair {
    std::pair<std::uint64_t, std::uint64_t> key;
    base::SharedBytes first, second;
};
using ComparedContents = std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, bool>>;

// Compares the pairs not known yet on a job; the rows are flagged again once it is in.
void compare_contents(App& app, std::vector<ContentsPair> pairs) {
    CombineWork& work = app.combine_work;
    if (pairs.empty() || work.contents_running) return;
    work.contents_running = true;
    const auto taken = [](App& a, ComparedContents compared) {
        CombineWork& w = a.combine_work;
        w.contents_running = false;
        for (const auto& [key, same] : compared) w.same_contents[key] = same;
        a.combine.duplicates.reset();
    };
    auto started = start_combine_job<ComparedContents>(
        app, std::string(), false,
        [pairs = std::move(pairs)](engine::JobControl&) {
            ComparedContents compared;
            for (const ContentsPair& p : pairs)
                compared.emplace_back(p.key, std::ranges::equal(p.first.view(), p.second.view()));
            return compared;
        },
        [taken](App& a, engine::JobResult, ComparedContents compared) { taken(a, std::move(compared)); },
        // A comparison that failed counts the sources as apart.
        [taken](App& a, engine::JobResult, const engine::EngineError&) { taken(a, {}); });
    if (!started) work.contents_running = false;
}

// The rows "Added more than once", worked out again after every change of the list; the
// contents of sources of the same name and size are compared once, on a job.
void flag_duplicates(App& app) {
    combine::CombineState& s = app.combine;
    if (s.duplicates && s.duplicates->first == s.revision) return;
    std::vector<ContentsPair> unknown;
    const CombineWork& work = app.combine_work;
    const auto same = [&](const CombineFile& a, const CombineFile& b) -> std::optional<bool> {
        const auto key = contents_key(a, b);
        if (const auto found = work.same_contents.find(key); found != work.same_contents.end()) return found->second;
        if (std::ranges::none_of(unknown, [&](const ContentsPair& p) { return p.key == key; }))
            unknown.push_back({key, a.source_bytes, b.source_bytes});
        return std::nullopt;
    };
    s.duplicates = std::pair(s.revision, std::make_shared<const std::vector<bool>>(combine::duplicate_rows(s.rows, same)));
    compare_contents(app, std::move(unknown));
}

// The page selections that no longer name a page card go, and so do ids of rows gone.
void clean_selections(App& app) {
    combine::CombineState& s = app.combine;
    std::erase_if(s.selected, [&](std::uint64_t id) { return !s.row(id); });
    std::erase_if(s.expanded, [&](std::uint64_t id) { return !s.row(id); });
    if (app.combine_view == settings::CombineView::List) {
        s.selected_pages.clear();
    } else {
        std::erase_if(s.selected_pages, [&](const combine::PagePosition& p) {
            CombineFile* row = s.row(p.first);
            if (!row || !s.expanded.contains(p.first) || !row->readable()) return true;
            const auto taken = row->range.pages();
            return !taken || p.second >= taken->count;
        });
    }
    if (s.selected_pages.empty()) s.page_anchor.reset();
}

canvas::TextureFactory* thumbnail_textures(App& app) {
    CombineWork& work = app.combine_work;
    if (!work.thumbnail_textures && app.page_view)
        work.thumbnail_textures = std::make_unique<shell::GlTextureFactory>(static_cast<int>(app.max_texture_side()));
    return work.thumbnail_textures.get();
}

}  // namespace

void poll_combine_thumbnails(App& app, Context& ctx) {
    combine::ThumbnailServices services;
    services.now = ctx.time();
    services.max_texture_side = app.max_texture_side();
    services.textures = thumbnail_textures(app);
    services.repainter = ctx.repainter().get();
    app.combine.thumbnails.poll(services, combine::combine_keep_test(app.combine));
}

combine::CombineViewInput combine_view_input(App& app, bool files_hovering) {
    combine::CombineState& s = app.combine;
    combine::CombineViewInput input;
    input.files_hovering = files_hovering;
    input.palette_open = app.palette_open;
    input.view = app.combine_view;
    input.zoom = app.combine_zoom;
    input.max_texture_side = app.max_texture_side();
    check_field_names(app);
    flag_duplicates(app);
    input.duplicates = s.duplicates->second;
    clean_selections(app);
    for (CombineFile& row : s.rows) {
        input.pages.push_back(row.range.pages());
        const auto found = app.combine_work.collisions.find(row.id);
        input.collisions.push_back(found != app.combine_work.collisions.end() ? found->second
                                                                              : std::vector<std::string>{});
    }
    input.blocker = combine::combine_blocker(s.rows, input.pages);
    for (std::size_t i = 0; i < app.tabs.size(); ++i)
        if (const engine::OpenDocument* doc = app.engine.document(app.tabs[i].doc_id))
            input.open_documents.push_back({i, doc->name()});
    input.running = combine_running(app);
    input.can_undo = !input.running && !s.drag && !s.undo.empty();
    input.can_redo = !input.running && !s.drag && !s.redo.empty();
    return input;
}

void apply_combine_view_output(App& app, combine::CombineViewOutput out) {
    combine::CombineState& s = app.combine;
    if (out.view) app.combine_view = *out.view;
    if (out.zoom) app.combine_zoom = *out.zoom;
    if (out.begin_edit) s.pending_snapshot = combine::take_snapshot(s);
    if (out.commit_edit)
        if (std::optional<combine::CombineSnapshot> pending = std::exchange(s.pending_snapshot, std::nullopt))
            combine::push_combine_snapshot(s, std::move(*pending));
    if (out.unlock_closed) s.unlock_prompt.reset();
    if (out.action) apply_combine_action(app, *out.action);
    if (out.command) app.run_command(*out.command);
    if (out.combine_pressed) {
        const bool unreadable = std::ranges::any_of(s.rows, [](const CombineFile& r) { return r.unreadable(); });
        if (unreadable) s.skip_notice = true;
        else run_combine(app);
    }
    if (out.skip) {
        s.skip_notice = false;
        if (*out.skip == combine::SkipAnswer::CombineTheRest) run_combine(app);
    }
    if (out.add_files) pick_combine_files(app);
    if (out.add_folder) choose_combine_folder(app, *out.add_folder);
    if (!out.add_documents.empty()) add_open_documents_to_combine(app, out.add_documents);
}

void draw_combine_view(App& app, Context& ctx) {
    combine::CombineViewInput input = combine_view_input(app, ctx.input().files_hovering);
    combine::CombineViewOutput out = combine::combine_view_ui(ctx, app.combine, app.combine_columns, input);
    apply_combine_view_output(app, std::move(out));
}

std::optional<CombinePreviewSummary> combine_preview_summary(const App& app) {
    const combine::CombineState& s = app.combine;
    if (!s.preview.open()) return std::nullopt;
    const CombineFile* row = s.row(*s.preview.id);
    if (!row || !s.preview.page) return std::nullopt;
    return CombinePreviewSummary{row->name, *s.preview.page, s.thumbnails.status(combine::kPreviewKey)};
}

// GCC 12 follows the pushed status into the alternatives the move does not read
// and says they may be used uninitialized.
ZT_GCC_MAYBE_UNINITIALIZED_OFF
std::vector<combine::ThumbnailStatus> combine_thumbnail_states(const App& app) {
    std::vector<combine::ThumbnailStatus> states;
    for (const CombineFile& row : app.combine.rows) {
        const std::optional<std::uint64_t> first = row.readable() ? row.range.first_page() : std::nullopt;
        if (!first) states.push_back(combine::StatusNone{});
        else states.push_back(app.combine.thumbnails.status({row.source_key, *first}));
    }
    return states;
}
ZT_GCC_MAYBE_UNINITIALIZED_ON

}  // namespace zantorel::gui::app
