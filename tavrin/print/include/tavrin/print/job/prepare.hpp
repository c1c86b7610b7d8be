// Settling the job with the printer before it is sent: the job's ticket completed with
// the printer's own paper option for the sheets and its option for no scaling, merged
// and made valid by the printing service, and checked to keep what was asked.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "tavrin/print/job/records.hpp"
#include "tavrin/print/service/print_service.hpp"
#include "tavrin/print/ticket/paper.hpp"

namespace tavrin::print {

// The ticket the job goes with, as the service merged it, and the paper it confirmed.
struct JobTicket {
    std::string ticket_xml;
    std::uint32_t paper_width = 0;  // micrometres, as the merged ticket gives them
    std::uint32_t paper_height = 0;
    friend bool operator==(const JobTicket&, const JobTicket&) = default;
};

// The job's merged ticket for sheets of `sheet_width` by `sheet_height` points, or the
// message that ends the job: the service's failure, no paper of that size (without
// fit_to_paper: "LetterOnly has no 8.27 × 11.69 inch paper; ..."), or the check's
// refusal. Runs on the job's worker; nothing is sent.
std::expected<JobTicket, PrintError> prepare_job_ticket(PrintService& service, const PrinterRecord& printer,
                                                        const PrintJobSettings& settings, double sheet_width,
                                                        double sheet_height, bool landscape);

// The printer's largest unprintable margin on the ticket's paper, in points; 0 when it
// can't be had.
double printable_margin(PrintService& service, const PrinterRecord& printer, const JobTicket& ticket);

// The PageMediaSize options of a PrintCapabilities document, in its order; none when
// the text can't be read.
std::vector<MediaSizeOption> read_media_size_options(std::string_view capabilities);

// The byte offset of the first byte that is not part of well-formed UTF-8, if any.
std::optional<std::size_t> invalid_utf8_at(std::string_view text);

}  // namespace tavrin::print
