// Reading values of annotation and field dictionaries the way every data file
// writer and reader of this library does: references followed, wrong kinds absent.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/cos/document.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/cos/object.hpp"

namespace zantorel::xfdf::detail {

// The value under the key followed through a reference; null when absent.
cos::ObjectRef resolved_entry(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key);

// A string as a PDF text string, a name in the name-text notation; nothing else.
std::optional<std::string> object_text(const cos::Object& object);
std::optional<std::string> text_of_key(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key);

// The numbers of an array (itself and its elements followed through references);
// other elements skipped; nothing for anything but an array.
std::vector<double> number_array(const cos::Document& doc, const cos::Object* value);
std::vector<double> number_array(const cos::Document& doc, const cos::Dictionary& dict, std::string_view key);

// Each element of each page's Annots array (followed through a reference), with the
// page's 0-based index, in page order.
void for_each_listed_annotation(const cos::Document& doc, const std::vector<content::PageRef>& pages,
                                const std::function<void(std::size_t page, const cos::Object& item)>& visit);

// The bytes of a name as UTF-8 text (invalid sequences replaced), "None" otherwise.
std::string name_or_none(const cos::Object& object);

}  // namespace zantorel::xfdf::detail
