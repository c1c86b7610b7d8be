#include "zantorel/render/text_reader.hpp"

#include <exception>

#include "mupdf/mupdf_glue.h"
#include "raster/object_layer_rewrite.hpp"
#include "text/text_mupdf.hpp"

namespace zantorel::render {

struct TextReader::Impl {
    base::SharedBytes bytes;
    fz_context* ctx = nullptr;
    fz_document* doc = nullptr;
    std::uint64_t pages = 0;
    ParsedObjectBound parsed_objects;
    ~Impl() {
        zt_mu_drop_document(ctx, doc);
        zt_mu_drop_context(ctx);
    }
};

TextReader::TextReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TextReader::TextReader(TextReader&&) noexcept = default;
TextReader& TextReader::operator=(TextReader&&) noexcept = default;
TextReader::~TextReader() = default;

std::expected<TextReader, std::string> TextReader::open(base::SharedBytes bytes, std::string_view password) {
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    impl->ctx = zt_mu_clone_context();
    if (!impl->ctx) return std::unexpected(std::string("cannot create an interpreter context"));
    ReaderOpening opened = open_as_the_object_layer_reads(impl->ctx, impl->bytes, std::string(password));
    impl->bytes = std::move(opened.bytes);
    impl->doc = opened.doc;
    if (opened.code == 1) return std::unexpected(std::string("the document is protected by a password"));
    if (opened.code != 0) return std::unexpected(std::string("the file is not a readable PDF"));
    int count = 0;
    zt_mu_error err{};
    if (zt_mu_count_pages(impl->ctx, impl->doc, &count, &err) != ZT_MU_OK)
        return std::unexpected(std::string("the file is not a readable PDF: ") + err.text);
    impl->pages = count > 0 ? static_cast<std::uint64_t>(count) : 0;
    return TextReader(std::move(impl));
}

std::uint64_t TextReader::page_count() const { return impl_->pages; }

std::expected<std::optional<PageText>, std::string> TextReader::page_text(std::uint64_t page,
                                                                          const InterpreterSettings& settings) {
    try {
        auto text = mupdf_page_text(impl_->ctx, impl_->doc, page, settings);
        impl_->parsed_objects.page_read(impl_->ctx, impl_->doc);
        return text;
    } catch (const std::exception& e) {
        return std::unexpected(std::string("text extraction failed on page ") + std::to_string(page + 1) + ": " +
                               e.what());
    } catch (...) {
        return std::unexpected(std::string("text extraction failed on page ") + std::to_string(page + 1));
    }
}

}  // namespace zantorel::render
