// links: zt_crypt
// Opens the standard security handler with values and a password taken from the
// input, then decrypts the rest of the input with every cipher.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zantorel/crypt/aes_cbc.hpp"
#include "zantorel/crypt/handler.hpp"
#include "zantorel/crypt/password.hpp"

using namespace zantorel;

namespace {

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    base::ByteVec take(size_t n) {
        n = std::min(n, size - pos);
        base::ByteVec out(data + pos, data + pos + n);
        pos += n;
        return out;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in{data, size};
    crypt::EncryptParams p;
    p.r = in.byte() % 8;
    p.v = in.byte() % 6;
    p.length = static_cast<int8_t>(in.byte()) * 4;
    p.p = static_cast<int32_t>(in.byte()) << 24 | in.byte();
    p.encrypt_metadata = in.byte() & 1;
    p.o = in.take(in.byte() % 64);
    p.u = in.take(in.byte() % 64);
    p.oe = in.take(in.byte() % 40);
    p.ue = in.take(in.byte() % 40);
    p.crypt_filters = {{"StdCF", static_cast<crypt::CryptMethod>(in.byte() % 4)}};
    p.stm_f = p.str_f = "StdCF";
    const base::ByteVec id = in.take(in.byte() % 20);
    const base::ByteVec pw = in.take(in.byte() % 160);
    const std::string password(pw.begin(), pw.end());
    (void)crypt::saslprep_password(password);
    (void)crypt::pdf_doc_encode(password);
    auto handler = crypt::open_security_handler(p, id, password);
    const base::ByteVec rest = in.take(size);
    const crypt::SecurityHandler fallback(p, base::ByteVec(id.begin(), id.end()), std::nullopt, true);
    const crypt::SecurityHandler& h = handler ? **handler : fallback;
    for (auto m : {crypt::CryptMethod::None, crypt::CryptMethod::V2, crypt::CryptMethod::AESV2, crypt::CryptMethod::AESV3}) {
        const auto plain = crypt::crypt_data(h, m, 5, 0, rest, crypt::Direction::Decrypt);
        const auto again = crypt::crypt_data(h, m, 5, 0, plain, crypt::Direction::Encrypt);
        if (crypt::crypt_data(h, m, 5, 0, again, crypt::Direction::Decrypt) != plain) __builtin_trap();
    }
    if (handler) (void)(*handler)->reopen_as_owner(id, password);
    return 0;
}
