// Page layout loading and the page-count check.
#include <cmath>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include "mupdf/layout_load_glue.h"
#include "zantorel/base/kept_threads.hpp"
#include "zantorel/cos/document.hpp"
#include "inspect/plain_pages.hpp"
#include "inspect/structure_loading.hpp"
#include "zantorel/render/layout_load.hpp"
#include "zantorel/render/raster.hpp"

namespace zantorel::render {

namespace {

class MupdfLayoutDocument final : public LayoutDocument {
public:
    MupdfLayoutDocument(base::SharedBytes bytes, fz_context* ctx, fz_document* doc)
        : bytes_(std::move(bytes)), ctx_(ctx), doc_(doc) {}
    ~MupdfLayoutDocument() override {
        zt_mu_drop_document(ctx_, doc_);
        zt_mu_drop_context(ctx_);
    }

    std::pair<int, int> version() override {
        const int v = zt_ly_version(ctx_, doc_);
        return {v / 10, v % 10};
    }

    std::uint64_t page_count() override {
        int count = 0;
        zt_mu_error err{};
        if (zt_mu_count_pages(ctx_, doc_, &count, &err) != ZT_MU_OK) throw std::runtime_error(err.text);
        return count > 0 ? static_cast<std::uint64_t>(count) : 0;
    }

    bool read_as_stored() override { return zt_ly_repaired(ctx_, doc_) == 0; }

    LayoutPage page(std::uint64_t index) override {
        LayoutPage out;
        zt_mu_error err{};
        if (zt_ly_page(ctx_, doc_, static_cast<int>(index), out.size.data(), out.box.data(), &out.quarter_turns,
                       &err) != ZT_MU_OK)
            throw std::runtime_error(err.text);
        return out;
    }

private:
    base::SharedBytes bytes_;  // read in place by the interpreter
    fz_context* ctx_;
    fz_document* doc_;
};

class MupdfLayoutInterpreter final : public LayoutInterpreter {
public:
    std::expected<std::unique_ptr<LayoutDocument>, OpenFailure> open(const base::SharedBytes& bytes,
                                                             std::string_view password) override {
        fz_context* ctx = zt_mu_clone_context();
        if (!ctx) throw std::runtime_error("cannot create an interpreter context");
        std::string pw(password);
        fz_document* doc = nullptr;
        const int code = zt_mu_open(ctx, bytes.data(), bytes.size(), pw.c_str(), &doc);
        if (code != 0) {
            zt_mu_drop_context(ctx);
            return std::unexpected(open_failure(code));
        }
        return std::make_unique<MupdfLayoutDocument>(bytes, ctx, doc);
    }
};

std::string failure_name(OpenFailure failure) {
    switch (failure) {
        case OpenFailure::MissingIdEntry: return "MissingIDEntry";
        case OpenFailure::InvalidEncryption: return "InvalidEncryption";
        case OpenFailure::UnsupportedAlgorithm: return "UnsupportedAlgorithm";
        case OpenFailure::NeedsPassword:
        case OpenFailure::Unreadable: break;
    }
    return "code " + std::to_string(static_cast<int>(failure));
}

// Opens under the crash guard and maps the failures.
std::expected<std::unique_ptr<LayoutDocument>, RenderError> open_guarded(LayoutInterpreter& interpreter,
                                                                        const base::SharedBytes& bytes,
                                                                        const std::optional<std::string>& password) {
    std::expected<std::unique_ptr<LayoutDocument>, OpenFailure> opened = std::unexpected(OpenFailure::Unreadable);
    try {
        opened = interpreter.open(bytes, password ? std::string_view(*password) : std::string_view());
    } catch (...) {
        return std::unexpected(RenderError{RenderError::Kind::Unreadable,
                                           "the parser crashed: " + crash_message(std::current_exception())});
    }
    if (opened) return std::move(*opened);
    switch (opened.error()) {
        case OpenFailure::NeedsPassword:
            return std::unexpected(
                RenderError{password ? RenderError::Kind::WrongPassword : RenderError::Kind::PasswordRequired, {}});
        case OpenFailure::Unreadable:
            return std::unexpected(RenderError{RenderError::Kind::Unreadable,
                                               "no readable page tree or cross-reference data was found"});
        case OpenFailure::MissingIdEntry:
        case OpenFailure::InvalidEncryption:
        case OpenFailure::UnsupportedAlgorithm: break;
    }
    return std::unexpected(
        RenderError{RenderError::Kind::Other, "encryption not supported: " + failure_name(opened.error())});
}

// The plain pages the structure step hands to the page reading: offered at most
// once (later offers are ignored), taken once.
class PlainPagesHandover {
public:
    void offer(PlainPages pages) {
        std::lock_guard lock(mutex_);
        if (offered_) return;
        pages_ = std::move(pages);
        offered_ = true;
        ready_.notify_all();
    }
    PlainPages take() {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return offered_; });
        return std::move(pages_);
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    bool offered_ = false;
    PlainPages pages_;
};

// A page as the summary lists it; sizes the interpreter cannot give become Letter.
PageGeometry page_geometry(std::uint64_t index, const LayoutPage& p) {
    PageGeometry g;
    g.label = std::to_string(index + 1);
    g.page_box = {static_cast<float>(p.box[0]), static_cast<float>(p.box[1]), static_cast<float>(p.box[2]),
                  static_cast<float>(p.box[3])};
    const bool usable = std::isfinite(p.size[0]) && std::isfinite(p.size[1]) && p.size[0] >= 1.0f && p.size[1] >= 1.0f;
    g.size = usable ? p.size : std::array<float, 2>{612.0f, 792.0f};
    g.rotation = static_cast<std::uint16_t>((((p.quarter_turns % 4) + 4) % 4) * 90);
    return g;
}

RenderError page_count_changed(std::uint64_t expected, std::uint64_t count) {
    return RenderError{RenderError::Kind::Unreadable, "the edit changed the page count from " +
                                                          std::to_string(expected) + " to " + std::to_string(count)};
}

RenderError page_tree_crash() {
    return RenderError{RenderError::Kind::Unreadable,
                       "the page tree could not be read: " + crash_message(std::current_exception())};
}

}  // namespace

std::shared_ptr<LayoutInterpreter> mupdf_layout_interpreter() {
    static auto* instance = new std::shared_ptr<LayoutInterpreter>(std::make_shared<MupdfLayoutInterpreter>());
    return *instance;
}

std::expected<DocumentSummary, RenderError> load_page_layout(const base::SharedBytes& bytes,
                                                             const std::optional<std::string>& password,
                                                             const ParsedTree& parsed) {
    return load_page_layout(*mupdf_layout_interpreter(), bytes, password, parsed);
}

std::expected<DocumentSummary, RenderError> load_page_layout(LayoutInterpreter& interpreter,
                                                             const base::SharedBytes& bytes,
                                                             const std::optional<std::string>& password,
                                                             const ParsedTree& parsed) {
    const base::SharedBytes held = bytes;
    // The structure step's own parse (or the wait for the caller's) starts now, while
    // the interpreter opens the file.
    ConvertedSourceAhead own_source(held, password, parsed);
    auto opened = open_guarded(interpreter, held, password);
    if (!opened) return std::unexpected(opened.error());
    std::unique_ptr<LayoutDocument> document = std::move(*opened);

    DocumentSummary summary;
    summary.file_size = held.size();
    std::uint64_t count = 0;
    try {
        auto [major, minor] = document->version();
        summary.version = std::to_string(major) + "." + std::to_string(minor);
        count = document->page_count();
    } catch (...) {
        return std::unexpected(page_tree_crash());
    }

    auto geometry = [](std::uint64_t i, const LayoutPage& p) { return page_geometry(i, p); };
    auto read_page = [&](std::uint64_t i) { return geometry(i, document->page(i)); };
    const std::size_t reserved = static_cast<std::size_t>(std::min<std::uint64_t>(count, 4096));

    // The structure step reads the document through other parsers and needs
    // nothing of the page geometry but the page count and the labels' places,
    // so it runs on a helper thread while the pages are read here (those it can
    // hand over read from its own objects, the others from the interpreter). The count is
    // the file's own claim: only when its last page can be read is it trusted
    // that far; otherwise the pages are read first, which stops at the first
    // page that cannot be read, as reading them in order always does.
    bool overlap = count > 0;
    if (overlap) {
        try {
            (void)read_page(count - 1);
        } catch (...) {
            overlap = false;
        }
    }

    // The structure step's summary: one page per counted page, labelled with its
    // position. When the count is not trusted the list is filled only after the
    // pages were read, from what was read.
    DocumentSummary structure;
    structure.version = summary.version;
    structure.file_size = summary.file_size;
    // When the interpreter read the file as stored, the structure step's own
    // object layer finds the same page objects, and the plain pages' geometry it
    // hands over is exactly what the interpreter would answer: only the other
    // pages are read here.
    const bool share_pages = overlap && document->read_as_stored();
    PlainPagesHandover handover;
    std::exception_ptr structure_failure;
    auto run_structure = [&] {
        try {
            load_structure_handing_pages(structure, held, password, own_source, [&](PlainPages plain) {
                if (share_pages) handover.offer(std::move(plain));
            });
        } catch (...) {
            structure_failure = std::current_exception();
        }
        handover.offer({});  // the page reading never waits past the step's end
    };
    // On a kept thread: the end of a thread of its own, which the allocator tidies
    // up after, would hold up the step's end.
    std::future<void> structure_step;
    if (overlap) {
        structure.pages.reserve(reserved);
        for (std::uint64_t i = 0; i < count; ++i)
            structure.pages.push_back(PageGeometry{.label = std::to_string(i + 1)});
        try {
            structure_step = base::run_on_kept_thread(run_structure);
        } catch (const std::system_error&) {
            // No thread to be had: the step runs here after the pages.
        }
    }
    struct Join {
        std::future<void>& step;
        ~Join() {
            if (step.valid()) step.wait();
        }
    } join{structure_step};

    const PlainPages plain = share_pages && structure_step.valid() ? handover.take() : PlainPages{};
    std::vector<PageGeometry> pages;
    try {
        pages.reserve(reserved);
        for (std::uint64_t i = 0; i < count; ++i)
            pages.push_back(i < plain.size() && plain[i] ? geometry(i, *plain[i]) : read_page(i));
    } catch (...) {
        return std::unexpected(page_tree_crash());
    }
    document.reset();  // the interpreter's parse is released before the structure step ends

    if (structure_step.valid()) {
        structure_step.get();
    } else {
        if (!overlap) structure.pages = pages;
        run_structure();
    }
    if (structure_failure) std::rethrow_exception(structure_failure);
    // The structure step kept the page list it was given, only relabelled.
    for (std::size_t i = 0; i < pages.size() && i < structure.pages.size(); ++i)
        pages[i].label = std::move(structure.pages[i].label);
    summary = std::move(structure);
    summary.pages = std::move(pages);
    if (summary.pages.empty())
        return std::unexpected(RenderError{RenderError::Kind::Unreadable, "the document has no pages"});
    return summary;
}

std::expected<void, RenderError> check_page_count(const base::SharedBytes& bytes,
                                                  const std::optional<std::string>& password, std::uint64_t expected) {
    return check_page_count(*mupdf_layout_interpreter(), bytes, password, expected);
}

std::expected<void, RenderError> check_page_count(LayoutInterpreter& interpreter, const base::SharedBytes& bytes,
                                                  const std::optional<std::string>& password, std::uint64_t expected) {
    const base::SharedBytes held = bytes;
    auto opened = open_guarded(interpreter, held, password);
    if (!opened) return std::unexpected(opened.error());
    std::uint64_t count = 0;
    try {
        count = (*opened)->page_count();
    } catch (...) {
        return std::unexpected(page_tree_crash());
    }
    if (count == expected) return {};
    return std::unexpected(page_count_changed(expected, count));
}

std::expected<std::vector<PageGeometry>, RenderError> read_page_geometry(const base::SharedBytes& bytes,
                                                                         const std::optional<std::string>& password,
                                                                         std::uint64_t expected,
                                                                         const std::vector<std::uint64_t>& pages) {
    return read_page_geometry(*mupdf_layout_interpreter(), bytes, password, expected, pages);
}

std::expected<std::vector<PageGeometry>, RenderError> read_page_geometry(LayoutInterpreter& interpreter,
                                                                         const base::SharedBytes& bytes,
                                                                         const std::optional<std::string>& password,
                                                                         std::uint64_t expected,
                                                                         const std::vector<std::uint64_t>& pages) {
    const base::SharedBytes held = bytes;
    auto opened = open_guarded(interpreter, held, password);
    if (!opened) return std::unexpected(opened.error());
    std::vector<PageGeometry> out;
    try {
        const std::uint64_t count = (*opened)->page_count();
        if (count != expected) return std::unexpected(page_count_changed(expected, count));
        out.reserve(pages.size());
        for (std::uint64_t i : pages) {
            if (i >= count) return std::unexpected(RenderError{RenderError::Kind::Other, "page " + std::to_string(i + 1) +
                                                                                             " is past the last page"});
            out.push_back(page_geometry(i, (*opened)->page(i)));
        }
    } catch (...) {
        return std::unexpected(page_tree_crash());
    }
    return out;
}

std::optional<std::vector<PageGeometry>> read_plain_page_geometry(const cos::Document& tree, std::uint64_t expected,
                                                                   const std::vector<std::uint64_t>& pages) {
    if (tree.xref_chain_stopped()) return std::nullopt;
    try {
        auto source = open_document_source(tree);
        if (!source) return std::nullopt;
        std::vector<PageGeometry> out;
        out.reserve(pages.size());
        for (std::uint64_t i : pages) {
            auto page = plain_page_at(**source, i, expected);
            if (!page) return std::nullopt;
            out.push_back(page_geometry(i, *page));
        }
        return out;
    } catch (...) {
        return std::nullopt;  // the interpreter reads them instead
    }
}

}  // namespace zantorel::render
