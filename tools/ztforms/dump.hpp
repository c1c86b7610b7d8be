// The form field model as JSON and as text.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "zantorel/forms/model.hpp"

namespace ztforms {

using json = nlohmann::ordered_json;

// {"fields": [...], "unlisted_count": n, "need_appearances": b}: every member of each
// field, its widgets (pages counted from 0) and its recognised AF records, and the
// AcroForm's NeedAppearances flag.
json form_json(const zantorel::forms::Form& form, bool need_appearances);

// The same, one field a block: its name, then one member a line.
std::string form_text(const zantorel::forms::Form& form, bool need_appearances);

}  // namespace ztforms
