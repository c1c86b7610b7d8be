// The print dialog's body: the settings column on the left, the preview of the planned
// sheets on the right and the button row. The controls write the dialog's record at
// once; what reaches beyond it (printing, the printer's preferences) comes back as the
// answer, which the App carries out after the drawing.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "zantorel/gui/printing/print_state.hpp"

namespace zantorel::gui {
class Context;
}

namespace zantorel::gui::printing {

// The page textures the preview draws with: the toolkit id of a page's render, when
// one is ready.
class PreviewTextures {
public:
    virtual ~PreviewTextures() = default;
    virtual std::optional<std::uint64_t> texture(std::size_t page) const = 0;
};

struct PrintDialogInput {
    std::span<const content::Size> page_sizes;
    const PrintPlan* plan = nullptr;
    const PreviewTextures* textures = nullptr;
    bool busy = false;  // the print-ready file is being made: Print is disabled
};
struct PrintDialogAnswer {
    bool print = false;
    bool cancel = false;
    bool open_preferences = false;  // "Properties…" with a printer chosen
};

PrintDialogAnswer print_dialog_body(Context& ctx, PrintDialogState& state, const PrintDialogInput& input);

// The pieces, for the dialog and its tests.
void print_left_column(Context& ctx, PrintDialogState& state, std::span<const content::Size> page_sizes,
                       PrintDialogAnswer& answer);
void printer_grid(Context& ctx, PrintDialogState& state, PrintDialogAnswer& answer);
void printer_row(Context& ctx, PrintDialogState& state, PrintDialogAnswer& answer);
void driver_option_rows(Context& ctx, std::span<const DriverOption> options,
                        std::map<std::string, std::string>& overrides);
void driver_option_groups(Context& ctx, std::span<const DriverOption> options,
                          std::map<std::string, std::string>& overrides);
// "Printer properties" with its buttons and the groups, or the note that the printer
// offers none.
void printer_properties_panel(Context& ctx, PrintDialogState& state);
void poster_options_ui(Context& ctx, double& tile_scale, double& overlap, bool& cut_marks);
void print_preview(Context& ctx, PrintDialogState& state, const PrintPlan& plan,
                   std::span<const content::Size> page_sizes, const PreviewTextures* textures);
void sheet_pager(Context& ctx, std::size_t sheet_count, std::size_t& sheet);

}  // namespace zantorel::gui::printing
