// Fill & Sign marks: the items placed with the fill-and-sign tool.
#include "services.hpp"
#include "zantorel/annot/addressing.hpp"

namespace zantorel::engine::services {

bool has_fill_sign_marks(const cos::Document& document) { return annot::has_visible_fill_sign_items(document); }

}  // namespace zantorel::engine::services
