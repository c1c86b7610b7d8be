// The printers the print dialog offers, with the default one marked and whether each
// prints on both sides, opening a printer's own preferences and reading its driver's
// settings.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavrin/print/job/records.hpp"
#include "tavrin/print/service/print_service.hpp"

namespace tavrin::print {

struct PrinterEntry {
    std::string name;  // what goes into PrintJobSettings::printer
    bool is_default = false;
    std::optional<bool> two_sided;  // none when the printer's capabilities can't be read
    friend bool operator==(const PrinterEntry&, const PrinterEntry&) = default;
};

// The printers sorted by name in byte order, repeats and blank names left out, the
// default one marked. Never fails: a list that can't be read is empty.
std::vector<PrinterEntry> list_printers(PrintService& service);

// Whether the printer's capabilities offer a two-sided option; none when they can't
// be read.
std::optional<bool> printer_two_sided(PrintService& service, const PrinterRecord& printer);

// Opens the printer's preferences and returns at once. Refuses an empty name, and one
// with a double quote or a control character, with "not a printer name".
std::expected<void, PrintError> open_printer_preferences(PrintService& service, std::string_view printer_name);

// The settings the printer's driver offers beyond the print dialog's own rows. Refuses
// a name as opening the preferences does, and a printer the service doesn't list.
std::expected<std::vector<DriverOption>, PrintError> printer_driver_options(PrintService& service,
                                                                            std::string_view printer_name);

}  // namespace tavrin::print
