// The records that pass between the parts of the print back end: one print request's
// settings, a printer as the printing service lists it, and the back end's error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavrin::print {

enum class Duplex : std::uint8_t { OneSided, TwoSidedLongEdge, TwoSidedShortEdge };

// The settings of one print request, as the print dialog fills them.
struct PrintJobSettings {
    std::string document_name;  // the job and its file are named after it
    // The printer driver's own settings chosen for this job, as (key, value): they go
    // with the job as its options, after the settings above, which they never replace.
    std::vector<std::pair<std::string, std::string>> pairs;
    std::optional<std::string> printer;  // none: the default printer
    std::uint32_t copies = 1;
    bool collate = true;
    // Fit the sheets onto the paper the printer has, instead of refusing when it has
    // no paper of the sheets' size.
    bool fit_to_paper = false;
    bool monochrome = false;
    std::optional<Duplex> duplex;  // none: the ticket says nothing about two-sided printing
};

// One setting a printer's driver offers: its key and label, the group it is shown
// in, its choices as (key, label) and the choice in force when nothing is asked.
struct DriverOption {
    std::string key;
    std::string label;
    std::string group;
    std::vector<std::pair<std::string, std::string>> choices;
    std::string default_value;
    friend bool operator==(const DriverOption&, const DriverOption&) = default;
};

// One printer as the printing service lists it. The back end compares only `name`
// and hands the whole record back to the service.
struct PrinterRecord {
    std::string name;  // the queue, or "queue/instance" for a CUPS instance
    std::string queue;
    std::string instance;  // empty for the queue itself
    friend bool operator==(const PrinterRecord&, const PrinterRecord&) = default;
};

// The back end's failure: one message, complete and ready to show.
struct PrintError {
    std::string message;
    friend bool operator==(const PrintError&, const PrintError&) = default;
};

}  // namespace tavrin::print
