// The job's print ticket in the Print Schema: written from the job's settings, and the
// driver's merged answer checked before anything is sent: it must keep the paper, the
// orientation and no scaling. Also the printer's largest unprintable margin, read from
// its PrintCapabilities. Lengths exchanged with the printer are whole micrometres.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tavrin/print/job/records.hpp"

namespace tavrin::print {

inline constexpr std::string_view kFrameworkNamespace =
    "http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework";
inline constexpr std::string_view kKeywordsNamespace =
    "http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords";
inline constexpr std::string_view kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kSchemaNamespace = "http://www.w3.org/2001/XMLSchema";

// What the job asked the printer for.
struct ExpectedPaper {
    bool chosen = false;  // one of the printer's papers was picked for the sheets
    std::uint32_t width = 0;  // micrometres, meaningful when chosen
    std::uint32_t height = 0;
    friend bool operator==(const ExpectedPaper&, const ExpectedPaper&) = default;
};

// The driver may round a paper's sides by this many micrometres.
inline constexpr std::uint32_t kPaperTolerance = 250;

// The job's ticket as UTF-8 text: copies (1 to 999), collation, the two-sided choice
// when there is one, colour, no scaling and the orientation; no paper yet.
std::string build_print_ticket(const PrintJobSettings& settings, bool landscape);

// The driver's paper width and height in micrometres, as it wrote them, when the merged
// ticket keeps the chosen paper (either way round), the orientation and no scaling;
// otherwise the message that refuses the job (or the XML reader's description).
std::expected<std::pair<std::uint32_t, std::uint32_t>, std::string> check_merged_ticket(
    std::string_view merged, const ExpectedPaper& expected, bool landscape);

// The largest unprintable margin of the capabilities' imageable area, in micrometres;
// nothing when the area is missing, incomplete or larger than the paper.
std::optional<std::uint32_t> imageable_margin(std::string_view capabilities);

}  // namespace tavrin::print
