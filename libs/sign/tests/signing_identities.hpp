// Signing identities made once per test run with the openssl command line: a root, an
// intermediate under it and leaves of four key kinds, each exported with its chain as
// a PKCS #12 file and read back with load_identity_file.
#pragma once

#include <map>

#include "openssl_certs.hpp"
#include "zantorel/sign/identity.hpp"

namespace zt_sign_test {

inline constexpr const char* kIdentityPassword = "secret";

struct MadeIdentity {
    zantorel::sign::SigningIdentity identity;
    std::filesystem::path p12;
    std::filesystem::path certificate;
    std::filesystem::path key;
};

class IdentityMaker {
public:
    static IdentityMaker& get() {
        static IdentityMaker maker;
        return maker;
    }

    const CertMaker& certificates() const { return maker_; }
    std::filesystem::path root() const { return maker_.file("root.pem"); }

    // "rsa2048", "p256" and "p384" under the root; "rsa3072" under the intermediate.
    const MadeIdentity& identity(const std::string& name) {
        if (auto found = made_.find(name); found != made_.end()) return found->second;
        static const std::map<std::string, std::pair<std::string, std::string>> kinds = {
            {"rsa2048", {"rsa2048", "root"}},
            {"rsa3072", {"rsa3072", "intermediate"}},
            {"p256", {"ec-P-256", "root"}},
            {"p384", {"ec-P-384", "root"}},
        };
        const auto& [key, ca] = kinds.at(name);
        maker_.make(name, key, "/CN=Signer " + name + "/O=Varnell Test/C=DE",
                    "keyUsage=critical,digitalSignature,nonRepudiation\n", "", ca);
        const auto chain = maker_.file(name + "-chain.pem");
        std::ofstream(chain) << read_text(maker_.file(ca + ".pem"))
                             << (ca == "root" ? "" : read_text(maker_.file("root.pem")));
        const auto p12 = maker_.file(name + ".p12"), certificate = maker_.file(name + ".pem"),
                   key_file = maker_.file(name + ".key");
        EXPECT_TRUE(sh("openssl pkcs12 -export -inkey " + q(key_file) + " -in " + q(certificate) + " -certfile " +
                       q(chain) + " -passout pass:" + kIdentityPassword + " -out " + q(p12)));
        auto loaded = zantorel::sign::load_identity_file(read_bytes(p12), kIdentityPassword);
        EXPECT_TRUE(loaded) << name << ": " << (loaded ? "" : loaded.error().message());
        return made_.emplace(name, MadeIdentity{std::move(loaded).value(), p12, certificate, key_file}).first->second;
    }

private:
    IdentityMaker() : maker_("identities") {
        EXPECT_TRUE(have_openssl());
        maker_.make("root", "ec-P-256", "/CN=Zantorel Test Root/O=Varnell Test",
                    "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n");
        maker_.make("intermediate", "ec-P-521", "/CN=Zantorel Test Intermediate/O=Varnell Test",
                    "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n", "", "root");
    }

    CertMaker maker_;
    std::map<std::string, MadeIdentity> made_;
};

inline const zantorel::sign::SigningIdentity& signing_identity(const std::string& name) {
    return IdentityMaker::get().identity(name).identity;
}

}  // namespace zt_sign_test
