// Certificates made with `openssl req` and `openssl x509 -req` in a folder of their own.
#pragma once

#include "openssl_keys.hpp"
#include "zantorel/sign/x509.hpp"

namespace zt_sign_test {

class CertMaker {
public:
    explicit CertMaker(const std::string& name) : dir_(temp_dir(name)) {
        std::ofstream(dir_ / "mask.cnf") << "[req]\ndistinguished_name=dn\nstring_mask=default\nprompt=no\n[dn]\n";
    }
    ~CertMaker() { std::filesystem::remove_all(dir_); }
    CertMaker(const CertMaker&) = delete;
    CertMaker& operator=(const CertMaker&) = delete;

    std::filesystem::path file(const std::string& name) const { return dir_ / name; }
    const std::filesystem::path& dir() const { return dir_; }

    // NAME.pem with the subject and the extensions of `ext` (none: a v1 certificate),
    // signed by the certificate CA (made before with this maker) or self-signed, and
    // its key as NAME.key. `key` names a kept key ("ec-P-256", "rsa2048", ...) or, with
    // a leading "new:", a key made for this certificate alone.
    std::filesystem::path make(const std::string& name, const std::string& key, const std::string& subject,
                               const std::string& ext, const std::string& extra = "", const std::string& ca = "") {
        const auto k = file(name + ".key");
        if (key.starts_with("new:")) {
            EXPECT_TRUE(sh("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:" + key.substr(4) + " -out " + q(k)));
        } else {
            std::filesystem::copy_file(key_file(key).value(), k, std::filesystem::copy_options::overwrite_existing);
        }
        const auto csr = file(name + ".csr"), pem = file(name + ".pem"), cnf = file(name + ".ext");
        std::ofstream(cnf) << ext;
        EXPECT_TRUE(sh("openssl req -new -utf8 -config " + q(file("mask.cnf")) + " -key " + q(k) + " -subj '" + subject +
                       "' -out " + q(csr)));
        std::string cmd = "openssl x509 -req -in " + q(csr) + " -days 30 -out " + q(pem) + " " + extra;
        cmd += ca.empty() ? " -signkey " + q(k) : " -CA " + q(file(ca + ".pem")) + " -CAkey " + q(file(ca + ".key"));
        if (!ext.empty()) cmd += " -extfile " + q(cnf);
        EXPECT_TRUE(sh(cmd)) << cmd;
        return pem;
    }

    zantorel::sign::Certificate certificate(const std::string& name) const {
        auto read = zantorel::sign::read_certificates(read_bytes(file(name + ".pem")));
        EXPECT_TRUE(read) << name << ": " << (read ? "" : read.error().message());
        return read ? read->front() : zantorel::sign::Certificate{};
    }

private:
    std::filesystem::path dir_;
};

}  // namespace zt_sign_test
