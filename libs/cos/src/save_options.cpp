// Save options: the modification date, the date text and the document ID.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>

#include "save_internal.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/writer.hpp"

namespace zantorel::cos {

namespace save_detail {

void put_decimal(base::ByteVec& out, std::uint64_t value) {
    char buf[24];
    int n = std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(value));
    out.insert(out.end(), buf, buf + n);
}

void put_indirect(base::ByteVec& out, std::uint32_t number, std::uint16_t generation, const Object& object) {
    put_decimal(out, number);
    out.push_back(' ');
    put_decimal(out, generation);
    put(out, " obj\n");
    write_object(object, out);
    put(out, "\nendobj\n");
}

CosResult<Object> encrypt_for_writing(const Object& object, const crypt::SecurityHandler& handler,
                                      std::uint32_t number, std::uint16_t generation) {
#ifdef ZT_SAVE_HAVE_SECURITY
    return encrypt_object(object, handler, number, generation);
#else
    (void)object, (void)handler, (void)number, (void)generation;
    return std::unexpected(CosError::unsupported_security("encryption is not available in this build"));
#endif
}

}  // namespace save_detail

namespace {

// Days since 1970-01-01 to the proleptic Gregorian date.
struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

CivilDate civil_from_days(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<std::uint64_t>(z - era * 146097);
    const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::uint64_t mp = (5 * doy + 2) / 153;
    const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    return {y + (m <= 2 ? 1 : 0), m, d};
}

// 16 bytes from the system's random source. Falls back to a digest of the clock,
// an address and a counter only when no random source answers at all: a document
// ID needs to be distinct, not secret.
std::array<std::uint8_t, 16> document_id_bytes() {
    std::array<std::uint8_t, 16> out{};
    if (base::system_random(out)) return out;
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t h = 0xCBF29CE484222325ULL;
    const std::uint64_t parts[] = {
        static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()),
        reinterpret_cast<std::uintptr_t>(&out), ++counter};
    for (std::uint64_t p : parts)
        for (int i = 0; i < 8; ++i) h = (h ^ ((p >> (8 * i)) & 0xFF)) * 0x100000001B3ULL;
    for (int i = 0; i < 16; ++i) {
        h = (h ^ std::uint64_t(i)) * 0x100000001B3ULL;
        out[i] = static_cast<std::uint8_t>(h >> 56);
    }
    return out;
}

std::uint64_t rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

}  // namespace

CivilTime civil_time(std::int64_t seconds) noexcept {
    std::int64_t days = seconds / 86400;
    std::int64_t rem = seconds % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    const CivilDate date = civil_from_days(days);
    return CivilTime{date.year, date.month, date.day, static_cast<unsigned>(rem / 3600),
                     static_cast<unsigned>(rem / 60 % 60), static_cast<unsigned>(rem % 60)};
}

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) noexcept {
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t mp = month > 2 ? std::int64_t(month) - 3 : std::int64_t(month) + 9;
    const std::int64_t doy = (153 * mp + 2) / 5 + std::int64_t(day) - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string format_pdf_date(std::int64_t seconds) {
    const CivilTime t = civil_time(seconds);
    char buf[64];
    std::snprintf(buf, sizeof buf, "D:%04lld%02u%02u%02u%02u%02uZ", static_cast<long long>(t.year), t.month, t.day,
                  t.hour, t.minute, t.second);
    return buf;
}

void ensure_document_id(Dictionary& trailer, const SaveOptions& options, base::ByteView bytes) {
    if (const Array* id = trailer.get_array("ID"); id && id->size() == 2) return;
    std::array<std::uint8_t, 16> id_bytes{};
    if (bytes.empty()) {
        // Nothing to take a digest of: a fixed answer here would give every new
        // document the same ID, and protecting two of them with the same password
        // would give them the same file key.
        id_bytes = document_id_bytes();
    } else {
        constexpr std::uint64_t kPrime = 0x100000001B3ULL;
        std::uint64_t h = 0xCBF29CE484222325ULL ^ options.id_seed;
        const std::size_t len = bytes.size();
        const std::size_t step = len < 4096 ? 1 : len / 4096;
        for (std::size_t i = 0; i < len; i += step) h = (h ^ bytes[i]) * kPrime;
        const std::size_t tail = std::min<std::size_t>(64, len);
        for (std::size_t i = 0; i < tail; ++i) h = (h ^ bytes[len - 1 - i]) * kPrime;
        const std::uint64_t second = 0x9E3779B97F4A7C15ULL * rotl(h, 29);
        for (int i = 0; i < 8; ++i) {
            id_bytes[i] = static_cast<std::uint8_t>(h >> (56 - 8 * i));
            id_bytes[8 + i] = static_cast<std::uint8_t>(second >> (56 - 8 * i));
        }
    }
    const std::string text(reinterpret_cast<const char*>(id_bytes.data()), id_bytes.size());
    trailer.set("ID", Object::array({Object::string(PdfString::hex_string(text)),
                                     Object::string(PdfString::hex_string(text))}));
}

void update_mod_date(Document& document, const SaveOptions& options) {
    if (!options.mod_date) return;
    const Object date = Object::string(PdfString::literal(*options.mod_date));
    Dictionary& trailer = document.trailer_mut();
    const Object* info = trailer.get("Info");
    if (info) {
        if (auto id = info->as_reference()) {
            ObjectRef current = document.get_object(id->number);
            if (current->kind() != ObjectKind::Dictionary && current->kind() != ObjectKind::Stream) return;
            Object changed = *current;
            changed.as_dictionary_mut()->set("ModDate", date);
            document.set_object(id->number, document.generation(id->number), std::move(changed));
            return;
        }
    }
    // A direct Info dictionary keeps every entry it has (Title, Author, ...).
    Dictionary fresh;
    if (info && info->kind() == ObjectKind::Dictionary) fresh = *info->as_dictionary();
    fresh.set("ModDate", date);
    if (auto added = document.add_dictionary(fresh)) {
        trailer.set("Info", Object::reference(*added));
    } else {
        trailer.set("Info", Object::from_dictionary(std::move(fresh)));
    }
}

}  // namespace zantorel::cos
