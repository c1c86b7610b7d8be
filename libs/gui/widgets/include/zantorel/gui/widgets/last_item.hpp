// The toolkit's last drawn item as a `Response`, for views that draw with the toolkit's
// own widgets and describe them to the accessibility tree.
#pragma once

namespace zantorel::gui {

struct Response;

// Its id, rectangle, hover and primary click; `enabled` as the caller drew it.
Response last_item_response(bool enabled = true);

}  // namespace zantorel::gui
