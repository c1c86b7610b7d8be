// Widgets the toolkit drew itself (its radio buttons, drag fields), described to the
// accessibility tree like the shared ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zantorel::gui {

class Context;
struct Response;
enum class WidgetRole : std::uint8_t;

// The toolkit's last item as a response: its id, rectangle, hover and click.
Response last_item_response(bool enabled = true);

// A plain line of text drawn by the toolkit, noted and described as a label.
void toolkit_label(Context& ctx, std::string_view text);

// Reports the toolkit's last item under the label.
void report_last_item(Context& ctx, WidgetRole role, std::string_view label, bool enabled = true,
                      std::optional<bool> selected = std::nullopt, std::optional<double> value = std::nullopt);

}  // namespace zantorel::gui
