// The printing service on CUPS. Printers are CUPS's destinations: the scheduler's
// queues and the user's lpoptions instances, never printers browsed on the network. A
// printer's capabilities are written as a Print Schema PrintCapabilities document from
// its IPP attributes, a ticket is merged by turning it into IPP job options checked
// against the printer and its constraints, and a job is one IPP job with the ticket's
// options (and the driver settings chosen in the dialog). A printer's driver settings
// come from its PPD or its IPP attributes. Calls talk to the scheduler that cupsServer() names and may come from any
// thread; a thread reuses the connection to a printer it opened less than a second
// before, so that the steps of one job read the printer's attributes once.
#pragma once

#include <string>
#include <string_view>

#include "tavrin/print/service/print_service.hpp"

namespace tavrin::print {

// The namespace of CUPS's own names (media names, settings without a Print Schema
// keyword) in the documents this service writes.
inline constexpr std::string_view kCupsNamespace = "urn:zantorel:print:cups";

class CupsPrintService final : public PrintService {
public:
    ServiceResult<std::vector<PrinterRecord>> enumerate_printers() override;
    ServiceResult<std::string> default_printer() override;
    ServiceResult<std::string> print_capabilities(const PrinterRecord& printer,
                                                  std::optional<std::string_view> ticket) override;
    ServiceResult<std::string> merge_and_validate(const PrinterRecord& printer, std::string_view ticket) override;
    ServiceResult<void> print_file(const PrinterRecord& printer, const std::filesystem::path& path,
                                   std::string_view ticket, std::string_view job_name,
                                   std::span<const std::pair<std::string, std::string>> driver_options) override;
    // Starts xdg-open with the queue's page of options in the scheduler's web interface.
    std::expected<void, std::string> open_preferences(std::string_view printer_name) override;
    // From the queue's PPD when it has one (its groups, options and choices, but not
    // paper, two-sided and colour), else from the job attributes the printer takes
    // with their "-supported" and "-default" values.
    ServiceResult<std::vector<DriverOption>> driver_options(const PrinterRecord& printer) override;
};

// The service the program prints with.
PrintService& system_print_service();

// http://HOST:PORT/printers/QUEUE?op=set-printer-options for the scheduler cupsServer()
// names (localhost for a local socket), the queue of "queue/instance" percent-encoded.
std::string printer_preferences_url(std::string_view printer_name);

}  // namespace tavrin::print
