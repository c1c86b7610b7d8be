// The rows of the measuring tools, one per measure command of the catalogue; measuring is
// not built yet.
#include "rows.hpp"

namespace zantorel::gui::app {

void add_measure_rows(CommandRows& rows) {
    add_family_rows(rows, [](std::string_view id) { return bool(id.starts_with("measure.")); }, not_built_yet);
}

}  // namespace zantorel::gui::app
