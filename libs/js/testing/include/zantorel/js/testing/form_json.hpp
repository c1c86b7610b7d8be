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
#include <functional>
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

// One XFA request as the developer tools read it from their command line.
struct XfaCommandLine {
    XfaRequest request;  // the event is "click" unless given
    XfaDocumentInfo info{"", 0, 1};
    std::optional<std::uint64_t> loops, depth;
    std::optional<double> seconds;
};

// Reads the arguments from `first` on: the script (SCRIPT-FILE, "-" for standard input,
// or -e TEXT), --form FORM.json, --formcalc, --event N, --path SOM, --new-text T,
// --previous-text T, --loops N, --depth N, --time SECONDS, --title T, --page N and
// --pages N; an argument it does not know goes to `other`, which answers whether it
// took it (calling `next` for a value). The limits are then set for the event. The
// error is the text to show.
using XfaOtherArgument = std::function<bool(const std::string& argument, const std::function<std::string()>& next)>;
std::expected<XfaCommandLine, std::string> read_xfa_command_line(int argc, char** argv, int first,
                                                                 const XfaOtherArgument& other = {});

// The reply as an indented JSON object: effects, console_lines, notes, error, result,
// stopped, result_flag.
std::string xfa_reply_json(const XfaReply& reply);

}  // namespace zantorel::js::testing
