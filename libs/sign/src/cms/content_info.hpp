// The ContentInfo around a CMS SignedData, shared by its reader and its writer.
#pragma once

#include "zantorel/sign/der.hpp"

namespace zantorel::sign::cms_detail {

// A malformed-data error "CMS: " and the label.
SignError cms_error(std::string_view label);

// The SignedData inside a ContentInfo element (read in the caller's mode): a SEQUENCE
// of two, id-signedData, then [0] around the SignedData, whose own tag is not checked.
SignResult<DerElement> signed_data_of(const DerElement& content_info);

}  // namespace zantorel::sign::cms_detail
