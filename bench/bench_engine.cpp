// links: zt_engine
// Engine timings on one file.
//   bench_engine first-page FILE   opens the bytes through the engine (Engine::open) and
//                                  draws page 1 at 72 dpi through the document's pool
//   bench_engine edit-save FILE    opens, then times one SetDocumentInfo edit plus an
//                                  incremental save_bytes
//   bench_engine rotate FILE       opens and draws page 1, then times rotating page 1
//                                  by 90 degrees: the edit, the refresh and page 1
//                                  drawn again, with where the time goes
//   bench_engine rotate-save FILE OUT   opens, rotates page 1 by 90 degrees and writes
//                                  save_bytes to OUT (the whole run is timed outside)
//   bench_engine split FILE DIR    opens and writes every page as a file of its own
//   bench_engine combine A B OUT   writes the pages of A then B as one file
//   bench_engine tree-lists FILE   the open's reads from the object tree one by one, each
//                                  on a fresh tree, best of three: the tree itself, the
//                                  comment layer's links, the form, the added items and
//                                  the signatures
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "document_state.hpp"
#include "services.hpp"
#include "zantorel/annot/link_listing.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/engine/engine.hpp"

using namespace zantorel;
using Clock = std::chrono::steady_clock;

static double ms_since(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// Page 1 drawn at 72 dpi through the document's pool; false when drawing failed.
static bool draw_first_page(const engine::OpenDocument& doc) {
    render::RasterRequest request;
    request.page = 0;
    request.scale = 1.0f;
    doc.render()->submit({request});
    std::optional<render::RenderOutput> out;
    while (!(out = doc.render()->poll())) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (out->error) std::fprintf(stderr, "render: %s\n", out->error->c_str());
    return !out->error;
}

// Page 1 turned by 90 degrees in a copy of the object tree, as the page organiser's
// rotation does it: the page dictionary gets the new /Rotate.
static bool rotate_first_page(cos::Document& document) {
    const auto pages = content::list_pages(document);
    if (pages.empty()) return false;
    const cos::ObjectId id = pages.front().id;
    const int turned = (content::page_rotation(pages.front().dict, document) + 90) % 360;
    auto object = document.get_object(id.number);
    if (!object || !object->as_dictionary()) return false;
    cos::Object page = *object;
    page.as_dictionary_mut()->set("Rotate", cos::Object::from_i32(turned));
    document.set_object(id.number, id.generation, std::move(page));
    return true;
}

// Rotates page 1 through the engine and draws it again. While the page organiser
// is not part of the build, the engine answers the RotatePages request with "not
// available yet"; the same steps then run on the engine's own document state: the
// change on a working copy, the full refresh of a change of kind Anything, and the
// redraw.
static int rotate(engine::Engine& eng, engine::DocId id, double open_ms) {
    const engine::OpenDocument& doc = *eng.document(id);
    if (!draw_first_page(doc)) return 1;
    const auto t0 = Clock::now();
    auto edited = eng.apply_edit(id, engine::edits::RotatePages{{0}, 90});
    const char* path = "RotatePages";
    if (!edited) {
        if (edited.error().message().find("not available yet") == std::string::npos) {
            std::fprintf(stderr, "edit: %s\n", edited.error().message().c_str());
            return 1;
        }
        path = "working copy + refresh (RotatePages not available yet)";
        engine::DocumentState& state = engine::document_state(const_cast<engine::OpenDocument&>(doc));
        cos::Document working = state.editor->document;
        if (!rotate_first_page(working)) return 1;
        state.editor->document = std::move(working);
        if (auto refreshed = state.refresh(); !refreshed) {
            std::fprintf(stderr, "refresh: %s\n", refreshed.error().message().c_str());
            return 1;
        }
    }
    const double edit_ms = ms_since(t0);
    const auto t1 = Clock::now();
    if (!draw_first_page(doc)) return 1;
    const double draw_ms = ms_since(t1);
    const double total_ms = ms_since(t0);
    // Where the time goes: the two whole-document steps of the refresh, timed again.
    const auto t2 = Clock::now();
    auto saved = engine::services::save_document(doc.editor()->document, cos::SaveOptions{});
    const double save_ms = ms_since(t2);
    if (!saved) return 1;
    const base::SharedBytes saved_bytes(std::move(*saved));
    const auto t3 = Clock::now();
    auto layout = engine::services::load_page_layout(saved_bytes, std::nullopt);
    const double layout_ms = ms_since(t3);
    if (!layout) return 1;
    std::printf("%.1f ms (open %.1f ms; %s %.1f ms, page 1 redrawn %.1f ms; of the refresh: saving %.1f ms, "
                "page layout of the new bytes %.1f ms, %zu pages)\n",
                total_ms, open_ms, path, edit_ms, draw_ms, save_ms, layout_ms, layout->pages.size());
    return 0;
}

static bool write_out(const std::string& path, const base::SharedBytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

static std::optional<base::SharedBytes> read_shared(const char* path) {
    auto bytes = base::read_file(path);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return std::nullopt;
    }
    return base::SharedBytes(std::move(*bytes));
}

// Each of the open's reads from the object tree on a tree of its own, so that none
// finds the objects another one loaded.
static int tree_lists(const char* path) {
    auto bytes = read_shared(path);
    if (!bytes) return 1;
    const auto fresh_tree = [&] { return cos::Document::open(*bytes, std::nullopt); };
    if (!fresh_tree()) return 1;
    const auto best_of_three = [&](auto step) {
        double best = 1e18;
        for (int run = 0; run < 3; ++run) {
            auto tree = fresh_tree();
            const auto t0 = Clock::now();
            step(*tree);
            best = std::min(best, ms_since(t0));
        }
        return best;
    };
    std::size_t links = 0, fields = 0, added = 0, signatures = 0;
    const auto t0 = Clock::now();
    (void)fresh_tree();
    const double tree_ms = ms_since(t0);
    const double links_ms = best_of_three([&](const cos::Document& d) { links = annot::list_links(d).size(); });
    const double form_ms = best_of_three([&](const cos::Document& d) { fields = engine::services::read_form(d).fields.size(); });
    // The two as the open reads them: the link walk notes the annotations that are no
    // widgets, and the form does not load those again.
    const double shared_ms = best_of_three([&](const cos::Document& d) {
        std::vector<bool> not_widgets;
        links = annot::list_links(d, not_widgets).size();
        fields = engine::services::read_form(d, not_widgets).fields.size();
    });
    const double added_ms = best_of_three([&](const cos::Document& d) { added = engine::services::collect_added_items(d).items.size(); });
    const auto trusted = std::make_shared<const std::vector<engine::Certificate>>();
    const double signatures_ms = best_of_three([&](const cos::Document& d) {
        engine::ValidationCache cache;  // a fresh one each time, as a first opening has
        signatures = engine::services::validate_signatures(d, *bytes, trusted, cache, std::nullopt).size();
    });
    std::printf("tree %.1f ms; links %.1f ms (%zu); form %.1f ms (%zu fields); links then form in one walk %.1f ms; "
                "added items %.1f ms (%zu); signatures %.1f ms (%zu)\n",
                tree_ms, links_ms, links, form_ms, fields, shared_ms, added_ms, added, signatures_ms, signatures);
    return 0;
}

// The file-producing modes: each runs one whole job, timed from outside.
static int produce(const std::string& mode, int argc, char** argv) {
    engine::Engine eng;
    if (mode == "combine") {
        auto a = read_shared(argv[2]);
        auto b = read_shared(argv[3]);
        if (!a || !b) return 1;
        auto combined = eng.combine_files({{"a.pdf", *a, std::nullopt}, {"b.pdf", *b, std::nullopt}}, {}, {});
        if (!combined) {
            std::fprintf(stderr, "combine: %s\n", combined.error().message().c_str());
            return 1;
        }
        return write_out(argv[4], *combined) ? 0 : 1;
    }
    auto bytes = read_shared(argv[2]);
    if (!bytes) return 1;
    auto id = eng.open(engine::OpenRequest::file_bytes("bench.pdf", std::nullopt, *bytes, std::nullopt));
    if (!id) {
        std::fprintf(stderr, "open: %s\n", id.error().message().c_str());
        return 1;
    }
    if (mode == "rotate-save") {
        if (auto edited = eng.apply_edit(*id, engine::edits::RotatePages{{0}, 90}); !edited) {
            std::fprintf(stderr, "edit: %s\n", edited.error().message().c_str());
            return 1;
        }
        auto saved = eng.save_bytes(*id, engine::SaveMode::Incremental);
        if (!saved) return 1;
        return write_out(argv[3], *saved) ? 0 : 1;
    }
    auto parts = eng.split_at(*id, engine::SplitEvery{1});
    if (!parts) {
        std::fprintf(stderr, "split: %s\n", parts.error().message().c_str());
        return 1;
    }
    for (const engine::SplitPart& part : *parts)
        if (!write_out(std::string(argv[3]) + "/part-" + std::to_string(part.first_page) + ".pdf", part.bytes)) return 1;
    (void)argc;
    return 0;
}

int main(int argc, char** argv) {
    if (argc >= 2) {
        const std::string mode = argv[1];
        if ((mode == "rotate-save" || mode == "split") && argc == 4) return produce(mode, argc, argv);
        if (mode == "combine" && argc == 5) return produce(mode, argc, argv);
    }
    if (argc == 3 && std::string(argv[1]) == "tree-lists") return tree_lists(argv[2]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_engine first-page|edit-save|rotate|tree-lists FILE | rotate-save|split FILE OUT | combine A B OUT\n");
        return 2;
    }
    const std::string mode = argv[1];
    const auto t_read = Clock::now();
    auto bytes = base::read_file(argv[2]);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return 1;
    }
    base::SharedBytes shared(std::move(*bytes));
    engine::Engine eng;
    const auto t0 = Clock::now();
    auto id = eng.open(engine::OpenRequest::file_bytes("bench.pdf", std::nullopt, shared, std::nullopt));
    if (!id) {
        std::fprintf(stderr, "open: %s\n", id.error().message().c_str());
        return 1;
    }
    const double open_ms = ms_since(t0);
    if (mode == "first-page") {
        const engine::OpenDocument* doc = eng.document(*id);
        render::RasterRequest request;
        request.page = 0;
        request.scale = 1.0f;
        doc->render()->submit({request});
        std::optional<render::RenderOutput> out;
        while (!(out = doc->render()->poll())) std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (out->error) {
            std::fprintf(stderr, "render: %s\n", out->error->c_str());
            return 1;
        }
        std::printf("open %.1f ms, first page %ux%u drawn %.1f ms after the bytes (read %.1f ms)\n", open_ms,
                    out->width, out->height, ms_since(t0), std::chrono::duration<double, std::milli>(t0 - t_read).count());
        return 0;
    }
    if (mode == "rotate") return rotate(eng, *id, open_ms);
    if (mode == "edit-save") {
        const auto t1 = Clock::now();
        auto edited = eng.apply_edit(*id, engine::edits::SetDocumentInfo{"Title", "Benchmark title"});
        if (!edited) {
            std::fprintf(stderr, "edit: %s\n", edited.error().message().c_str());
            return 1;
        }
        const double edit_ms = ms_since(t1);
        const auto t2 = Clock::now();
        auto saved = eng.save_bytes(*id, engine::SaveMode::Incremental);
        if (!saved) {
            std::fprintf(stderr, "save: %s\n", saved.error().message().c_str());
            return 1;
        }
        const double save_ms = ms_since(t2);
        std::printf("open %.1f ms; SetDocumentInfo %.2f ms + incremental save_bytes %.2f ms = %.2f ms (%zu -> %zu bytes)\n",
                    open_ms, edit_ms, save_ms, edit_ms + save_ms, shared.size(), saved->size());
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
