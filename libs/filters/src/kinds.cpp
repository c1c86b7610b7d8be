// Filter names and the filters' error.
#include <ostream>

#include "internal.hpp"

namespace zantorel::filters {

namespace {

constexpr std::string_view kFullNames[] = {
    "FlateDecode", "LZWDecode", "ASCIIHexDecode", "ASCII85Decode", "RunLengthDecode",
    "DCTDecode",   "JPXDecode", "JBIG2Decode",    "CCITTFaxDecode", "Crypt",
};

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string sanitize_utf8(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t n = in.size(), i = 0;
    auto cont = [&](std::size_t k) { return k < n && (s[k] & 0xC0) == 0x80; };
    while (i < n) {
        unsigned char c = s[i];
        std::size_t len = 0;
        if (c < 0x80) {
            len = 1;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (cont(i + 1)) len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (i + 1 < n) {
                unsigned char c1 = s[i + 1];
                bool ok = (c == 0xE0) ? (c1 >= 0xA0 && c1 <= 0xBF)
                          : (c == 0xED) ? (c1 >= 0x80 && c1 <= 0x9F)
                                        : (c1 & 0xC0) == 0x80;
                if (ok && cont(i + 2)) len = 3;
            }
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (i + 1 < n) {
                unsigned char c1 = s[i + 1];
                bool ok = (c == 0xF0) ? (c1 >= 0x90 && c1 <= 0xBF)
                          : (c == 0xF4) ? (c1 >= 0x80 && c1 <= 0x8F)
                                        : (c1 & 0xC0) == 0x80;
                if (ok && cont(i + 2) && cont(i + 3)) len = 4;
            }
        }
        if (len == 0) {
            // Skip the maximal prefix of a valid sequence as one replacement.
            std::size_t skip = 1;
            if (c >= 0xC2 && c <= 0xF4) {
                while (skip < 4 && cont(i + skip)) {
                    if (skip == 1) {
                        unsigned char c1 = s[i + 1];
                        if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) ||
                            (c == 0xF4 && c1 > 0x8F))
                            break;
                    }
                    ++skip;
                }
            }
            out += "\xEF\xBF\xBD";
            i += skip;
        } else {
            out.append(in.substr(i, len));
            i += len;
        }
    }
    return out;
}

}  // namespace

FilterKind FilterKind::other(std::string name) {
    FilterKind kind(Other);
    kind.other_ = std::move(name);
    return kind;
}

std::string_view FilterKind::name() const noexcept {
    if (id_ == Other) return other_;
    return kFullNames[id_];
}

FilterKind parse_filter_name(std::string_view name) {
    if (!name.empty() && name.front() == '/') name.remove_prefix(1);
    struct Entry {
        std::string_view name;
        FilterKind::Id id;
    };
    static constexpr Entry kTable[] = {
        {"FlateDecode", FilterKind::Flate},     {"Fl", FilterKind::Flate},
        {"LZWDecode", FilterKind::LZW},         {"LZW", FilterKind::LZW},
        {"ASCIIHexDecode", FilterKind::ASCIIHex}, {"AHx", FilterKind::ASCIIHex},
        {"ASCII85Decode", FilterKind::ASCII85}, {"A85", FilterKind::ASCII85},
        {"RunLengthDecode", FilterKind::RunLength}, {"RL", FilterKind::RunLength},
        {"DCTDecode", FilterKind::DCT},         {"DCT", FilterKind::DCT},
        {"JPXDecode", FilterKind::JPX},         {"JBIG2Decode", FilterKind::JBIG2},
        {"CCITTFaxDecode", FilterKind::CCITTFax}, {"CCF", FilterKind::CCITTFax},
        {"Crypt", FilterKind::Crypt},
    };
    for (const auto& e : kTable)
        if (e.name == name) return FilterKind(e.id);
    return FilterKind::other(sanitize_utf8(name));
}

FilterError FilterError::corrupt(std::string filter, std::string message) {
    return FilterError{Corrupt{std::move(filter), std::move(message)}};
}

FilterError FilterError::limit_exceeded(std::uint64_t limit) { return FilterError{LimitExceeded{limit}}; }

FilterError FilterError::unsupported(std::string name) { return FilterError{Unsupported{std::move(name)}}; }

std::string FilterError::message() const {
    if (const auto* c = as_corrupt()) return c->filter + ": corrupt data: " + c->message;
    if (const auto* l = as_limit_exceeded())
        return "decoded output exceeds the limit of " + std::to_string(l->limit) + " bytes";
    return "unsupported filter: " + std::get<Unsupported>(value).name;
}

std::ostream& operator<<(std::ostream& os, const FilterKind& kind) { return os << kind.name(); }

std::ostream& operator<<(std::ostream& os, const FilterSpec& filter_step) {
    return os << filter_step.kind << " (Predictor " << filter_step.predictor << ", Colors " << filter_step.colors << ", BitsPerComponent "
              << filter_step.bits_per_component << ", Columns " << filter_step.columns << ", EarlyChange " << filter_step.early_change
              << ")";
}

std::ostream& operator<<(std::ostream& os, const FilterError& error) { return os << error.message(); }

}  // namespace zantorel::filters
