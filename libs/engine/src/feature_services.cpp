// Reading steps of libraries that are not part of the build yet: each contributes
// nothing, so a document opens and refreshes without them.
#include "services.hpp"

namespace zantorel::engine::services {

// XFA forms.
std::expected<std::vector<std::string>, std::string> write_back_xfa_data(cos::Document&) {
    return std::unexpected(not_available_text("writing form values into the XFA data"));
}

}  // namespace zantorel::engine::services
