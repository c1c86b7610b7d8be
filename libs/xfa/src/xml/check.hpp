// Checking an XML text without keeping what was read.
#pragma once

#include <string_view>

#include "zantorel/xfa/xml.hpp"

namespace zantorel::xfa {

// Whether read_xml would read the text under the same limits, found by the same parser and
// guards without building the tree.
bool xml_text_reads(std::string_view text, XmlReadLimits limits = {});

}  // namespace zantorel::xfa
