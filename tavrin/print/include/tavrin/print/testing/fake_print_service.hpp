// A printing service for tests, answering from a script: its printers, its default
// printer, each printer's capabilities, how it merges tickets and how printing goes,
// with a log of every call and an operation that throws on demand. Printing keeps a
// copy of the job file, its ticket, its driver settings and what the job's worker
// looked like. Each printer's driver settings come from the script too.
//
//   FakePrintService fake;
//   fake.printers = {{"Office"}};
//   fake.default_name = "Office";
//   fake.capabilities["Office"] = FakePrintService::capabilities_of({{"psk:NorthAmericaLetter", 215900, 279400}});
//   submit_print_job(fake, bytes, settings);
//   fake.calls  // {"enumerate", "default", "capabilities Office", "merge Office", "print Office Doc.pdf"}
#pragma once

#include <pthread.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tavrin/print/service/print_service.hpp"
#include "tavrin/print/ticket/ticket.hpp"

namespace tavrin::print {

class FakePrintService : public PrintService {
public:
    // Which operation throws FakeServiceException instead of answering.
    enum class Operation : std::uint8_t { None, Enumerate, Default, Capabilities, Merge, Print, Preferences, DriverOptions };

    struct FakeServiceException : std::runtime_error {
        FakeServiceException() : std::runtime_error("the fake printing service was told to throw") {}
    };

    // One paper of a capabilities document: its option name (a qualified name with the
    // psk or the "urn:fake" prefix fake), sizes in micrometres, display name.
    struct Paper {
        Paper(std::string name, std::uint32_t width, std::uint32_t height,
              std::optional<std::string> display_name = std::nullopt)
            : name(std::move(name)), width(width), height(height), display_name(std::move(display_name)) {}
        std::string name;
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::optional<std::string> display_name;
    };

    // What a job's print call saw.
    struct PrintedJob {
        std::string printer;
        std::filesystem::path path;
        std::string bytes;  // the job file's contents
        std::string ticket;
        std::string job_name;
        std::vector<std::pair<std::string, std::string>> driver_options;
        std::string thread_name;  // the calling thread's system name
        unsigned file_mode = 0;   // permission bits of the job file and its folder
        unsigned folder_mode = 0;
    };

    // --- The script ---
    std::vector<PrinterRecord> printers;
    std::optional<ServiceError> enumerate_error;
    std::optional<std::string> default_name;  // none: the default lookup fails
    // Capabilities by printer name; a printer without an entry fails with
    // "Cannot get print capabilities".
    std::map<std::string, std::string> capabilities;
    // The capabilities when asked for a ticket's settings; falls back to `capabilities`.
    std::map<std::string, std::string> ticket_capabilities;
    // How tickets are merged; by default the ticket comes back as it was given.
    std::function<ServiceResult<std::string>(const PrinterRecord&, std::string_view)> merge;
    std::optional<ServiceError> print_error;
    std::optional<std::string> preferences_error;
    // The driver settings by printer name; a printer without an entry offers none.
    std::map<std::string, std::vector<DriverOption>> driver_settings;
    std::optional<ServiceError> driver_options_error;
    Operation throw_in = Operation::None;

    // --- What happened ---
    std::vector<std::string> calls;
    std::vector<PrintedJob> printed;
    std::vector<std::string> merged_tickets;  // the tickets given to merge
    std::vector<std::string> preferences_opened;

    // A PrintCapabilities document with these papers, a duplex feature with the given
    // options (none: no feature), a PageScaling feature with a None option when
    // `no_scaling`, and an imageable area when `margins` (left, top, right, bottom
    // micrometres on the first paper) are given.
    static std::string capabilities_of(const std::vector<Paper>& papers, std::vector<std::string> duplex_options = {},
                                       bool no_scaling = true,
                                       std::optional<std::array<std::uint32_t, 4>> margins = std::nullopt) {
        std::string body;
        body += " <psf:Feature name=\"psk:PageMediaSize\">";
        for (const Paper& paper : papers) {
            body += "<psf:Option name=\"" + paper.name + "\">";
            if (paper.display_name)
                body += "<psf:Property name=\"psk:DisplayName\"><psf:Value xsi:type=\"xsd:string\">" +
                        *paper.display_name + "</psf:Value></psf:Property>";
            body += "<psf:ScoredProperty name=\"psk:MediaSizeWidth\"><psf:Value xsi:type=\"xsd:integer\">" +
                    std::to_string(paper.width) + "</psf:Value></psf:ScoredProperty>";
            body += "<psf:ScoredProperty name=\"psk:MediaSizeHeight\"><psf:Value xsi:type=\"xsd:integer\">" +
                    std::to_string(paper.height) + "</psf:Value></psf:ScoredProperty>";
            body += "</psf:Option>";
        }
        body += "</psf:Feature>\n";
        if (!duplex_options.empty()) {
            body += " <psf:Feature name=\"psk:JobDuplexAllDocumentsContiguously\">";
            for (const std::string& option : duplex_options) body += "<psf:Option name=\"" + option + "\"/>";
            body += "</psf:Feature>\n";
        }
        if (no_scaling)
            body += " <psf:Feature name=\"psk:PageScaling\"><psf:Option name=\"psk:None\"/></psf:Feature>\n";
        if (margins && !papers.empty()) {
            const auto [left, top, right, bottom] = *margins;
            const std::uint32_t w = papers.front().width, h = papers.front().height;
            const auto property = [](std::string_view name, std::string inner) {
                return "<psf:Property name=\"psk:" + std::string(name) + "\">" + inner + "</psf:Property>";
            };
            const auto integer = [](std::uint32_t n) {
                return "<psf:Value xsi:type=\"xsd:integer\">" + std::to_string(n) + "</psf:Value>";
            };
            body += " " +
                    property("PageImageableSize",
                             property("ImageableSizeWidth", integer(w)) + property("ImageableSizeHeight", integer(h)) +
                                 property("ImageableArea", property("OriginWidth", integer(left)) +
                                                               property("OriginHeight", integer(top)) +
                                                               property("ExtentWidth", integer(w - left - right)) +
                                                               property("ExtentHeight", integer(h - top - bottom)))) +
                    "\n";
        }
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<psf:PrintCapabilities version=\"1\" xmlns:psf=\"" +
               std::string(kFrameworkNamespace) + "\" xmlns:psk=\"" + std::string(kKeywordsNamespace) +
               "\" xmlns:xsi=\"" + std::string(kSchemaInstanceNamespace) + "\" xmlns:xsd=\"" +
               std::string(kSchemaNamespace) + "\" xmlns:fake=\"urn:fake\">\n" + body + "</psf:PrintCapabilities>\n";
    }

    // A printer named `name` with these capabilities, added to the script.
    void add_printer(const std::string& name, std::string capabilities_text) {
        printers.push_back(PrinterRecord{name, name, ""});
        capabilities[name] = std::move(capabilities_text);
    }

    // --- PrintService ---
    ServiceResult<std::vector<PrinterRecord>> enumerate_printers() override {
        note("enumerate", Operation::Enumerate);
        if (enumerate_error) return std::unexpected(*enumerate_error);
        return printers;
    }

    ServiceResult<std::string> default_printer() override {
        note("default", Operation::Default);
        if (!default_name) return std::unexpected(ServiceError{"There is no default printer", {}});
        return *default_name;
    }

    ServiceResult<std::string> print_capabilities(const PrinterRecord& printer,
                                                  std::optional<std::string_view> ticket) override {
        note((ticket ? "capabilities-for-ticket " : "capabilities ") + printer.name, Operation::Capabilities);
        if (ticket)
            if (const auto it = ticket_capabilities.find(printer.name); it != ticket_capabilities.end())
                return it->second;
        const auto it = capabilities.find(printer.name);
        if (it == capabilities.end()) return std::unexpected(ServiceError{"Cannot get print capabilities", {}});
        return it->second;
    }

    ServiceResult<std::string> merge_and_validate(const PrinterRecord& printer, std::string_view ticket) override {
        note("merge " + printer.name, Operation::Merge);
        {
            std::lock_guard lock(mutex_);
            merged_tickets.emplace_back(ticket);
        }
        if (merge) return merge(printer, ticket);
        return std::string(ticket);
    }

    ServiceResult<void> print_file(const PrinterRecord& printer, const std::filesystem::path& path,
                                   std::string_view ticket, std::string_view job_name,
                                   std::span<const std::pair<std::string, std::string>> driver_options) override {
        note("print " + printer.name + " " + path.filename().string(), Operation::Print);
        PrintedJob job;
        job.printer = printer.name;
        job.path = path;
        std::ifstream in(path, std::ios::binary);
        job.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        job.ticket = std::string(ticket);
        job.job_name = std::string(job_name);
        job.driver_options.assign(driver_options.begin(), driver_options.end());
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        job.thread_name = name;
        struct stat file_stat{}, folder_stat{};
        if (::lstat(path.c_str(), &file_stat) == 0) job.file_mode = file_stat.st_mode & 07777;
        if (::lstat(path.parent_path().c_str(), &folder_stat) == 0) job.folder_mode = folder_stat.st_mode & 07777;
        {
            std::lock_guard lock(mutex_);
            printed.push_back(std::move(job));
        }
        if (print_error) return std::unexpected(*print_error);
        return {};
    }

    std::expected<void, std::string> open_preferences(std::string_view printer_name) override {
        note("preferences " + std::string(printer_name), Operation::Preferences);
        {
            std::lock_guard lock(mutex_);
            preferences_opened.emplace_back(printer_name);
        }
        if (preferences_error) return std::unexpected(*preferences_error);
        return {};
    }

    ServiceResult<std::vector<DriverOption>> driver_options(const PrinterRecord& printer) override {
        note("driver-options " + printer.name, Operation::DriverOptions);
        if (driver_options_error) return std::unexpected(*driver_options_error);
        const auto it = driver_settings.find(printer.name);
        return it == driver_settings.end() ? std::vector<DriverOption>{} : it->second;
    }

private:
    void note(std::string call, Operation operation) {
        {
            std::lock_guard lock(mutex_);
            calls.push_back(std::move(call));
        }
        if (throw_in == operation) throw FakeServiceException();
    }

    std::mutex mutex_;
};

}  // namespace tavrin::print
