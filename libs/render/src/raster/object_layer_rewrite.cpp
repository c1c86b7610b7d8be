#include "raster/object_layer_rewrite.hpp"

#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"

namespace zantorel::render {

std::optional<base::SharedBytes> object_layer_rewrite(const base::SharedBytes& bytes, const std::string& password,
                                                      bool only_when_rebuilt) {
    auto document = cos::Document::open(bytes, password.empty() ? std::nullopt : std::optional<std::string>(password));
    if (!document) return std::nullopt;
    if (only_when_rebuilt && !document->xref_sections().empty()) return std::nullopt;
    if (document->security_handler()) document->remove_encryption();
    auto written = cos::write_full(*document, cos::SaveOptions{});
    if (!written) return std::nullopt;
    return base::SharedBytes(std::move(*written));
}

namespace {

// The page count, -1 when it cannot be counted.
int page_count(fz_context* ctx, fz_document* doc) {
    int pages = 0;
    zt_mu_error err{};
    return zt_mu_count_pages(ctx, doc, &pages, &err) == ZT_MU_OK ? pages : -1;
}

}  // namespace

ReaderOpening open_as_the_object_layer_reads(fz_context* ctx, const base::SharedBytes& bytes,
                                             const std::string& password) {
    ReaderOpening out{0, nullptr, bytes, password};
    out.code = zt_mu_open(ctx, bytes.data(), bytes.size(), password.c_str(), &out.doc);
    // A table whose rows stop before its /Size may leave objects the page draws unlisted
    // for the reader; the object layer rebuilds such an index when it does.
    const bool reads_pages = out.code == 0 && page_count(ctx, out.doc) != 0;
    if (reads_pages && !zt_mu_lists_fewer_than_its_trailer(ctx, out.doc)) return out;
    auto rewrite = object_layer_rewrite(bytes, password, reads_pages);
    if (!rewrite) return out;
    fz_document* doc = nullptr;
    if (zt_mu_open(ctx, rewrite->data(), rewrite->size(), "", &doc) != 0) return out;
    if (out.code == 0 && page_count(ctx, doc) <= 0) {
        zt_mu_drop_document(ctx, doc);
        return out;
    }
    zt_mu_drop_document(ctx, out.doc);
    return ReaderOpening{0, doc, std::move(*rewrite), std::string()};
}

}  // namespace zantorel::render
