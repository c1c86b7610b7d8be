// Filling in a field of a large form on the edit job: the document the job's result
// leaves is the one the same fill leaves in the frame, a refused value is refused in the
// same words and leaves the document as it was, and the steps keep the fill's label.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "large_form_fixture.hpp"
#include "zantorel/engine/engine.hpp"

namespace zantorel::engine {
namespace {

std::vector<std::optional<std::string>> values_of(const OpenDocument& doc) {
    std::vector<std::optional<std::string>> out;
    for (const FieldValueEntry& entry : doc.summary().field_values) out.push_back(entry.value);
    return out;
}

TEST(FillJob, ALargeFormIsFilledInOnTheJobAsInTheFrame) {
    const base::SharedBytes form = testing::large_number_form(260);
    testing::OpenedEngine on_job(form);
    testing::OpenedEngine in_frame(form);
    struct Case {
        const char* field;
        const char* value;
        bool refused;
    };
    const Case cases[] = {{"n0", "12.5", false}, {"n1", "abc", true}, {"n1", "2", false}, {"n40", "7", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        const Edit edit = edits::FillField{c.field, FieldValue::Text{c.value}};
        const auto sync = in_frame.engine.apply_edit(in_frame.id, edit);
        EXPECT_EQ(sync.has_value(), !c.refused);
        const std::uint64_t revision = on_job.doc().revision();
        auto job = on_job.engine.apply_edit_job(on_job.id, edit);
        ASSERT_TRUE(job) << job.error().message();
        ASSERT_TRUE(*job) << "a fill of a large form runs on a job";
        EXPECT_TRUE(on_job.doc().refresh_pending());
        const auto meanwhile = on_job.engine.apply_edit(on_job.id, edits::FillField{"n3", FieldValue::Text{"1"}});
        ASSERT_FALSE(meanwhile);
        EXPECT_TRUE(meanwhile.error().message().ends_with(" is still running")) << meanwhile.error().message();
        const auto finished = on_job.engine.finish_edit(testing::run_job(std::move(**job)));
        EXPECT_FALSE(on_job.doc().refresh_pending());
        ASSERT_EQ(finished.has_value(), sync.has_value());
        if (!sync) {
            EXPECT_EQ(finished.error().message(), sync.error().message());
            EXPECT_EQ(on_job.doc().revision(), revision);
        } else {
            EXPECT_EQ(on_job.doc().revision(), revision + 1);
        }
        EXPECT_EQ(*on_job.doc().form_fields(), *in_frame.doc().form_fields());
        EXPECT_EQ(values_of(on_job.doc()), values_of(in_frame.doc()));
        EXPECT_EQ(on_job.doc().last_undo_label(), in_frame.doc().last_undo_label());
        EXPECT_EQ(on_job.doc().redrawn_pages(), in_frame.doc().redrawn_pages());
    }
    // What the job's refresh read is what the saved file holds.
    const auto saved = on_job.engine.save_bytes(on_job.id, SaveMode::Incremental);
    ASSERT_TRUE(saved) << saved.error().message();
    testing::OpenedEngine reopened(*saved);
    EXPECT_EQ(values_of(reopened.doc()), values_of(on_job.doc()));
    EXPECT_EQ(*reopened.doc().form_fields(), *on_job.doc().form_fields());
}

// The value qpdf's form listing gives a field ("u:12.5", null), or nothing when the
// listing has no such field.
std::optional<std::string> qpdf_field_value(const std::string& listing, const std::string& name) {
    const std::size_t field = listing.find("\"fullname\": \"" + name + "\",");
    if (field == std::string::npos) return std::nullopt;
    const std::string key = "\"value\": ";
    const std::size_t value = listing.find(key, field);
    if (value == std::string::npos) return std::nullopt;
    const std::size_t start = value + key.size();
    return listing.substr(start, listing.find('\n', start) - start);
}

// One value committed as the field editor commits it, then the document saved as an
// incremental update: qpdf finds the file sound and reads both the value and the sum
// the commit's calculation made of it.
TEST(FillJob, OneCommittedValueAndItsSumReadBackInQpdf) {
    testing::TempDir dir;
    testing::OpenedEngine opened(testing::large_number_form(260));
    const auto applied = opened.engine.apply_edit(opened.id, edits::FillField{"n0", FieldValue::Text{"12.5"}});
    ASSERT_TRUE(applied) << applied.error().message();
    const auto saved = opened.engine.save_bytes(opened.id, SaveMode::Incremental);
    ASSERT_TRUE(saved) << saved.error().message();
    const auto checked = testing::qpdf_check(dir, *saved);
    EXPECT_EQ(checked.status, 0) << checked.output;
    const auto path = dir.file("filled.pdf");
    testing::write_file(path, *saved);
    const auto listing = testing::run_command("qpdf --json=2 --json-key=acroform '" + path.string() + "'");
    ASSERT_EQ(listing.status, 0) << listing.output;
    EXPECT_EQ(qpdf_field_value(listing.output, "n0"), "\"u:12.5\"");
    EXPECT_EQ(qpdf_field_value(listing.output, "n1"), "null");
    EXPECT_EQ(qpdf_field_value(listing.output, "Total"), "\"u:12.5\"");
}

// A small form is still filled in at once.
TEST(FillJob, ASmallFormIsFilledInAtOnce) {
    testing::OpenedEngine opened(testing::large_number_form(20));
    auto job = opened.engine.apply_edit_job(opened.id, edits::FillField{"n0", FieldValue::Text{"4"}});
    ASSERT_TRUE(job) << job.error().message();
    EXPECT_FALSE(*job);
    EXPECT_EQ(opened.doc().form_fields()->front().value, std::vector<std::string>{"4"});
}

}  // namespace
}  // namespace zantorel::engine
