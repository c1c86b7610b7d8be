// The print dialog's entries to the print back end: the printers, sending the
// print-ready PDF to one of them, opening a printer's preferences and reading its
// driver's settings, with failures
// carried as PageRangeError::Printing, whose message is the back end's text as it is.
// They block the calling thread (never the interface's drawing thread) and talk to
// CUPS unless a test hands them another printing service (FakePrintService).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tavrin/print/job/printers.hpp"
#include "tavrin/print/job/records.hpp"
#include "tavrin/print/service/cups_print_service.hpp"
#include "tavrin/print/service/print_service.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/print/page_range.hpp"

namespace zantorel::print {

using tavrin::print::Duplex;
using tavrin::print::PrinterEntry;
using tavrin::print::PrintJobSettings;
using tavrin::print::PrintService;

// The printers sorted by name, the default one marked; empty when they can't be listed.
inline std::vector<PrinterEntry> list_printers(PrintService& service = tavrin::print::system_print_service()) {
    return tavrin::print::list_printers(service);
}

// Prints the print-ready PDF (build_print_document's bytes) as one job on the printer
// the settings name, or the default one: "spooled N sheet(s)" once the job is handed
// over.
PrintResult<std::string> send_to_printer(const base::SharedBytes& ready_pdf, const PrintJobSettings& settings,
                                         PrintService& service = tavrin::print::system_print_service());

// Opens the printer's own settings without waiting for them.
PrintResult<void> open_printer_preferences(std::string_view printer_name,
                                           PrintService& service = tavrin::print::system_print_service());

// The settings the printer's driver offers beyond the print dialog's rows.
PrintResult<std::vector<tavrin::print::DriverOption>> read_driver_options(
    std::string_view printer_name, PrintService& service = tavrin::print::system_print_service());

}  // namespace zantorel::print
