// The engine's categories of hidden information as the redaction library names them:
// both list the nine categories in the same order, codes 0 to 8.
#pragma once

#include <vector>

#include "zantorel/engine/edit.hpp"
#include "zantorel/redact/sanitize.hpp"

namespace zantorel::engine {

static_assert(static_cast<int>(HiddenInfoCategory::Metadata) == static_cast<int>(redact::HiddenInfoCategory::Metadata));
static_assert(static_cast<int>(HiddenInfoCategory::Comments) ==
              static_cast<int>(redact::HiddenInfoCategory::CommentsAndMarkups));
static_assert(static_cast<int>(HiddenInfoCategory::PrivateData) ==
              static_cast<int>(redact::HiddenInfoCategory::PrivateData));

inline std::vector<redact::HiddenInfoCategory> library_categories(const std::vector<HiddenInfoCategory>& categories) {
    std::vector<redact::HiddenInfoCategory> out;
    out.reserve(categories.size());
    for (const HiddenInfoCategory c : categories) out.push_back(static_cast<redact::HiddenInfoCategory>(c));
    return out;
}

}  // namespace zantorel::engine
