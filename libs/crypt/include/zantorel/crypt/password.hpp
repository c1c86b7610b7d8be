// Password preparation: PDFDocEncoding, SASLprep and the padded password.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "zantorel/crypt/records.hpp"

namespace zantorel::crypt {

// PDFDocEncoding of one character; none for characters it cannot express.
std::optional<Byte> pdf_doc_encode_char(char32_t c) noexcept;
// The character a PDFDocEncoding byte stands for.
char32_t pdf_doc_decode_byte(Byte b) noexcept;

// Result of mapping a UTF-8 text to PDFDocEncoding.
struct PdfDocBytes {
    ByteVec bytes;         // characters without a byte dropped
    bool dropped = false;  // at least one character had no byte (invalid UTF-8 counts)
};
PdfDocBytes pdf_doc_encode(std::string_view utf8_text);

// PDFDocEncoding bytes of the text (characters without a byte dropped) cut to 32
// bytes, not padded: the password bytes of revisions 2 to 4.
ByteVec pdf_doc_password(std::string_view utf8_text);

// The first min(length, 32) bytes followed by the padding string up to 32 bytes.
std::array<Byte, 32> padded_password(ByteView password);

// SASLprep of the text, or its raw UTF-8 bytes when the preparation fails; cut to at
// most 127 bytes. The password bytes of revisions 5 and 6.
ByteVec saslprep_password(std::string_view utf8_text);

// The bytes a password becomes for a method of new security: SASLprep for Aes256,
// else the padded PDFDocEncoding bytes (exactly 32).
ByteVec prepare_password(std::string_view utf8_text, EncryptionMethod method);

}  // namespace zantorel::crypt
