// jobs/: a file the interface writes whole (a saved attachment, an exported CSV text),
// written off the frame.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <string>

#include "zantorel/base/bytes.hpp"

namespace zantorel::gui::app {

class App;

// What follows the write, in the frame that takes its end: nothing went wrong, or the
// system's reason why the file could not be written.
using FileWritten = std::function<void(App&, const std::expected<void, std::string>&)>;

// Writes `bytes` over `path` on a job, through a temporary file beside it that takes the
// old file's place only once it is complete and on disk; the progress notice names the
// file after a short while. `done` runs in the frame that takes the job's end, or at once
// when no job could start.
void write_file_off_frame(App& app, std::filesystem::path path, base::SharedBytes bytes, FileWritten done);

}  // namespace zantorel::gui::app
