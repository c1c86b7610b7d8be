// Sending the print-ready PDF to a printer and opening a printer's preferences, for the
// print dialog: the print back end's entries with its failures carried as
// PageRangeError::Printing, whose message is the back end's text as it is. Both block
// the calling thread (never the interface's drawing thread) and talk to CUPS unless a
// test hands them another printing service. The printer list is the back end's
// tavrin::print::list_printers.
#pragma once

#include <string>
#include <string_view>

#include "tavrin/print/job/records.hpp"
#include "tavrin/print/service/cups_print_service.hpp"
#include "tavrin/print/service/print_service.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/print/page_range.hpp"

namespace zantorel::print {

using tavrin::print::Duplex;
using tavrin::print::PrintJobSettings;
using tavrin::print::PrintService;

// Prints the print-ready PDF (build_print_document's bytes) as one job on the printer
// the settings name, or the default one: "spooled N sheet(s)" once the job is handed
// over.
PrintResult<std::string> send_to_printer(const base::SharedBytes& ready_pdf, const PrintJobSettings& settings,
                                         PrintService& service = tavrin::print::system_print_service());

// Opens the printer's own settings without waiting for them.
PrintResult<void> open_printer_preferences(std::string_view printer_name,
                                           PrintService& service = tavrin::print::system_print_service());

}  // namespace zantorel::print
