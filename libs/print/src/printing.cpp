#include "zantorel/print/printing.hpp"

#include "tavrin/print/job/printers.hpp"
#include "tavrin/print/job/submit.hpp"

namespace zantorel::print {

PrintResult<std::string> send_to_printer(const base::SharedBytes& ready_pdf, const PrintJobSettings& settings,
                                         PrintService& service) {
    auto spooled = tavrin::print::submit_print_job(service, ready_pdf, settings);
    if (!spooled) return std::unexpected(PageRangeError::printing(std::move(spooled.error().message)));
    return std::move(*spooled);
}

PrintResult<void> open_printer_preferences(std::string_view printer_name, PrintService& service) {
    auto opened = tavrin::print::open_printer_preferences(service, printer_name);
    if (!opened) return std::unexpected(PageRangeError::printing(std::move(opened.error().message)));
    return {};
}

PrintResult<std::vector<tavrin::print::DriverOption>> read_driver_options(std::string_view printer_name,
                                                                          PrintService& service) {
    auto options = tavrin::print::printer_driver_options(service, printer_name);
    if (!options) return std::unexpected(PageRangeError::printing(std::move(options.error().message)));
    return std::move(*options);
}

}  // namespace zantorel::print
