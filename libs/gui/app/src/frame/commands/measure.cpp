// The rows of the measuring tools, one per measure command of the catalogue: each shows
// the Measure panel, the kinds start measuring and "measure.export" exports.
#include "rows.hpp"
#include "zantorel/gui/app/hosts/page_tools.hpp"

namespace zantorel::gui::app {

void add_measure_rows(CommandRows& rows) {
    add_family_rows(
        rows, [](std::string_view id) { return bool(id.starts_with("measure.")); },
        [](App& app, const CommandRun& run) { run_measure_command(app, run.command.id); });
}

}  // namespace zantorel::gui::app
