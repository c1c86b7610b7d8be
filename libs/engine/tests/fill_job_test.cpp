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
