// Documents made in memory for the XFA tests: a catalog with an AcroForm whose entries
// the test gives, and packet streams stored as objects.
#pragma once

#include <string>
#include <string_view>

#include "zantorel/cos/document.hpp"

namespace xfa_fixture {

namespace cos = zantorel::cos;

// Gives the document's catalog the entries and an AcroForm of `acroform`.
inline void give_form(cos::Document& document, cos::Dictionary acroform, cos::Dictionary catalog_entries = {}) {
    const cos::ObjectId catalog_id = *document.catalog_id();
    cos::Dictionary catalog = *document.get_object(catalog_id.number)->as_dictionary();
    for (const auto& [key, value] : catalog_entries) catalog.set(key, value);
    const cos::ObjectId form = *document.add_dictionary(std::move(acroform));
    catalog.set("AcroForm", cos::Object::reference(form));
    document.set_object(catalog_id.number, catalog_id.generation, cos::Object::from_dictionary(std::move(catalog)));
}

// A packet stream stored as an object of the document; a reference to it.
inline cos::Object packet(cos::Document& document, std::string_view data, bool flate = false) {
    const auto bytes = zantorel::base::as_bytes(data);
    cos::Stream stream = flate ? cos::Stream::new_flate({}, bytes) : cos::Stream::make({}, bytes);
    return cos::Object::reference(*document.add_object(cos::Object::stream(std::move(stream))));
}

inline cos::Object text(std::string_view s) { return cos::Object::string(cos::PdfString::literal(s)); }

inline cos::Dictionary dictionary(std::initializer_list<std::pair<std::string, cos::Object>> entries) {
    cos::Dictionary d;
    for (const auto& [key, value] : entries) d.set(key, value);
    return d;
}

}  // namespace xfa_fixture
