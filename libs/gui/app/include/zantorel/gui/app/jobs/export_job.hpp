// The export of page images, page text or a document's images into a folder, on a
// "zantorel-export" thread. The Export dialog starts it once a folder was chosen; the
// thread runs the export and then leaves its closing message in the shared progress
// record, which the frame polls.
#pragma once

#include <filesystem>
#include <memory>
#include <cstdint>
#include <string>

#include "zantorel/gui/i18n/language.hpp"

namespace zantorel::gui::app {

class App;
struct ExportProgress;

// One export with the dialog's choices: writes into the folder, counts its items into
// the progress record (under its lock) and returns its summary ("Exported {n} images",
// "Export stopped: {e}"), in the calling thread's interface language.
class ExportJob {
public:
    virtual ~ExportJob() = default;
    virtual std::string run(const std::filesystem::path& folder, const std::shared_ptr<ExportProgress>& progress) = 0;
};

struct ExportStart {
    std::filesystem::path folder;
    std::unique_ptr<ExportJob> job;
    std::string folder_text;  // the folder as the interface shows it
    std::shared_ptr<ExportProgress> progress;
    const i18n::Language* language = nullptr;  // the interface's when the export started
};

// The thread's body: the export in the start language, then the record made complete
// and given "{msg} to {dir}" as its closing message.
void run_export_thread(ExportStart start);

// Gives the App a new progress record for `total` items (the one before stays polled
// until its message is shown) and starts the thread; false when it could not start,
// after saying so.
bool start_export(App& app, std::filesystem::path folder, std::unique_ptr<ExportJob> job, std::uint64_t total);

}  // namespace zantorel::gui::app
