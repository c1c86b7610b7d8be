// The structure source over MuPDF's object reader. Objects are converted into
// the neutral model on their first request and kept for the source's lifetime.
#include <limits>
#include <unordered_map>

#include "mupdf/structure_reader_glue.h"
#include "inspect/structure_source.hpp"

namespace zantorel::render {

struct ReaderSource::Impl {
    base::SharedBytes bytes;  // MuPDF reads these in place
    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
    SDict trailer;
    bool encrypted = false;
    std::unordered_map<std::uint32_t, SObjectPtr> cache;

    ~Impl() {
        zt_rd_drop(ctx, doc);
        zt_mu_drop_context(ctx);
    }

    std::expected<std::uint64_t, std::string> count_stream(std::uint32_t number, bool decode, std::uint64_t limit,
                                                           base::ByteVec* into) {
        struct Sink {
            base::ByteVec* into;
            std::uint64_t limit;
            std::uint64_t total = 0;
            bool over = false;
            bool failed = false;
        } sink{into, limit};
        auto feed = [](void* user, const unsigned char* data, std::size_t len) -> int {
            auto* s = static_cast<Sink*>(user);
            if (len > s->limit - s->total) {
                s->over = true;
                return 1;
            }
            s->total += len;
            if (s->into) {
                try {
                    s->into->insert(s->into->end(), data, data + len);
                } catch (...) {
                    s->failed = true;
                    return 1;
                }
            }
            return 0;
        };
        zt_mu_error err{};
        int rc = zt_rd_stream(ctx, doc, static_cast<int>(number), decode ? 1 : 0, feed, &sink, &err);
        if (sink.over)
            return std::unexpected("the stream's data exceeds the limit of " + std::to_string(limit) + " bytes");
        if (sink.failed) return std::unexpected(std::string("out of memory while reading the stream"));
        if (rc != ZT_RD_OK) return std::unexpected(std::string(err.text));
        return sink.total;
    }

    SObjectPtr convert(pdf_obj* obj, int depth, std::uint32_t stream_number, bool is_stream) {
        if (depth > 100) return make_sobject(std::monostate{});
        if (!obj) return make_sobject(std::monostate{});
        if (pdf_is_indirect(ctx, obj))
            return make_sobject(ObjectId{static_cast<std::uint32_t>(pdf_to_num(ctx, obj)),
                                         static_cast<std::uint16_t>(pdf_to_gen(ctx, obj))});
        if (pdf_is_null(ctx, obj)) return make_sobject(std::monostate{});
        if (pdf_is_bool(ctx, obj)) return make_sobject(pdf_to_bool(ctx, obj) != 0);
        if (pdf_is_int(ctx, obj)) return make_sobject(static_cast<std::int64_t>(pdf_to_int64(ctx, obj)));
        if (pdf_is_real(ctx, obj)) return make_sobject(pdf_to_real(ctx, obj));
        if (pdf_is_name(ctx, obj)) return make_sobject(SName{std::string(pdf_to_name(ctx, obj))});
        if (pdf_is_string(ctx, obj))
            return make_sobject(SString{std::string(pdf_to_str_buf(ctx, obj), pdf_to_str_len(ctx, obj)), false});
        if (pdf_is_array(ctx, obj)) {
            SArray out;
            const int n = pdf_array_len(ctx, obj);
            out.reserve(n > 0 ? static_cast<std::size_t>(n) : 0);
            for (int i = 0; i < n; ++i) out.push_back(convert(pdf_array_get(ctx, obj, i), depth + 1, 0, false));
            return make_sobject(std::move(out));
        }
        if (pdf_is_dict(ctx, obj)) {
            SDict dict;
            const int n = pdf_dict_len(ctx, obj);
            for (int i = 0; i < n; ++i) {
                pdf_obj* key = pdf_dict_get_key(ctx, obj, i);
                const char* name = key ? pdf_to_name(ctx, key) : "";
                dict.entries.emplace_back(name ? name : "", convert(pdf_dict_get_val(ctx, obj, i), depth + 1, 0, false));
            }
            if (is_stream) {
                Impl* self = this;
                std::uint32_t number = stream_number;
                auto length = [self, number]() -> std::uint64_t {
                    auto n = self->count_stream(number, false, std::numeric_limits<std::uint64_t>::max(), nullptr);
                    return n ? *n : 0;
                };
                return make_sobject(
                    SStream{std::move(dict), std::make_shared<const std::function<std::uint64_t()>>(std::move(length))});
            }
            return make_sobject(std::move(dict));
        }
        return make_sobject(std::monostate{});
    }
};

ReaderSource::ReaderSource(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ReaderSource::~ReaderSource() = default;

std::expected<std::unique_ptr<ReaderSource>, std::string> ReaderSource::load(
    const base::SharedBytes& bytes, const std::optional<std::string>& password, std::uint64_t limit) {
    // MuPDF has no document-wide decode limit; `limit` bounds the stream data
    // this source reads itself (stream_data callers pass their own cap).
    (void)limit;
    auto impl = std::make_unique<Impl>();
    impl->bytes = bytes;
    impl->ctx = zt_mu_clone_context();
    if (!impl->ctx) return std::unexpected(std::string("the object reader could not be started"));
    zt_mu_error err{};
    int rc = zt_rd_open(impl->ctx, bytes.data(), bytes.size(), password ? password->c_str() : nullptr, &impl->doc,
                        &err);
    switch (rc) {
        case ZT_RD_OK: break;
        case ZT_RD_NEEDS_PASSWORD: return std::unexpected(std::string("the document is protected by a password"));
        case ZT_RD_WRONG_PASSWORD: return std::unexpected(std::string("the password is incorrect"));
        default: return std::unexpected(std::string(err.text));
    }
    pdf_obj* trailer = zt_rd_trailer(impl->ctx, impl->doc);
    if (trailer) {
        SObjectPtr converted = impl->convert(trailer, 0, 0, false);
        if (const SDict* d = converted->as_dict()) impl->trailer = *d;
    }
    impl->encrypted = zt_rd_is_encrypted(impl->ctx, impl->doc) != 0 || impl->trailer.has("Encrypt");
    return std::unique_ptr<ReaderSource>(new ReaderSource(std::move(impl)));
}

const SDict& ReaderSource::trailer() const { return impl_->trailer; }
bool ReaderSource::is_encrypted() const { return impl_->encrypted; }

StructureResult<SObjectPtr> ReaderSource::get_object(ObjectId id) {
    if (auto it = impl_->cache.find(id.number); it != impl_->cache.end()) {
        if (!it->second) return std::unexpected(StructureError{StructureError::Kind::NotFound, id, {}});
        return it->second;
    }
    if (id.number > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        return std::unexpected(StructureError{StructureError::Kind::NotFound, id, {}});
    pdf_obj* obj = nullptr;
    int is_stream = 0;
    zt_mu_error err{};
    int rc = zt_rd_load_object(impl_->ctx, impl_->doc, static_cast<int>(id.number), &obj, &is_stream, &err);
    if (rc == ZT_RD_NOT_FOUND) {
        impl_->cache.emplace(id.number, nullptr);
        return std::unexpected(StructureError{StructureError::Kind::NotFound, id, {}});
    }
    if (rc != ZT_RD_OK) return std::unexpected(StructureError{StructureError::Kind::Other, id, err.text});
    SObjectPtr converted;
    try {
        converted = impl_->convert(obj, 0, id.number, is_stream != 0);
    } catch (...) {
        zt_rd_drop_obj(impl_->ctx, obj);
        throw;
    }
    zt_rd_drop_obj(impl_->ctx, obj);
    impl_->cache.emplace(id.number, converted);
    return converted;
}

std::expected<base::ByteVec, std::string> ReaderSource::stream_data(ObjectId id, bool decode, std::uint64_t limit) {
    if (id.number == 0 || id.number > static_cast<std::uint32_t>(std::numeric_limits<int>::max()))
        return std::unexpected(StructureError{StructureError::Kind::NotFound, id, {}}.message());
    base::ByteVec out;
    auto n = impl_->count_stream(id.number, decode, limit, &out);
    if (!n) return std::unexpected(n.error());
    return out;
}

}  // namespace zantorel::render
