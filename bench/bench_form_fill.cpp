// links: zt_forms zt_engine zt_cos zt_base
// Fills in the text fields p{page}_in{i} of a generated form by name and saves the
// document as an incremental update, the way a user's values reach a document:
//   library: one set_field_value per field on one open document (each set reads the
//            form model and recalculates the form), then one save;
//   engine:  the same values as one batch of "Fill in" edits through the engine, then
//            the engine's save;
//   each:    the same values as one "Fill in" edit each through the engine, as a user
//            fills the fields one after another (each its own step of the history),
//            then the engine's save;
//   undo:    100 values as one "Fill in" edit each through the engine, then the 100
//            steps undone and redone one by one (the time of the undos and redos
//            printed apart), then the engine's save;
//   one:     one value through the engine's "Fill in" edit, as the field editor
//            commits it, then the engine's incremental save;
//   open:    the document only opened through the engine, as the editor opens it (any
//            document: PAGES and OUT are not used), its time and the fields of the
//            signature reports made at opening printed.
// Two floors of "one", for what the libraries below the engine take:
//   form-one:   the same value through the form library alone (its recalculation and
//               faces included) on an object tree, saved as an incremental update;
//   object-one: the object layer alone: the field's /V set in the object found by
//               the form's first /Fields entry, no recalculation and no face, saved
//               as an incremental update.
// Prints the fields set and the seconds taken from opening to the written file.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/forms/values.hpp"

using namespace zantorel;

namespace {

constexpr int kFieldsPerPage = 40;

std::string field_name(int page, int i) { return "p" + std::to_string(page) + "_in" + std::to_string(i); }
std::string field_text(int n) { return std::to_string(n % 97) + "." + std::to_string(n % 10); }

int library_fill(const base::SharedBytes& bytes, int pages, const char* out) {
    auto document = cos::Document::open(bytes, std::nullopt);
    if (!document) {
        std::fprintf(stderr, "%s\n", document.error().message().c_str());
        return 1;
    }
    int n = 0;
    for (int page = 0; page < pages; ++page)
        for (int i = 0; i < kFieldsPerPage; ++i, ++n)
            if (auto set = forms::set_field_value(*document, field_name(page, i), forms::FieldValue::Text{field_text(n)});
                !set) {
                std::fprintf(stderr, "%s\n", set.error().message().c_str());
                return 1;
            }
    auto saved = document->save(cos::SaveOptions{});
    if (!saved || !base::write_file_atomic(out, *saved)) return 1;
    return n;
}

int engine_fill(const base::SharedBytes& bytes, int pages, const char* out) {
    engine::Engine engine;
    auto id = engine.open(engine::OpenRequest::file_bytes("form.pdf", std::nullopt, bytes, std::nullopt));
    if (!id) {
        std::fprintf(stderr, "%s\n", id.error().message().c_str());
        return 1;
    }
    engine::edits::Batch batch{"Fill in the form", {}};
    int n = 0;
    for (int page = 0; page < pages; ++page)
        for (int i = 0; i < kFieldsPerPage; ++i, ++n)
            batch.edits.push_back(engine::edits::FillField{field_name(page, i), forms::FieldValue::Text{field_text(n)}});
    if (auto applied = engine.apply_edit(*id, std::move(batch)); !applied) {
        std::fprintf(stderr, "%s\n", applied.error().message().c_str());
        return 1;
    }
    auto saved = engine.save_bytes(*id, engine::SaveMode::Incremental);
    if (!saved || !base::write_file_atomic(out, saved->view())) return 1;
    return n;
}

int engine_fill_each(const base::SharedBytes& bytes, int pages, const char* out) {
    engine::Engine engine;
    auto id = engine.open(engine::OpenRequest::file_bytes("form.pdf", std::nullopt, bytes, std::nullopt));
    if (!id) {
        std::fprintf(stderr, "%s\n", id.error().message().c_str());
        return 1;
    }
    int n = 0;
    for (int page = 0; page < pages; ++page)
        for (int i = 0; i < kFieldsPerPage; ++i, ++n)
            if (auto applied = engine.apply_edit(*id, engine::edits::FillField{field_name(page, i),
                                                                               forms::FieldValue::Text{field_text(n)}});
                !applied) {
                std::fprintf(stderr, "%s\n", applied.error().message().c_str());
                return 1;
            }
    auto saved = engine.save_bytes(*id, engine::SaveMode::Incremental);
    if (!saved || !base::write_file_atomic(out, saved->view())) return 1;
    return n;
}

int engine_fill_undo(const base::SharedBytes& bytes, const char* out) {
    using Clock = std::chrono::steady_clock;
    constexpr int kSteps = 100;
    engine::Engine engine;
    auto id = engine.open(engine::OpenRequest::file_bytes("form.pdf", std::nullopt, bytes, std::nullopt));
    if (!id) return 1;
    for (int n = 0; n < kSteps; ++n)
        if (!engine.apply_edit(*id, engine::edits::FillField{field_name(n / kFieldsPerPage, n % kFieldsPerPage),
                                                             forms::FieldValue::Text{field_text(n)}}))
            return 1;
    const auto t0 = Clock::now();
    for (int n = 0; n < kSteps; ++n)
        if (!engine.undo(*id)) return 1;
    const auto t1 = Clock::now();
    for (int n = 0; n < kSteps; ++n)
        if (!engine.redo(*id)) return 1;
    const auto t2 = Clock::now();
    std::fprintf(stderr, "undo %.2f ms a step, redo %.2f ms a step\n",
                 std::chrono::duration<double, std::milli>(t1 - t0).count() / kSteps,
                 std::chrono::duration<double, std::milli>(t2 - t1).count() / kSteps);
    auto saved = engine.save_bytes(*id, engine::SaveMode::Incremental);
    if (!saved || !base::write_file_atomic(out, saved->view())) return 1;
    return kSteps;
}

// The fields set (1), or 0 on failure.
int engine_fill_one(const base::SharedBytes& bytes, const char* out) {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    const auto t0 = Clock::now();
    engine::Engine engine;
    auto id = engine.open(engine::OpenRequest::file_bytes("form.pdf", std::nullopt, bytes, std::nullopt));
    const auto t1 = Clock::now();
    if (!id) {
        std::fprintf(stderr, "%s\n", id.error().message().c_str());
        return 0;
    }
    if (auto applied = engine.apply_edit(*id, engine::edits::FillField{field_name(0, 0), forms::FieldValue::Text{"12.5"}});
        !applied) {
        std::fprintf(stderr, "%s\n", applied.error().message().c_str());
        return 0;
    }
    const auto t2 = Clock::now();
    auto saved = engine.save_bytes(*id, engine::SaveMode::Incremental);
    if (!saved || !base::write_file_atomic(out, saved->view())) return 0;
    std::fprintf(stderr, "open %.1f ms, commit %.1f ms, save %.1f ms\n", ms(t0, t1), ms(t1, t2), ms(t2, Clock::now()));
    return 1;
}

// 1 once the document opened, 0 on failure.
int engine_open(const base::SharedBytes& bytes) {
    const auto t0 = std::chrono::steady_clock::now();
    engine::Engine engine;
    auto id = engine.open(engine::OpenRequest::file_bytes("form.pdf", std::nullopt, bytes, std::nullopt));
    if (!id) {
        std::fprintf(stderr, "%s\n", id.error().message().c_str());
        return 0;
    }
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const auto& reports = *engine.document(*id)->signature_reports();
    std::fprintf(stderr, "open %.1f ms, %zu signature report(s):", took, reports.size());
    for (const engine::SignatureReport& report : reports) std::fprintf(stderr, " %s", report.field_name.c_str());
    std::fprintf(stderr, "\n");
    return 1;
}

// The floors: the fields set (1), or 0 on failure.
int form_fill_one(const base::SharedBytes& bytes, const char* out) {
    auto document = cos::Document::open(bytes, std::nullopt);
    if (!document) return 0;
    if (!forms::set_field_value(*document, field_name(0, 0), forms::FieldValue::Text{"12.5"})) return 0;
    auto saved = document->save(cos::SaveOptions{});
    return saved && base::write_file_atomic(out, *saved) ? 1 : 0;
}

int object_fill_one(const base::SharedBytes& bytes, const char* out) {
    auto document = cos::Document::open(bytes, std::nullopt);
    if (!document) return 0;
    const auto catalog = document->catalog_id();
    if (!catalog) return 0;
    const auto root = document->resolved_dictionary(cos::Object::reference(*catalog));
    const cos::Object* acro = root ? root->get("AcroForm") : nullptr;
    const auto form = acro ? document->resolved_dictionary(*acro) : std::nullopt;
    const cos::Object* fields = form ? form->get("Fields") : nullptr;
    const auto list = fields ? document->resolve(*fields) : nullptr;
    const cos::Array* items = list ? list->as_array() : nullptr;
    if (!items || items->empty() || !items->front().as_reference()) return 0;
    const cos::ObjectId field = *items->front().as_reference();
    if (!document->edit_in_place(field, [](cos::Dictionary& d) {
            d.set("V", cos::Object::string(cos::PdfString::literal(std::string_view("12.5"))));
        }))
        return 0;
    auto saved = document->save(cos::SaveOptions{});
    return saved && base::write_file_atomic(out, *saved) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: bench_form_fill library|engine|each|undo|one|open|form-one|object-one FILE PAGES OUT\n");
        return 2;
    }
    const std::string_view mode = argv[1];
    const auto t0 = std::chrono::steady_clock::now();
    auto bytes = base::read_file(argv[2]);
    if (!bytes) {
        std::fprintf(stderr, "%s\n", bytes.error().c_str());
        return 1;
    }
    const int pages = std::atoi(argv[3]);
    const base::SharedBytes shared(std::move(*bytes));
    const bool one = mode == "one" || mode == "open" || mode == "form-one" || mode == "object-one";
    const int set = mode == "one"          ? engine_fill_one(shared, argv[4])
                    : mode == "open"       ? engine_open(shared)
                    : mode == "form-one"   ? form_fill_one(shared, argv[4])
                    : mode == "object-one" ? object_fill_one(shared, argv[4])
                    : mode == "engine"     ? engine_fill(shared, pages, argv[4])
                    : mode == "each"       ? engine_fill_each(shared, pages, argv[4])
                    : mode == "undo"       ? engine_fill_undo(shared, argv[4])
                                           : library_fill(shared, pages, argv[4]);
    if (set < 1 || (set == 1 && !one)) return 1;  // the fills report failure as 1 field or none
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s: %d fields set and saved in %.3f s\n", std::string(mode).c_str(), set, seconds);
    return 0;
}
