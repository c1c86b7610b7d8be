#include "zantorel/edit/error.hpp"

#include "zantorel/base/util.hpp"

namespace zantorel::edit {

std::uint64_t EditError::page_index() const noexcept {
    const PageIndex* page = std::get_if<PageIndex>(&value_);
    return page ? page->index : 0;
}

std::string EditError::message() const {
    if (const auto* error = std::get_if<cos::CosError>(&value_)) return error->message();
    if (const auto* page = std::get_if<PageIndex>(&value_))
        return "page " + std::to_string(base::saturating_add(page->index, 1)) + " does not exist";
    return std::get<std::string>(value_);
}

}  // namespace zantorel::edit
