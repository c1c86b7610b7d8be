// The form reading the engine keeps with each revision: after fills, refused fills,
// undo, redo and other changes of values it is what reading the form afresh gives,
// and an incremental save after a fill writes only the objects the fill changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "engine_fixture.hpp"
#include "large_form_fixture.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/engine/engine.hpp"
#include "zantorel/forms/model.hpp"

namespace zantorel::engine {
namespace {

using testing::make_pdf;

// One page: number fields "a" (4) and "b" (5) with a "sum" (6) of both in the
// calculation order (their sum so far, 0, stored), a check box "ok" (7), a radio group "pick" (8) of two buttons
// (9, 10), a combo "colour" (11) and a field "kids" (12) with two widgets (13, 14).
std::vector<std::string> revisions_form_objects() {
    const std::string number = "/AA << /K << /S /JavaScript /JS (AFNumber_Keystroke\\(2, 0, 0, 0, \"\", true\\);) >> "
                               "/F << /S /JavaScript /JS (AFNumber_Format\\(2, 0, 0, 0, \"\", true\\);) >> >>";
    const auto widget = [](const std::string& rect) {
        return "/Type /Annot /Subtype /Widget /P 3 0 R /Rect [" + rect + "] /DA (/Helv 10 Tf 0 g) ";
    };
    const std::string check_faces = "/AP << /N << /Yes 15 0 R /Off 15 0 R >> >> ";
    return {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 11 0 R 12 0 R] "
        "/CO [6 0 R] /DA (/Helv 10 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
        "/Annots [4 0 R 5 0 R 6 0 R 7 0 R 9 0 R 10 0 R 11 0 R 13 0 R 14 0 R] >>",
        "<< /FT /Tx /T (a) " + widget("40 700 160 714") + number + " >>",
        "<< /FT /Tx /T (b) " + widget("40 670 160 684") + number + " >>",
        "<< /FT /Tx /T (sum) /V (0) " + widget("40 640 160 654") +
            "/AA << /C << /S /JavaScript /JS (AFSimple_Calculate\\(\"SUM\", [\"a\", \"b\"]\\);) >> >> >>",
        "<< /FT /Btn /T (ok) /V /Off " + widget("40 610 54 624") + check_faces + "/AS /Off >>",
        "<< /FT /Btn /Ff 49152 /T (pick) /V /Off /Kids [9 0 R 10 0 R] >>",
        "<< /Parent 8 0 R " + widget("40 580 54 594") + "/AP << /N << /one 15 0 R /Off 15 0 R >> >> /AS /Off >>",
        "<< /Parent 8 0 R " + widget("70 580 84 594") + "/AP << /N << /two 15 0 R /Off 15 0 R >> >> /AS /Off >>",
        "<< /FT /Ch /Ff 131072 /T (colour) /Opt [(red) (green) (blue)] " + widget("40 550 160 564") + ">>",
        "<< /FT /Tx /T (kids) /Kids [13 0 R 14 0 R] >>",
        "<< /Parent 12 0 R " + widget("40 520 160 534") + ">>",
        "<< /Parent 12 0 R " + widget("200 520 320 534") + ">>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 14 14] /Length 0 >>\nstream\n\nendstream",
    };
}

base::SharedBytes revisions_form() { return make_pdf(revisions_form_objects()); }

// A PDF as make_pdf makes it, with a cross-reference stream (object bodies.size() + 1, not
// compressed) instead of a table.
base::SharedBytes make_pdf_with_xref_stream(const std::vector<std::string>& bodies) {
    std::string out = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";
    std::string rows;
    const auto row = [&rows](unsigned type, std::size_t field2, unsigned field3) {
        rows += static_cast<char>(type);
        for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((field2 >> shift) & 0xFF);
        rows += static_cast<char>(field3 >> 8);
        rows += static_cast<char>(field3 & 0xFF);
    };
    row(0, 0, 65535);
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        row(1, out.size(), 0);
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    const std::size_t xref = out.size();
    row(1, xref, 0);
    const std::string size = std::to_string(bodies.size() + 2);
    out += std::to_string(bodies.size() + 1) + " 0 obj\n<< /Type /XRef /Size " + size + " /W [1 4 2] /Root 1 0 R /Length " +
           std::to_string(rows.size()) + " >>\nstream\n" + rows + "\nendstream\nendobj\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return base::SharedBytes::copy_of(std::string_view(out));
}

enum class Op { Fill, Undo, Redo, Clear, Hide };

struct Step {
    Op op;
    std::string field;
    FieldValue value = FieldValue::Text{""};
    bool refused = false;
};

Step fill(std::string field, FieldValue value, bool refused = false) {
    return Step{Op::Fill, std::move(field), std::move(value), refused};
}
Step undo() { return Step{Op::Undo, ""}; }
Step redo(bool refused = false) { return Step{Op::Redo, "", FieldValue::Text{""}, refused}; }
Step clear() { return Step{Op::Clear, ""}; }
Step hide(std::string field) { return Step{Op::Hide, std::move(field)}; }

std::string step_text(const Step& step) {
    switch (step.op) {
        case Op::Fill: return "fill " + step.field + " " + forms::field_value_debug(step.value);
        case Op::Undo: return "undo";
        case Op::Redo: return "redo";
        case Op::Clear: return "clear";
        case Op::Hide: return "hide " + step.field;
    }
    return "";
}

std::expected<void, EngineError> take(testing::OpenedEngine& opened, const Step& step) {
    switch (step.op) {
        case Op::Fill: return opened.engine.apply_edit(opened.id, edits::FillField{step.field, step.value});
        case Op::Undo: {
            auto done = opened.engine.undo(opened.id);
            if (!done) return std::unexpected(done.error());
            return {};
        }
        case Op::Redo: {
            auto done = opened.engine.redo(opened.id);
            if (!done) return std::unexpected(done.error());
            return {};
        }
        case Op::Clear: return opened.engine.apply_edit(opened.id, edits::ClearForm{std::nullopt});
        case Op::Hide: {
            FieldChange change;
            change.name = step.field;
            change.display = forms::FieldDisplay::Hidden;
            change.read_only = true;
            return opened.engine.apply_edit(opened.id, edits::RunJavaScript{{change}});
        }
    }
    return {};
}

std::vector<std::optional<std::string>> summary_values(const OpenDocument& doc) {
    std::vector<std::optional<std::string>> out;
    for (const FieldValueEntry& entry : doc.summary().field_values) out.push_back(entry.value);
    return out;
}

TEST(FormRevisions, TheKeptReadingIsAFreshReadingAfterEveryStep) {
    const FieldValue on = FieldValue::Check{true};
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"text and sum", {fill("a", FieldValue::Text{"12.5"}), fill("b", FieldValue::Text{"2"}), undo(), undo(), redo(),
                          fill("a", FieldValue::Text{"3"}), undo(), redo(), redo(true)}},
        {"a field filled again", {fill("a", FieldValue::Text{"1"}), fill("a", FieldValue::Text{"2"}),
                                  fill("a", FieldValue::Text{""}), undo(), undo(), undo(), redo(), redo()}},
        {"refused values", {fill("a", FieldValue::Text{"abc"}, true), fill("b", FieldValue::Text{"4"}),
                            fill("ok", FieldValue::Text{"maybe"}, true), undo(), redo()}},
        {"buttons", {fill("ok", on), fill("pick", FieldValue::Radio{"one"}), fill("pick", FieldValue::Radio{"two"}),
                     undo(), fill("ok", FieldValue::Check{false}), undo(), undo(), redo(), redo()}},
        {"choice and two widgets", {fill("colour", FieldValue::Text{"green"}), fill("kids", FieldValue::Text{"x y"}),
                                    undo(), undo(), redo(), redo()}},
        {"clearing the form", {fill("a", FieldValue::Text{"5"}), fill("ok", on), clear(), undo(), redo(), undo()}},
        {"flags a script set", {fill("a", FieldValue::Text{"7"}), hide("b"), fill("a", FieldValue::Text{"8"}), undo(),
                                undo(), redo(), redo(), fill("b", FieldValue::Text{"1"}, true)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::OpenedEngine opened(revisions_form());
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(std::to_string(i) + ": " + step_text(step));
            const std::uint64_t revision = opened.doc().revision();
            const auto taken = take(opened, step);
            ASSERT_EQ(taken.has_value(), !step.refused) << (taken ? "taken" : taken.error().message());
            EXPECT_EQ(opened.doc().revision(), step.refused ? revision : revision + 1);
            const cos::Document& tree = opened.doc().editor()->document;
            EXPECT_EQ(*opened.doc().form_fields(), forms::read_form_fields(tree));
        }
        // The saved file read afresh gives the same fields and values.
        const auto saved = opened.engine.save_bytes(opened.id, SaveMode::Incremental);
        ASSERT_TRUE(saved) << saved.error().message();
        testing::OpenedEngine reopened(*saved);
        EXPECT_EQ(*reopened.doc().form_fields(), *opened.doc().form_fields());
        EXPECT_EQ(summary_values(reopened.doc()), summary_values(opened.doc()));
    }
}

// What qpdf's cross-reference listing says of the objects an update appended at or
// after `offset`: those written there in the clear, and those packed into an object
// stream written there.
struct UpdateListing {
    std::set<std::uint32_t> objects;
    std::set<std::uint32_t> packed;
};

UpdateListing objects_from(const std::string& xref_listing, std::uint64_t offset) {
    UpdateListing out;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> in_streams;  // (object, stream)
    std::istringstream lines(xref_listing);
    std::string line;
    while (std::getline(lines, line)) {
        // "12/0: uncompressed; offset = 1234" or "12/0: compressed; stream = 20, index = 0"
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos) continue;
        const auto number = static_cast<std::uint32_t>(std::stoul(line.substr(0, slash)));
        if (const std::size_t at = line.find("offset = "); at != std::string::npos) {
            if (std::stoull(line.substr(at + 9)) >= offset) out.objects.insert(number);
        } else if (const std::size_t in = line.find("stream = "); in != std::string::npos) {
            in_streams.emplace_back(number, static_cast<std::uint32_t>(std::stoul(line.substr(in + 9))));
        }
    }
    for (const auto& [number, stream] : in_streams)
        if (out.objects.contains(stream)) out.packed.insert(number);
    out.objects.insert(out.packed.begin(), out.packed.end());
    return out;
}

std::uint32_t normal_face(const cos::Document& tree, std::uint32_t widget) {
    const auto dict = tree.resolved_dictionary(cos::Object::reference(cos::ObjectId{widget, 0}));
    const auto faces = dict && dict->get("AP") ? tree.resolved_dictionary(*dict->get("AP")) : std::nullopt;
    const cos::Object* normal = faces ? faces->get("N") : nullptr;
    return normal && normal->as_reference() ? normal->as_reference()->number : 0;
}

// The type of a stream object the update wrote for its own sake (ObjStm, XRef).
std::optional<std::string> writing_type(const cos::Document& reread, std::uint32_t number) {
    const cos::Stream* stream = reread.get_object(number)->as_stream();
    const std::optional<std::string_view> type = stream ? stream->dict.get_name("Type") : std::nullopt;
    if (type == "ObjStm" || type == "XRef") return std::string(*type);
    return std::nullopt;
}

// On a form with a cross-reference table and on the same form with a cross-reference
// stream: the update holds the objects the fills changed and the faces they made (alike
// widgets sharing one), and with a stream the dictionaries go into one object stream.
TEST(FormRevisions, AnIncrementalSaveAfterAFillWritesOnlyWhatTheFillChanged) {
    testing::TempDir dir;
    constexpr std::uint32_t kFirstNew = 16;  // the form's objects are 1 to 15
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::set<std::uint32_t> changed;  // the form's objects the update holds
        std::size_t faces;                // the appearance streams the fills made
        std::vector<std::uint32_t> shown;  // widgets whose new face the update holds
        bool packed = true;                // in an object stream when the form has a stream
    } cases[] = {
        // The sum changes with "a": both fields and their new faces ("12.50" and "12.5").
        {"a number and its sum", {fill("a", FieldValue::Text{"12.5"})}, {4, 6}, 2, {4, 6}},
        // Its two widgets are alike: one face serves both.
        {"a field of two widgets", {fill("kids", FieldValue::Text{"x"})}, {12, 13, 14}, 1, {13, 14}},
        // The box and the Info dictionary compress no smaller than they stand: in the clear.
        {"a check box", {fill("ok", FieldValue::Check{true})}, {7}, 0, {}, false},
        // Faces a later fill replaced stay with the document, unreferenced.
        {"one field filled twice", {fill("b", FieldValue::Text{"1"}), fill("b", FieldValue::Text{"2"})}, {5, 6}, 4,
         {5, 6}},
        {"a fill undone", {fill("a", FieldValue::Text{"1"}), fill("b", FieldValue::Text{"2"}), undo()}, {4, 6}, 2,
         {4, 6}},
    };
    const struct {
        const char* name;
        base::SharedBytes form;
        bool packs;
    } forms[] = {
        {"cross-reference table", revisions_form(), false},
        {"cross-reference stream", make_pdf_with_xref_stream(revisions_form_objects()), true},
    };
    for (const auto& f : forms)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ", " + c.name);
            testing::OpenedEngine opened(f.form);
            for (const Step& step : c.steps) ASSERT_TRUE(take(opened, step));
            const auto saved = opened.engine.save_bytes(opened.id, SaveMode::Incremental);
            ASSERT_TRUE(saved) << saved.error().message();
            ASSERT_EQ(testing::qpdf_check(dir, *saved).status, 0);
            const auto path = dir.file("filled.pdf");
            testing::write_file(path, *saved);
            const auto listing = testing::run_command("qpdf --show-xref '" + path.string() + "'");
            ASSERT_EQ(listing.status, 0) << listing.output;
            const UpdateListing update = objects_from(listing.output, f.form.size());
            const auto reread = cos::Document::open(*saved, std::nullopt);
            ASSERT_TRUE(reread);
            // The save's own change: the modification date in a new Info dictionary.
            const cos::Object* info = reread->trailer().get("Info");
            ASSERT_TRUE(info && info->as_reference());
            std::set<std::uint32_t> changed, made;
            std::size_t object_streams = 0;
            for (std::uint32_t number : update.objects) {
                if (number == info->as_reference()->number) continue;
                if (const auto type = writing_type(*reread, number)) {
                    object_streams += type == "ObjStm";
                    continue;
                }
                (number < kFirstNew ? changed : made).insert(number);
            }
            EXPECT_EQ(changed, c.changed);
            EXPECT_EQ(made.size(), c.faces);
            const bool packed = f.packs && c.packed;
            EXPECT_EQ(object_streams, packed ? 1u : 0u);
            // Packed, every changed dictionary is in the object stream; faces never are.
            for (std::uint32_t number : changed) EXPECT_EQ(update.packed.contains(number), packed) << number;
            for (std::uint32_t number : made) EXPECT_FALSE(update.packed.contains(number)) << number;
            const cos::Document& tree = opened.doc().editor()->document;
            for (std::uint32_t widget : c.shown) EXPECT_TRUE(made.contains(normal_face(tree, widget))) << widget;
            EXPECT_EQ(forms::read_form_fields(*reread), *opened.doc().form_fields());
        }
}

// The fields the document's current bytes hold, read afresh from them.
std::vector<FormField> fields_of_bytes(const OpenDocument& doc) {
    auto reread = cos::Document::open(doc.bytes(), std::nullopt);
    EXPECT_TRUE(reread) << reread.error().message();
    return reread ? forms::read_form_fields(*reread) : std::vector<FormField>{};
}

// Each fill writes the document's bytes on those before it: after every step, in the
// frame and on the edit job, past the point where the bytes are written whole again
// and across undo and redo, the bytes read as the object tree does, and the reading a
// step returns to is the one that state had. The bytes pass qpdf --check.
TEST(FormRevisions, TheBytesAfterEachFillReadAsTheTree) {
    testing::TempDir dir;
    std::vector<Step> many;
    for (int i = 0; i < 40; ++i) many.push_back(fill(i % 3 ? "a" : "b", FieldValue::Text{std::to_string(i)}));
    for (int i = 0; i < 5; ++i) many.push_back(undo());
    many.push_back(fill("ok", FieldValue::Check{true}));
    many.push_back(fill("a", FieldValue::Text{"x"}, true));
    many.push_back(undo());
    many.push_back(redo());
    std::vector<Step> large;
    for (int i = 0; i < 6; ++i) large.push_back(fill("n" + std::to_string(i * 7), FieldValue::Text{std::to_string(i)}));
    large.insert(large.end(), {undo(), undo(), redo(), fill("n1", FieldValue::Text{"9"}), undo(), undo()});
    const struct {
        const char* name;
        base::SharedBytes form;
        std::vector<Step> steps;
        bool on_job;
    } cases[] = {
        {"forty fills of a small form", revisions_form(), many, false},
        {"a form of 260 fields", testing::large_number_form(260), large, false},
        {"a form of 260 fields on the job", testing::large_number_form(260), large, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::OpenedEngine opened(c.form);
        // The reading of each state the history holds, by its depth in the undo list.
        std::vector<std::vector<FormField>> readings{*opened.doc().form_fields()};
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            SCOPED_TRACE(std::to_string(i) + ": " + step_text(step));
            std::expected<void, EngineError> taken;
            if (c.on_job && step.op == Op::Fill) {
                auto job = opened.engine.apply_edit_job(opened.id, edits::FillField{step.field, step.value});
                ASSERT_TRUE(job && *job);
                taken = opened.engine.finish_edit(testing::run_job(std::move(**job)));
            } else {
                taken = take(opened, step);
            }
            ASSERT_EQ(taken.has_value(), !step.refused);
            const std::size_t depth = opened.doc().editor()->undo.size();
            if (step.op != Op::Fill) {
                EXPECT_EQ(*opened.doc().form_fields(), readings.at(depth));
            } else if (taken) {
                readings.resize(depth);
                readings.push_back(*opened.doc().form_fields());
            }
            EXPECT_EQ(fields_of_bytes(opened.doc()), *opened.doc().form_fields());
        }
        EXPECT_EQ(testing::qpdf_check(dir, opened.doc().bytes()).status, 0);
    }
}

}  // namespace
}  // namespace zantorel::engine
