// A comparison job whose work throws: the frame still takes an outcome, which carries
// the failure in words, so the job leaves the list and nothing waits for it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "zantorel/gui/app/jobs/compare_work.hpp"

namespace zantorel::gui::app {
namespace {

TEST(CompareJobs, WorkThatThrowsEndsWithTheComparisonsError) {
    for (const CompareWork work : {CompareWork::Run, CompareWork::MarkAsComments, CompareWork::Report}) {
        CompareJob job = start_compare_job(
            work, []() -> CompareOutcome { throw std::runtime_error("hostile input"); }, engine::DocId{1},
            engine::DocId{2}, nullptr);
        job.outcome.wait();
        ASSERT_TRUE(compare_job_done(job));
        const CompareOutcome outcome = job.outcome.get();
        ASSERT_FALSE(outcome.comparison);
        EXPECT_EQ(outcome.comparison.error().message(), "the documents couldn't be compared (hostile input)");
    }
}

}  // namespace
}  // namespace zantorel::gui::app
