// Helpers of the print tests: building print-ready PDFs of small documents and
// reading them back through the object layer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../organize/tests/organize_fixture.hpp"
#include "zantorel/print/document.hpp"

namespace print_test {

using namespace organize_test;
namespace print = zantorel::print;

inline print::PrintOptions print_options(std::vector<std::uint64_t> pages, print::SheetLayout layout = {},
                                         std::pair<double, double> paper = {612, 792},
                                         print::CommentsAndForms annotations = print::CommentsAndForms::DocumentOnly) {
    print::PrintOptions o;
    o.pages = std::move(pages);
    o.layout = std::move(layout);
    o.paper = paper;
    o.annotations = annotations;
    return o;
}

// The print-ready PDF of the document, opened again.
inline Document print_ready(const Document& doc, const print::PrintOptions& options) {
    auto bytes = print::build_print_document(doc, options);
    EXPECT_TRUE(bytes) << bytes.error().message();
    if (!bytes) return Document::create();
    auto reread = Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    EXPECT_TRUE(reread) << reread.error().message();
    return reread ? std::move(*reread) : Document::create();
}

// The keys of a dictionary in order, separated by spaces.
inline std::string keys(const Dictionary& d) {
    std::string out;
    for (const auto& [k, v] : d) out += (out.empty() ? "" : " ") + k;
    return out;
}

inline Dictionary resolved_dict(const Document& doc, const Object* value) {
    if (!value) return {};
    const cos::ObjectRef o = doc.resolve(*value);
    return o->as_dictionary() ? *o->as_dictionary() : Dictionary();
}

// The decoded data of the stream a value leads to.
inline std::string stream_text(const Document& doc, const Object* value) {
    if (!value) return "<absent>";
    const cos::ObjectRef o = doc.resolve(*value);
    const cos::Stream* s = o->as_stream();
    if (!s) return "<not a stream>";
    auto data = s->decoded_data();
    return data ? std::string(data->begin(), data->end()) : "<undecodable>";
}

// The sheet pages of a print-ready PDF in order.
inline std::vector<Dictionary> sheets(const Document& doc) {
    std::vector<Dictionary> out;
    for (const ObjectId& id : page_ids(doc)) out.push_back(dict(doc, id));
    return out;
}

// The content of sheet i.
inline std::string sheet_content(const Document& doc, std::size_t i) {
    const auto s = sheets(doc);
    return i < s.size() ? stream_text(doc, s[i].get("Contents")) : "<no sheet>";
}

// The sheet's XObject dictionary.
inline Dictionary sheet_xobjects(const Document& doc, std::size_t i) {
    const auto s = sheets(doc);
    if (i >= s.size()) return {};
    return resolved_dict(doc, resolved_dict(doc, s[i].get("Resources")).get("XObject"));
}

}  // namespace print_test
