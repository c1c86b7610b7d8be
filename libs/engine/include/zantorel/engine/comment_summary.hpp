// The summary of a document's comments as a new PDF, made on a job.
#pragma once

#include <expected>

#include "zantorel/engine/engine.hpp"
#include "zantorel/engine/jobs.hpp"

namespace zantorel::engine {

// Engine::comment_summary_document on a job: the summary's text is taken now, its pages
// are laid out and written by the job, whose output is the one new document
// (NewDocuments).
std::expected<JobOrder, EngineError> comment_summary_job(const Engine& engine, DocId id, CommentSort sort);

}  // namespace zantorel::engine
