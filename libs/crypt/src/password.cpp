#include "zantorel/crypt/password.hpp"

#include <unicode/ustring.h>
#include <unicode/usprep.h>

#include <algorithm>
#include <vector>

#include "zantorel/base/utf8.hpp"
#include "zantorel/crypt/primitives.hpp"

namespace zantorel::crypt {

namespace {

// Bytes whose character differs from Latin-1.
constexpr char32_t kTable18[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
constexpr char32_t kTable80[33] = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD, 0x20AC,
};

constexpr std::size_t kMaxSaslBytes = 127;

}  // namespace

char32_t pdf_doc_decode_byte(Byte b) noexcept {
    if (b >= 0x18 && b <= 0x1F) return kTable18[b - 0x18];
    if (b >= 0x80 && b <= 0xA0) return kTable80[b - 0x80];
    return b;
}

std::optional<Byte> pdf_doc_encode_char(char32_t c) noexcept {
    if (c == 0xFFFD) return std::nullopt;
    for (int k = 0; k < 8; ++k)
        if (kTable18[k] == c) return static_cast<Byte>(0x18 + k);
    for (int k = 0; k < 33; ++k)
        if (kTable80[k] == c) return static_cast<Byte>(0x80 + k);
    if (c >= 0x18 && c <= 0x1F) return std::nullopt;
    if (c >= 0x80 && c <= 0xA0) return std::nullopt;
    if (c < 0x100) return static_cast<Byte>(c);
    return std::nullopt;
}

PdfDocBytes pdf_doc_encode(std::string_view utf8_text) {
    PdfDocBytes out;
    std::size_t i = 0;
    while (i < utf8_text.size()) {
        const base::Utf8Char ch = base::decode_utf8(utf8_text, i);
        i += ch.length;
        const auto b = ch.valid ? pdf_doc_encode_char(ch.c) : std::nullopt;
        if (b)
            out.bytes.push_back(*b);
        else
            out.dropped = true;
    }
    return out;
}

ByteVec pdf_doc_password(std::string_view utf8_text) {
    ByteVec bytes = pdf_doc_encode(utf8_text).bytes;
    if (bytes.size() > 32) bytes.resize(32);
    return bytes;
}

std::array<Byte, 32> padded_password(ByteView password) {
    std::array<Byte, 32> out{};
    const std::size_t n = std::min<std::size_t>(password.size(), 32);
    std::copy_n(password.begin(), n, out.begin());
    std::copy_n(kPasswordPadding.begin(), 32 - n, out.begin() + n);
    return out;
}

namespace {

const UStringPrepProfile* saslprep_profile() {
    // Opened once; ICU profiles are immutable and may be shared between threads.
    static const UStringPrepProfile* profile = [] {
        UErrorCode status = U_ZERO_ERROR;
        UStringPrepProfile* p = usprep_openByType(USPREP_RFC4013_SASLPREP, &status);
        return U_SUCCESS(status) ? p : nullptr;
    }();
    return profile;
}

std::optional<std::string> run_saslprep(std::string_view text) {
    const UStringPrepProfile* profile = saslprep_profile();
    if (!profile) return std::nullopt;
    if (text.size() > 0x3FFFFFFF) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    int32_t len16 = 0;
    u_strFromUTF8(nullptr, 0, &len16, text.data(), static_cast<int32_t>(text.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::vector<UChar> src(static_cast<std::size_t>(len16) + 1);
    status = U_ZERO_ERROR;
    u_strFromUTF8(src.data(), static_cast<int32_t>(src.size()), &len16, text.data(),
                  static_cast<int32_t>(text.size()), &status);
    if (U_FAILURE(status)) return std::nullopt;

    // usprep_prepare is const on the profile in practice; the C API takes a mutable pointer.
    auto* prof = const_cast<UStringPrepProfile*>(profile);
    status = U_ZERO_ERROR;
    int32_t need = usprep_prepare(prof, src.data(), len16, nullptr, 0, USPREP_DEFAULT, nullptr, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::vector<UChar> prepared(static_cast<std::size_t>(need) + 1);
    status = U_ZERO_ERROR;
    need = usprep_prepare(prof, src.data(), len16, prepared.data(), static_cast<int32_t>(prepared.size()),
                          USPREP_DEFAULT, nullptr, &status);
    if (U_FAILURE(status)) return std::nullopt;

    int32_t len8 = 0;
    status = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &len8, prepared.data(), need, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
    std::string out(static_cast<std::size_t>(len8) + 1, '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &len8, prepared.data(), need, &status);
    if (U_FAILURE(status)) return std::nullopt;
    out.resize(static_cast<std::size_t>(len8));
    return out;
}

}  // namespace

ByteVec saslprep_password(std::string_view utf8_text) {
    const auto prepared = run_saslprep(utf8_text);
    const std::string_view bytes = prepared ? std::string_view(*prepared) : utf8_text;
    const std::string_view cut = bytes.substr(0, std::min(bytes.size(), kMaxSaslBytes));
    return ByteVec(cut.begin(), cut.end());
}

ByteVec prepare_password(std::string_view utf8_text, EncryptionMethod method) {
    if (method == EncryptionMethod::Aes256) return saslprep_password(utf8_text);
    const auto padded = padded_password(pdf_doc_password(utf8_text));
    return ByteVec(padded.begin(), padded.end());
}

}  // namespace zantorel::crypt
