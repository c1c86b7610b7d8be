// The in-memory ZIP writer of the Office packages.
#include <array>
#include <limits>
#include <mutex>

#include <zlib.h>

#include "zantorel/export/zip.hpp"

namespace zantorel::exports {
namespace {

constexpr std::uint32_t kStamp = 0x00210000;  // 1980-01-01 00:00:00, date high, time low
constexpr std::uint16_t kUtf8Name = 0x0800;
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kVersionZip64 = 45;
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;
constexpr std::uint16_t kMax16 = 0xFFFF;

const std::array<std::uint32_t, 256>& crc_table() {
    static std::array<std::uint32_t, 256> table;
    static std::once_flag filled;
    std::call_once(filled, [] {
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    });
    return table;
}

void put16(base::ByteVec& out, std::uint64_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(base::ByteVec& out, std::uint64_t v) {
    put16(out, v & 0xFFFF);
    put16(out, (v >> 16) & 0xFFFF);
}
void put64(base::ByteVec& out, std::uint64_t v) {
    put32(out, v & 0xFFFFFFFFu);
    put32(out, v >> 32);
}

// One raw deflate stream (no zlib header or trailer) at level 6.
base::ByteVec deflate_raw(base::ByteView data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    base::ByteVec out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.next_out = out.data();
    std::size_t in_left = data.size();
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        const uInt chunk = static_cast<uInt>(std::min<std::size_t>(in_left, 1u << 30));
        z.avail_in = chunk;
        if (z.total_out + 65536 > out.size()) out.resize(out.size() * 2 + 65536);
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - z.total_out, 1u << 30));
        const auto before = z.avail_in;
        status = deflate(&z, in_left == chunk ? Z_FINISH : Z_NO_FLUSH);
        in_left -= before - z.avail_in;
        if (status == Z_STREAM_ERROR) break;
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

std::uint32_t crc32(base::ByteView data) noexcept {
    const auto& table = crc_table();
    std::uint32_t c = 0xFFFFFFFFu;
    for (const std::uint8_t b : data) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void ZipWriter::add(std::string_view name, base::ByteView data, bool compress) {
    const std::uint32_t crc = crc32(data);
    base::ByteVec deflated;
    if (compress) deflated = deflate_raw(data);
    const base::ByteView stored = compress ? base::ByteView(deflated) : data;
    const std::uint64_t offset = archive_.size();
    const std::uint64_t size = data.size(), packed = stored.size();
    // An entry past the 32-bit fields carries its sizes and offset in a ZIP64
    // extra field, and the field itself holds the all-ones marker.
    const bool wide_sizes = size >= kMax32 || packed >= kMax32;
    const bool wide_offset = offset >= kMax32;
    const std::uint16_t method = compress ? 8 : 0;
    const auto name_bytes = base::as_bytes(name);
    const std::uint16_t name_length = static_cast<std::uint16_t>(std::min<std::size_t>(name.size(), kMax16));

    base::ByteVec local_extra;
    if (wide_sizes) {
        put16(local_extra, 0x0001);
        put16(local_extra, 16);
        put64(local_extra, size);
        put64(local_extra, packed);
    }
    put32(archive_, 0x04034B50);
    put16(archive_, wide_sizes ? kVersionZip64 : kVersion);
    put16(archive_, kUtf8Name);
    put16(archive_, method);
    put32(archive_, kStamp);
    put32(archive_, crc);
    put32(archive_, wide_sizes ? kMax32 : packed);
    put32(archive_, wide_sizes ? kMax32 : size);
    put16(archive_, name_length);
    put16(archive_, local_extra.size());
    archive_.insert(archive_.end(), name_bytes.begin(), name_bytes.begin() + name_length);
    archive_.insert(archive_.end(), local_extra.begin(), local_extra.end());
    archive_.insert(archive_.end(), stored.begin(), stored.end());

    base::ByteVec central_extra;
    if (wide_sizes || wide_offset) {
        put16(central_extra, 0x0001);
        put16(central_extra, (wide_sizes ? 16 : 0) + (wide_offset ? 8 : 0));
        if (wide_sizes) {
            put64(central_extra, size);
            put64(central_extra, packed);
        }
        if (wide_offset) put64(central_extra, offset);
    }
    const bool wide = wide_sizes || wide_offset;
    put32(directory_, 0x02014B50);
    put16(directory_, wide ? kVersionZip64 : kVersion);
    put16(directory_, wide ? kVersionZip64 : kVersion);
    put16(directory_, kUtf8Name);
    put16(directory_, method);
    put32(directory_, kStamp);
    put32(directory_, crc);
    put32(directory_, wide_sizes ? kMax32 : packed);
    put32(directory_, wide_sizes ? kMax32 : size);
    put16(directory_, name_length);
    put16(directory_, central_extra.size());
    put16(directory_, 0);  // comment
    put16(directory_, 0);  // disk
    put16(directory_, 0);  // internal attributes
    put32(directory_, 0);  // external attributes
    put32(directory_, wide_offset ? kMax32 : offset);
    directory_.insert(directory_.end(), name_bytes.begin(), name_bytes.begin() + name_length);
    directory_.insert(directory_.end(), central_extra.begin(), central_extra.end());
    ++entries_;
    zip64_ = zip64_ || wide;
}

base::ByteVec ZipWriter::finish() && {
    const std::uint64_t directory_offset = archive_.size();
    const std::uint64_t directory_size = directory_.size();
    archive_.insert(archive_.end(), directory_.begin(), directory_.end());
    const bool zip64 = zip64_ || entries_ >= kMax16 || directory_offset >= kMax32 || directory_size >= kMax32;
    if (zip64) {
        const std::uint64_t record_offset = archive_.size();
        put32(archive_, 0x06064B50);
        put64(archive_, 44);
        put16(archive_, kVersionZip64);
        put16(archive_, kVersionZip64);
        put32(archive_, 0);
        put32(archive_, 0);
        put64(archive_, entries_);
        put64(archive_, entries_);
        put64(archive_, directory_size);
        put64(archive_, directory_offset);
        put32(archive_, 0x07064B50);
        put32(archive_, 0);
        put64(archive_, record_offset);
        put32(archive_, 1);
    }
    const std::uint64_t count = entries_ >= kMax16 ? kMax16 : entries_;
    put32(archive_, 0x06054B50);
    put16(archive_, 0);
    put16(archive_, 0);
    put16(archive_, count);
    put16(archive_, count);
    put32(archive_, directory_size >= kMax32 ? kMax32 : directory_size);
    put32(archive_, directory_offset >= kMax32 ? kMax32 : directory_offset);
    put16(archive_, 0);
    directory_.clear();
    entries_ = 0;
    zip64_ = false;
    return std::move(archive_);
}

}  // namespace zantorel::exports
