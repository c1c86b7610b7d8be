// The printing service the back end talks to: listing printers and the default one,
// a printer's capabilities and the merging of a job's ticket with them as Print Schema
// documents, printing a PDF file with a ticket, a printer's preferences and its
// driver's own settings.
// CupsPrintService (cups_print_service.hpp) is the system's; FakePrintService
// (tavrin/print/testing/fake_print_service.hpp) answers tests from a script.
//
// Every operation may be called from any thread; a job calls some of them from its
// own worker thread while nobody else uses the job's printer record.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tavrin/print/job/records.hpp"

namespace tavrin::print {

// A failure of the service: its text and the texts of its causes, in order.
struct ServiceError {
    std::string text;
    std::vector<std::string> causes;

    // The text followed by ": " and each cause in turn.
    std::string display() const {
        std::string out = text;
        for (const std::string& cause : causes) out += ": " + cause;
        return out;
    }
    friend bool operator==(const ServiceError&, const ServiceError&) = default;
};

template <class T>
using ServiceResult = std::expected<T, ServiceError>;

class PrintService {
public:
    virtual ~PrintService() = default;

    // The printers this user can print to, in the service's order.
    virtual ServiceResult<std::vector<PrinterRecord>> enumerate_printers() = 0;
    // The name of the default printer (possibly empty).
    virtual ServiceResult<std::string> default_printer() = 0;
    // The printer's PrintCapabilities document, for its default settings or, with a
    // ticket, for the settings the ticket asks for (its paper, above all).
    virtual ServiceResult<std::string> print_capabilities(const PrinterRecord& printer,
                                                          std::optional<std::string_view> ticket) = 0;
    // The job ticket merged with the printer's settings and made valid for it: the
    // values the printer will use, as a PrintTicket document.
    virtual ServiceResult<std::string> merge_and_validate(const PrinterRecord& printer, std::string_view ticket) = 0;
    // Prints the closed PDF file at `path` as one job named `job_name`, with the
    // ticket's settings and then the driver's settings `driver_options` (key, value),
    // none of which replaces a setting of the ticket; returns once the job has been
    // handed over (the file may be deleted afterwards).
    virtual ServiceResult<void> print_file(const PrinterRecord& printer, const std::filesystem::path& path,
                                           std::string_view ticket, std::string_view job_name,
                                           std::span<const std::pair<std::string, std::string>> driver_options) = 0;
    // Opens the printer's own settings for the user, without waiting for them; the
    // failure is the operating system's text.
    virtual std::expected<void, std::string> open_preferences(std::string_view printer_name) = 0;
    // The settings of the printer's own driver that the print dialog has no row for,
    // in the driver's order; empty when it offers none. May take a while (it asks the
    // printer's server): never called from a frame.
    virtual ServiceResult<std::vector<DriverOption>> driver_options(const PrinterRecord& printer) = 0;
};

}  // namespace tavrin::print
