// The print dialog's threads: the printer discovery, which lists the printers through
// a listing service callable from any thread, the reading of a printer's driver
// settings, and one print job per thread, which hands the print-ready PDF to the
// printing service. Each sends one answer over its
// own channel and asks for a repaint; the frame takes the answers without waiting.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tavrin/print/job/records.hpp"
#include "tavrin/print/service/print_service.hpp"
#include "zantorel/base/bytes.hpp"
#include "zantorel/base/channels.hpp"
#include "zantorel/gui/printing/print_state.hpp"

namespace zantorel::gui {
class Repainter;
}

namespace zantorel::gui::printing {

// Lists the printers; shared by the App and the discovery thread.
using PrinterListing = std::shared_ptr<const std::function<std::vector<PrinterInfo>()>>;
// The printers of the service, each taking two-sided settings unless its capabilities
// say it has no two-sided option.
std::vector<PrinterInfo> list_printer_infos(tavrin::print::PrintService& service);
// A listing over the service, which must outlive it (the system's lives for the run).
PrinterListing listing_over(tavrin::print::PrintService& service);

using DiscoveryChannel = base::Channel<std::vector<PrinterInfo>>;
void printer_discovery_worker(DiscoveryChannel::Sender sender, PrinterListing listing,
                              std::shared_ptr<Repainter> repainter);

// Reads the printer's driver settings through the service and sends them, or the
// reason they couldn't be read, for that printer.
using DriverOptionsChannel = base::Channel<DriverOptionsAnswer>;
void driver_options_worker(DriverOptionsChannel::Sender sender, std::string printer,
                           std::shared_ptr<Repainter> repainter, tavrin::print::PrintService& service);

// A job's answer: the back end's text (maybe empty), or the error text.
using PrintJobResult = std::expected<std::string, std::string>;
using PrintJobChannel = base::Channel<PrintJobResult>;
void print_job_worker(PrintJobChannel::Sender sender, std::string printer, base::SharedBytes ready_pdf,
                      tavrin::print::PrintJobSettings job, std::shared_ptr<Repainter> repainter,
                      tavrin::print::PrintService& service);

// A job the App waits for, in start order.
struct PrintJobEntry {
    std::string printer;
    PrintJobChannel result;
};
struct FinishedPrintJob {
    std::string printer;
    PrintJobResult result;
};
inline constexpr std::string_view kPrintJobStopped = "the print job stopped unexpectedly";
// Takes the answers that are there, in list order; a channel closed without one is
// kPrintJobStopped. The entries of jobs still running stay.
std::vector<FinishedPrintJob> take_finished_print_jobs(std::vector<PrintJobEntry>& jobs);
// "Sent to {printer}", "Sent to {printer}: {msg}" (translated), or the error as it is.
std::string print_job_notice(const FinishedPrintJob& job);

// Starts a detached thread running `body`; the reason when no thread could be had.
std::expected<void, std::string> start_detached(std::function<void()> body);

}  // namespace zantorel::gui::printing
