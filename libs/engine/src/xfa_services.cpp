// The XFA form model's steps of opening and refreshing a document.
#include "services.hpp"

namespace zantorel::engine::services {

std::optional<XfaLayoutSummary> read_xfa_layout_summary(const cos::Document& document) {
    return xfa::read_xfa_layout_summary(document);
}

}  // namespace zantorel::engine::services
