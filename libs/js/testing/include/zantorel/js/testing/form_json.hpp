// Form trees read from JSON and XFA replies written as JSON, for the developer tools.
//
// A form is one node with its children:
//   {"name": "form1", "kind": "subform", "som": "form1[0]", "value": "", "numeric": false,
//    "repeatable": false, "presence": "", "access": "", "min": 0, "max": 3, "index": 0,
//    "children": [...]}
// Every key may be left out; a node without "som" gets its parent's, ".", its name and
// "[index]", and a node without "index" its place among its same-named siblings.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/js/xfa_request.hpp"

namespace zantorel::js::testing {

std::expected<XfaInputNode, std::string> xfa_form_from_json(std::string_view text);

// The limits the engine gives the scripts of the request's event, each replaced by
// the value given: click, exit, change and enter 3 s, 1,000,000 loop iterations and a
// depth of 256; every other event 1 s, 100,000 and 64. Refuses a time outside 0 to
// 1e9 seconds.
std::expected<void, std::string> set_event_limits(XfaRequest& request, std::optional<std::uint64_t> loops,
                                                  std::optional<std::uint64_t> depth, std::optional<double> seconds);

// The reply as an indented JSON object: effects, console_lines, notes, error, result,
// stopped, result_flag.
std::string xfa_reply_json(const XfaReply& reply);

}  // namespace zantorel::js::testing
