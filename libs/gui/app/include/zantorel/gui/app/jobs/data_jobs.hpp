// jobs/: form and comment data files read, merged and written off the frame.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zantorel/engine/jobs.hpp"

namespace zantorel::gui::app {

// A data file chosen for an import or a merge is read only when it is a regular file
// of at most this size.
inline constexpr std::uint64_t kMaxDataFileBytes = std::uint64_t{256} << 20;

// The chosen files read whole, in order, up to the first that can't be read (that one
// is the last entry, with its reason).
engine::JobOrder data_file_reading_job(engine::DocId doc, std::uint64_t revision,
                                       std::vector<std::filesystem::path> paths);

// Reads the files as data_file_reading_job does, then merges their field values into
// one CSV text (Engine::merge_form_data), which lands in `merged`; the job's error is the
// merge's. Nothing is written.
engine::JobOrder data_merge_job(std::vector<std::filesystem::path> paths, std::shared_ptr<std::string> merged);

// What writing an export's file went through: the system's reason when the bytes were
// made but the file could not be written.
struct DataExportWrite {
    std::optional<std::string> failure;
};
// Runs the prepared export and writes its bytes over `target` through a temporary file
// beside it (the old file stays whole when that fails); the result is the written path.
engine::JobOrder data_export_job(engine::DocId doc, std::uint64_t revision, engine::FormDataExport work,
                                 std::filesystem::path target, std::shared_ptr<DataExportWrite> write);

}  // namespace zantorel::gui::app
