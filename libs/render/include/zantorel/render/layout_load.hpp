// Page layout loading: a document's version, pages and geometry from the page
// interpreter, then its structure sections from the document inspector.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/render/interpreter.hpp"
#include "zantorel/render/summary.hpp"
#include "zantorel/render/types.hpp"

namespace zantorel::cos {
class Document;
}

namespace zantorel::render {

// What the layout loader asks of the page interpreter. A call may crash (an
// exception); the loader catches it.
struct LayoutPage {
    std::array<float, 2> size{};      // displayed width, height (rotation and user unit applied)
    std::array<double, 4> box{};      // crop box clipped to the media box, PDF space
    int quarter_turns = 0;            // 0..3
};

class LayoutDocument {
public:
    virtual ~LayoutDocument() = default;
    virtual std::pair<int, int> version() = 0;  // (1, 7), (2, 0)
    virtual std::uint64_t page_count() = 0;
    virtual LayoutPage page(std::uint64_t index) = 0;
    // Whether the interpreter read the file's cross-reference data as stored, with
    // no repair: then its page objects are the ones the file's own index leads to,
    // and the loader may read plain pages' geometry from its own object layer.
    virtual bool read_as_stored() { return false; }
};

class LayoutInterpreter {
public:
    virtual ~LayoutInterpreter() = default;
    // Opens with a password (empty for none).
    virtual std::expected<std::unique_ptr<LayoutDocument>, OpenFailure> open(const base::SharedBytes& bytes,
                                                                     std::string_view password) = 0;
};

std::shared_ptr<LayoutInterpreter> mupdf_layout_interpreter();

// The own object layer's parse of the same bytes with the same password, when the
// caller parses them anyway: asked once, on the structure step's thread, which waits
// for it; nothing when that parse failed, and the step then parses the bytes itself.
using ParsedTree = std::function<std::unique_ptr<cos::Document>()>;

// The summary of a document: pages from the interpreter, then the structure step.
std::expected<DocumentSummary, RenderError> load_page_layout(const base::SharedBytes& bytes,
                                                             const std::optional<std::string>& password,
                                                             const ParsedTree& parsed = {});
std::expected<DocumentSummary, RenderError> load_page_layout(LayoutInterpreter& interpreter,
                                                             const base::SharedBytes& bytes,
                                                             const std::optional<std::string>& password,
                                                             const ParsedTree& parsed = {});

// Succeeds when the bytes open with exactly `expected` pages.
std::expected<void, RenderError> check_page_count(const base::SharedBytes& bytes,
                                                  const std::optional<std::string>& password, std::uint64_t expected);
std::expected<void, RenderError> check_page_count(LayoutInterpreter& interpreter, const base::SharedBytes& bytes,
                                                  const std::optional<std::string>& password, std::uint64_t expected);

// The geometry of the listed pages (0-based, in the order given) as load_page_layout
// reads it, without reading the rest of the document; fails like check_page_count
// when the bytes do not open with exactly `expected` pages.
std::expected<std::vector<PageGeometry>, RenderError> read_page_geometry(const base::SharedBytes& bytes,
                                                                         const std::optional<std::string>& password,
                                                                         std::uint64_t expected,
                                                                         const std::vector<std::uint64_t>& pages);
std::expected<std::vector<PageGeometry>, RenderError> read_page_geometry(LayoutInterpreter& interpreter,
                                                                         const base::SharedBytes& bytes,
                                                                         const std::optional<std::string>& password,
                                                                         std::uint64_t expected,
                                                                         const std::vector<std::uint64_t>& pages);

// The geometry of the listed pages read from the program's own object tree (edits
// included) by the page interpreter's rules, without opening the file in the
// interpreter: each page found by the counts on its way down from the root, whose
// /Count must be `expected`, with only the nodes on the way read. Nothing when the
// tree needed repair or any listed page is not plain or not found that way: the
// caller then asks read_page_geometry.
std::optional<std::vector<PageGeometry>> read_plain_page_geometry(const cos::Document& tree, std::uint64_t expected,
                                                                   const std::vector<std::uint64_t>& pages);

// Fills the structure sections of `summary` (own object layer first, the
// object reader as fallback); never fails, at worst adds one warning.
void load_structure(DocumentSummary& summary, const base::SharedBytes& bytes, const std::optional<std::string>& password);

}  // namespace zantorel::render
