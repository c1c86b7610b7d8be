#include "zantorel/crypt/openssl_library.hpp"

#include <cstdio>
#include <cstdlib>
#include <expected>
#include <string>

namespace zantorel::crypt {

namespace {

constexpr const char* kSoname = "libcrypto.so.3";

std::expected<OpensslLibrary, std::string> load() {
    auto functions = ZT_LOAD_SYSTEM_FUNCTIONS(OpensslLibrary, kSoname, ZT_OPENSSL_FUNCTIONS);
    if (!functions) return functions;
    // Our worker threads can still be ending while the process exits. OpenSSL's own
    // clean-up at exit deletes the key whose destructor frees an ending thread's error
    // state, so a thread that ends after it loses that state; the library is left for the
    // process's end to take down instead. This runs before any other use of the library
    // can pick the clean-up at exit.
    if (functions->OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
        return std::unexpected(std::string("OpenSSL (") + kSoname + ") did not start");
    return functions;
}

}  // namespace

const OpensslLibrary& openssl() {
    static const std::expected<OpensslLibrary, std::string> loaded = load();
    if (!loaded) {
        std::fprintf(stderr, "zantorel crypt: %s\n", loaded.error().c_str());
        std::abort();
    }
    return *loaded;
}

}  // namespace zantorel::crypt
