// Pieces of template XML for the reader tests: a text read into a tree that lives as long
// as the snippet, and a body wrapped into a template.
#pragma once

#include <string>
#include <string_view>

#include "zantorel/xfa/xml.hpp"

namespace template_snippet {

// One element read from its text; the tree refers to the text, so neither moves.
struct Snippet {
    explicit Snippet(std::string source) : text(std::move(source)), document(zantorel::xfa::read_xml(text).value()) {}
    Snippet(const Snippet&) = delete;
    Snippet& operator=(const Snippet&) = delete;

    zantorel::xfa::XmlNode root() const { return document.root_element(); }

    const std::string text;
    const zantorel::xfa::XmlDocument document;
};

inline std::string in_template(std::string_view body) {
    return "<template xmlns=\"http://www.xfa.org/schema/xfa-template/3.3/\">" + std::string(body) + "</template>";
}

}  // namespace template_snippet
