// Page text over MuPDF, for callers that hold a MuPDF context and document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "mupdf/mupdf_glue.h"
#include "zantorel/render/interpreter.hpp"
#include "zantorel/render/page_text.hpp"

namespace zantorel::render {

// The text of page `page` of `doc`; none when the page index is not below the
// page count. The caller has exclusive use of `ctx` and `doc` for the call.
// An interpreter failure throws std::runtime_error (the caller's crash guard
// reports it); a cancelled extraction is an error value. Layers, the comment
// switch and the cancellation flag come from `settings`.
std::expected<std::optional<PageText>, std::string> mupdf_page_text(fz_context* ctx, fz_document* doc,
                                                                    std::uint64_t page,
                                                                    const InterpreterSettings& settings);

// Reading every page's text would keep every object the document parsed for them:
// after every few pages read, the objects no loaded page or stored font holds any
// more are dropped (and parsed again from the file when asked for). Called after each
// page text, with exclusive use of `ctx` and `doc` as for the reading.
class ParsedObjectBound {
public:
    void page_read(fz_context* ctx, fz_document* doc);

private:
    static constexpr std::size_t kPagesBeforeForgetting = 32;
    std::size_t pages_ = 0;
};

}  // namespace zantorel::render
