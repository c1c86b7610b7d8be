// Printing a print-ready PDF as one job: read back, one paper size checked, the printer
// looked up, then on one worker thread named "print job" the ticket, the placement, the
// job's PDF in a private temporary folder and the service's print; the folder is gone
// when the call returns, whatever happened.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "tavrin/print/job/records.hpp"
#include "tavrin/print/service/print_service.hpp"
#include "tavrin/print/sheets/reader.hpp"
#include "zantorel/base/bytes.hpp"

namespace tavrin::print {

// What the job's worker gets: it owns the printer, the path and the first sheet's
// figures, and reads the settings, the parsed PDF and the bytes of the waiting caller.
struct JobContext {
    PrinterRecord printer;
    std::filesystem::path job_file_path;
    const PrintJobSettings& settings;
    const PrintReadyPdf& pdf;
    const base::SharedBytes& bytes;
    double sheet_width = 0;  // the first sheet in points, after its rotation
    double sheet_height = 0;
    bool landscape = false;
};

// Prints the print-ready PDF on the printer the settings name (or the default one) and
// answers "spooled N sheet(s)" once the service has the job, or the one message for
// the user. Blocks the calling thread, which must not be the interface's drawing thread.
std::expected<std::string, PrintError> submit_print_job(PrintService& service, const base::SharedBytes& ready_pdf,
                                                        const PrintJobSettings& settings);

// Runs run_print_job on a new thread named "print job" and waits for it; an exception
// on it becomes "the print job stopped unexpectedly; ...".
std::expected<void, PrintError> run_print_thread(PrintService& service, const JobContext& context);

// The worker's part: ticket, paper, placement, job PDF, job file, print.
std::expected<void, PrintError> run_print_job(PrintService& service, const JobContext& context);

}  // namespace tavrin::print
