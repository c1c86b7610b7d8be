// The discovery, driver settings and print job threads.
#include "zantorel/gui/printing/workers.hpp"

#include <system_error>

#include "zantorel/gui/i18n/translate.hpp"
#include "zantorel/gui/input/context.hpp"
#include "zantorel/print/printing.hpp"

namespace zantorel::gui::printing {

std::vector<PrinterInfo> list_printer_infos(tavrin::print::PrintService& service) {
    std::vector<PrinterInfo> infos;
    for (const print::PrinterEntry& entry : print::list_printers(service))
        infos.push_back({entry.name, entry.is_default, entry.two_sided.value_or(true)});
    return infos;
}

PrinterListing listing_over(tavrin::print::PrintService& service) {
    return std::make_shared<const std::function<std::vector<PrinterInfo>()>>(
        [&service] { return list_printer_infos(service); });
}

void printer_discovery_worker(DiscoveryChannel::Sender sender, PrinterListing listing,
                              std::shared_ptr<Repainter> repainter) {
    if (listing && *listing) sender.send((*listing)());
    if (repainter) repainter->request_repaint();
}

void driver_options_worker(DriverOptionsChannel::Sender sender, std::string printer,
                           std::shared_ptr<Repainter> repainter, tavrin::print::PrintService& service) {
    // A service that throws ends the reading without an answer: the frame says so.
    try {
        auto read = print::read_driver_options(printer, service);
        DriverOptionsAnswer answer{std::move(printer), {}};
        if (read)
            answer.options = std::move(*read);
        else
            answer.options = std::unexpected(read.error().message());
        sender.send(std::move(answer));
    } catch (const std::exception&) {
    }
    if (repainter) repainter->request_repaint();
}

void print_job_worker(PrintJobChannel::Sender sender, std::string printer, base::SharedBytes ready_pdf,
                      tavrin::print::PrintJobSettings job, std::shared_ptr<Repainter> repainter,
                      tavrin::print::PrintService& service) {
    if (!job.printer) job.printer = std::move(printer);
    // A service that throws ends the job without an answer: the frame says it stopped.
    try {
        auto sent = print::send_to_printer(ready_pdf, job, service);
        sender.send(sent ? PrintJobResult(std::move(*sent)) : PrintJobResult(std::unexpected(sent.error().message())));
    } catch (const std::exception&) {
    }
    if (repainter) repainter->request_repaint();
}

std::vector<FinishedPrintJob> take_finished_print_jobs(std::vector<PrintJobEntry>& jobs) {
    std::vector<FinishedPrintJob> finished;
    std::erase_if(jobs, [&](PrintJobEntry& job) {
        auto received = job.result.try_receive();
        if (auto* result = std::get_if<PrintJobResult>(&received)) {
            finished.push_back({job.printer, std::move(*result)});
            return true;
        }
        if (std::holds_alternative<PrintJobChannel::Closed>(received)) {
            finished.push_back({job.printer, std::unexpected(std::string(kPrintJobStopped))});
            return true;
        }
        return false;
    });
    return finished;
}

std::string print_job_notice(const FinishedPrintJob& job) {
    if (!job.result) return job.result.error();
    if (job.result->empty()) return i18n::fill_placeholders(i18n::tr("Sent to {printer}"), {{"printer", job.printer}});
    return i18n::fill_placeholders(i18n::tr("Sent to {printer}: {msg}"),
                                   {{"printer", job.printer}, {"msg", *job.result}});
}

std::expected<void, std::string> start_detached(std::function<void()> body) {
    try {
        std::thread(std::move(body)).detach();
        return {};
    } catch (const std::system_error& e) {
        return std::unexpected(std::string(e.what()));
    }
}

}  // namespace zantorel::gui::printing
