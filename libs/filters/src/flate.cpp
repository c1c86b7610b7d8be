// FlateDecode: sound zlib streams whole through libdeflate, everything else through
// zlib's streaming inflater; and the encoder for new streams: long ones whole through
// libdeflate, the others through zlib.
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>

#include "internal.hpp"
#include "zantorel/base/per_thread.hpp"

namespace zantorel::filters {

using namespace detail;

namespace {

constexpr std::size_t kMaxChunk = UINT_MAX;  // zlib counts in uInt

struct Inflater {
    z_stream strm{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&strm, -MAX_WBITS) == Z_OK; }
    ~Inflater() {
        if (ready) inflateEnd(&strm);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

// Where a thread inflates before the output's size is known: kept between calls up to
// kKeptScratch bytes, so that decoding many small streams (object streams, a page's
// contents) neither clears new memory nor copies it as it grows; the result is then
// copied once into a buffer of its own size.
constexpr std::size_t kKeptScratch = std::size_t{4} << 20;

struct Scratch {
    std::unique_ptr<Byte[]> bytes;
    std::size_t capacity = 0;

    // Room for at least `wanted` bytes, the first `used` of them kept.
    void grow(std::size_t wanted, std::size_t used) {
        if (wanted <= capacity) return;
        std::unique_ptr<Byte[]> larger(new Byte[wanted]);
        if (used) std::memcpy(larger.get(), bytes.get(), used);
        bytes = std::move(larger);
        capacity = wanted;
    }
    // Gives back memory that grew past what is kept.
    void trim() {
        if (capacity <= kKeptScratch) return;
        bytes.reset();
        capacity = 0;
    }
};

base::PerThread<Scratch> g_scratch;

// The scratch of this thread, trimmed again when the caller is done with it.
struct ScratchUse {
    Scratch& scratch = g_scratch.get();
    ~ScratchUse() { scratch.trim(); }
};

// One past the limit, so that an overlong stream is seen as such.
std::size_t output_cap(std::uint64_t limit) {
    return limit >= std::numeric_limits<std::size_t>::max() ? std::numeric_limits<std::size_t>::max()
                                                             : static_cast<std::size_t>(limit) + 1;
}

// Inflates raw deflate data. The output grows in steps of at least 4 KiB and
// never past limit + 1 bytes, so a hostile stream costs no more than the limit.
DecodeResult inflate_raw(ByteView data, std::uint64_t limit) {
    Inflater inf;
    if (!inf.ready) return corrupt(kFlateName, "deflate decompression error", {});
    z_stream& s = inf.strm;

    const std::size_t cap = output_cap(limit);
    const std::size_t in_twice = data.size() > std::numeric_limits<std::size_t>::max() / 2
                                     ? std::numeric_limits<std::size_t>::max()
                                     : data.size() * 2;
    ScratchUse use;
    Scratch& out = use.scratch;
    std::size_t room = std::min(out.capacity, cap);
    std::size_t len = 0;
    std::size_t in_pos = 0;
    const auto taken = [&] { return ByteVec(out.bytes.get(), out.bytes.get() + len); };

    for (;;) {
        if (len == room) {
            if (len >= cap) return limit_failure(limit);
            std::size_t step = std::max({std::size_t{4096}, room, in_twice});
            room = len + std::min(cap - len, step);
            out.grow(room, len);
        }
        std::size_t in_avail = std::min(data.size() - in_pos, kMaxChunk);
        std::size_t out_avail = std::min(room - len, kMaxChunk);
        s.next_in = const_cast<Bytef*>(data.data() + in_pos);
        s.avail_in = static_cast<uInt>(in_avail);
        s.next_out = out.bytes.get() + len;
        s.avail_out = static_cast<uInt>(out_avail);

        int ret = inflate(&s, Z_NO_FLUSH);

        std::size_t consumed = in_avail - s.avail_in;
        std::size_t produced = out_avail - s.avail_out;
        in_pos += consumed;
        len += produced;
        if (len > limit) return limit_failure(limit);
        if (ret == Z_STREAM_END) return taken();
        if (ret != Z_OK && ret != Z_BUF_ERROR) return corrupt(kFlateName, "deflate decompression error", taken());
        if (len < room && ((consumed == 0 && produced == 0) || in_pos == data.size()))
            return corrupt(kFlateName, "unexpected end of deflate data", taken());
    }
}

struct WholeDecoder {
    libdeflate_decompressor* decoder = libdeflate_alloc_decompressor();
    WholeDecoder() = default;
    ~WholeDecoder() {
        if (decoder) libdeflate_free_decompressor(decoder);
    }
    WholeDecoder(const WholeDecoder&) = delete;
    WholeDecoder& operator=(const WholeDecoder&) = delete;
};

base::PerThread<WholeDecoder> g_whole_decoder;

// The whole-buffer decoder must be given room for all of the output, whose size a stream
// does not state: at first what the thread's scratch holds or eight times the input
// (object streams and page contents inflate to 3-6 times their size; room not written to
// is never touched), four times more each time that was too little, never past the cap.
constexpr std::size_t kFirstRatio = 8;
// Deflate codes at most 258 bytes in a little over two bits: no stream inflates to more
// than this many times its size, so a stated size past it is a lie not to allocate for.
constexpr std::size_t kMostExpansion = 1032;
constexpr std::size_t kGrowth = 4;
constexpr std::size_t kLeastRoom = 64 << 10;

std::size_t times_or_max(std::size_t size, std::size_t factor) {
    return size > std::numeric_limits<std::size_t>::max() / factor ? std::numeric_limits<std::size_t>::max()
                                                                    : size * factor;
}

bool is_zlib_header(ByteView data) {
    if (data.size() < 2) return false;
    unsigned cmf = data[0], flg = data[1];
    return (cmf & 0x8F) == 8 && (cmf * 256 + flg) % 31 == 0;
}

// The stream inflated straight into a buffer of the size it states, with neither scratch
// nor copy; none when it inflates to more (or is unsound, which the caller finds again).
std::optional<ByteVec> inflate_to_stated_size(libdeflate_decompressor* decoder, ByteView data, std::size_t stated) {
    ByteVec out(stated);
    std::size_t used_in = 0, len = 0;
    if (libdeflate_zlib_decompress_ex(decoder, data.data(), data.size(), out.data(), out.size(), &used_in, &len) !=
        LIBDEFLATE_SUCCESS)
        return std::nullopt;
    if (len < out.size()) {
        out.resize(len);
        out.shrink_to_fit();
    }
    return out;
}

}  // namespace

// A zlib stream decoded whole, when it is sound: its deflate data ends and the Adler-32
// after it matches, so zlib would read the same bytes. Anything else (damage, a checksum
// missing or wrong, output reaching past the limit) gives nothing. The checksum also
// catches the reserved length and distance codes damage can make, which zlib refuses and
// this decoder reads, with one kind of exception: a longest-match code (285) turned into
// one of the reserved 286 and 287, which this decoder reads as 285. There the checksum
// confirms the bytes are the writer's own, and they are given whole where zlib stops.
std::optional<ByteVec> detail::inflate_sound_zlib(ByteView data, std::uint64_t limit, std::uint64_t stated_size) {
    libdeflate_decompressor* decoder = g_whole_decoder.get().decoder;
    if (!decoder) return std::nullopt;
    const std::size_t cap = output_cap(limit);
    if (stated_size > 0 && stated_size <= limit && stated_size <= times_or_max(data.size(), kMostExpansion))
        if (auto whole = inflate_to_stated_size(decoder, data, static_cast<std::size_t>(stated_size))) return whole;
    ScratchUse use;
    Scratch& out = use.scratch;
    std::size_t room = std::min(cap, std::max({out.capacity, kLeastRoom, times_or_max(data.size(), kFirstRatio)}));
    for (;;) {
        out.grow(room, 0);
        // Asking for the input used lets bytes follow the stream (a line end before "endstream").
        std::size_t used_in = 0, len = 0;
        const libdeflate_result result =
            libdeflate_zlib_decompress_ex(decoder, data.data(), data.size(), out.bytes.get(), room, &used_in, &len);
        if (result == LIBDEFLATE_SUCCESS) {
            if (len > limit) return std::nullopt;
            return ByteVec(out.bytes.get(), out.bytes.get() + len);
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE || room >= cap) return std::nullopt;
        room = std::min(cap, times_or_max(room, kGrowth));
    }
}

DecodeResult detail::inflate_streaming(ByteView data, std::uint64_t limit) {
    if (!is_zlib_header(data)) return inflate_raw(data, limit);
    if (data[1] & 0x20) return corrupt(kFlateName, "zlib preset dictionary is not allowed in PDF", {});
    auto first = inflate_raw(data.subspan(2), limit);
    if (first || !first.error().error.is_corrupt() || !first.error().partial.empty()) return first;
    // Raw deflate data whose first two bytes merely look like a zlib header.
    auto retry = inflate_raw(data, limit);
    if (retry) return retry;
    return first;
}

DecodeResult flate_decode(ByteView data, std::uint64_t limit) { return flate_decode(data, limit, 0); }

DecodeResult flate_decode(ByteView data, std::uint64_t limit, std::uint64_t stated_size) {
    if (is_zlib_header(data) && !(data[1] & 0x20)) {
        if (auto whole = inflate_sound_zlib(data, limit, stated_size)) return std::move(*whole);
    }
    return inflate_streaming(data, limit);
}

namespace {

// The encoder's window and table sizes for `size` bytes of input. A short stream gets the
// smallest window that still reaches back over all of it, and tables to match, rather than
// setting up and clearing the tables of a long one (a form's recalculation encodes a few
// hundred appearance streams of a hundred bytes each); from 32 KiB on they are zlib's own.
struct EncoderSizes {
    int window_bits = MAX_WBITS;
    int memory_level = 8;
    bool usual() const { return window_bits == MAX_WBITS && memory_level == 8; }
};

EncoderSizes encoder_sizes(std::size_t size) {
    constexpr std::size_t kLookahead = 262;  // the end of the window no match reaches into
    constexpr int kSmallestWindow = 9;
    constexpr int kUsualMemoryLevel = 8;
    EncoderSizes sizes;
    sizes.window_bits = kSmallestWindow;
    while (sizes.window_bits < MAX_WBITS && (std::size_t{1} << sizes.window_bits) < size + kLookahead)
        ++sizes.window_bits;
    sizes.memory_level = std::clamp(sizes.window_bits - 7, 1, kUsualMemoryLevel);
    return sizes;
}

// Deflates `bytes` with the encoder set up in `s`, then ends it.
ByteVec run_deflate(z_stream& s, ByteView bytes, ByteVec out) {
    std::size_t in_pos = 0, len = out.size();
    out.resize(len + bytes.size() / 2 + 64);
    for (;;) {
        if (len == out.size()) out.resize(out.size() * 2);
        std::size_t in_avail = std::min(bytes.size() - in_pos, kMaxChunk);
        std::size_t out_avail = std::min(out.size() - len, kMaxChunk);
        s.next_in = const_cast<Bytef*>(bytes.data() + in_pos);
        s.avail_in = static_cast<uInt>(in_avail);
        s.next_out = out.data() + len;
        s.avail_out = static_cast<uInt>(out_avail);
        bool last = in_pos + in_avail == bytes.size();
        int ret = deflate(&s, last ? Z_FINISH : Z_NO_FLUSH);
        in_pos += in_avail - s.avail_in;
        len += out_avail - s.avail_out;
        if (ret == Z_STREAM_END) break;
        if (ret != Z_OK && ret != Z_BUF_ERROR) {
            len = 0;  // cannot happen with valid arguments
            break;
        }
    }
    deflateEnd(&s);
    out.resize(len);
    return out;
}

// From this size on a stream is deflated whole by libdeflate, at the same level, in
// about a third of zlib's time (an imported XFA data packet is megabytes long).
constexpr std::size_t kWholeEncoderFrom = std::size_t{1} << 20;
constexpr int kLevel = 6;

std::optional<ByteVec> deflate_whole(ByteView bytes) {
    libdeflate_compressor* encoder = libdeflate_alloc_compressor(kLevel);
    if (!encoder) return std::nullopt;
    ByteVec out(libdeflate_zlib_compress_bound(encoder, bytes.size()));
    const std::size_t written = libdeflate_zlib_compress(encoder, bytes.data(), bytes.size(), out.data(), out.size());
    libdeflate_free_compressor(encoder);
    if (written == 0) return std::nullopt;
    out.resize(written);
    return out;
}

}  // namespace

ByteVec flate_encode(ByteView bytes) {
    if (bytes.size() >= kWholeEncoderFrom) {
        if (std::optional<ByteVec> whole = deflate_whole(bytes)) return std::move(*whole);
    }
    z_stream s{};
    const EncoderSizes sizes = encoder_sizes(bytes.size());
    if (sizes.usual()) {
        if (deflateInit(&s, kLevel) != Z_OK) return {};
        return run_deflate(s, bytes, {});
    }
    // A short stream is deflated raw and wrapped here, under the header a 32 KiB window
    // gives: the same two bytes as a long stream's, and true of it, since its matches
    // reach back less far.
    if (deflateInit2(&s, kLevel, Z_DEFLATED, -sizes.window_bits, sizes.memory_level, Z_DEFAULT_STRATEGY) != Z_OK) return {};
    ByteVec out = run_deflate(s, bytes, ByteVec{0x78, 0x9C});
    if (out.size() <= 2) return {};
    const uLong check = adler32_z(adler32(0L, Z_NULL, 0), bytes.data(), bytes.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>((check >> shift) & 0xFF));
    return out;
}

}  // namespace zantorel::filters
