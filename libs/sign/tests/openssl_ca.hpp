// A certificate authority run by `openssl ca` in a folder of its own: certificates it
// issues and revokes, its CRLs and the answers of `openssl ocsp` from its index.
#pragma once

#include "openssl_certs.hpp"

namespace zt_sign_test {

inline constexpr const char* kCa = "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign\n";

class OpensslCa {
public:
    OpensslCa(CertMaker& maker, bool v2_crls, const std::string& key = "new:P-256") : maker_(maker) {
        maker_.make("ca", key, "/O=Revoking Org/CN=Revoking CA", kCa);
        std::filesystem::create_directories(maker_.file("newcerts"));
        std::ofstream(maker_.file("index.txt")).close();
        std::ofstream(maker_.file("serial")) << "1000\n";
        std::ofstream(maker_.file("crlnumber")) << "01\n";
        std::ofstream(maker_.file("ca.cnf")) << "[ca]\ndefault_ca = own\n[own]\ndir = " << maker_.dir().string()
                                             << "\ndatabase = $dir/index.txt\nnew_certs_dir = $dir/newcerts\n"
                                                "certificate = $dir/ca.pem\nprivate_key = $dir/ca.key\n"
                                                "serial = $dir/serial\ndefault_md = sha256\ndefault_days = 30\n"
                                                "default_crl_days = 7\npolicy = any\nunique_subject = no\n"
                                                "copy_extensions = copy\n"
                                             << (v2_crls ? "crlnumber = $dir/crlnumber\n" : "")
                                             << "[any]\ncommonName = supplied\n";
    }

    std::string config() const { return q(maker_.file("ca.cnf")); }

    // A certificate issued by `openssl ca`, recorded in its index.
    zantorel::sign::Certificate issue(const std::string& name, const std::string& ext = "", const std::string& dates = "") {
        const auto key = maker_.file(name + ".key"), csr = maker_.file(name + ".csr");
        EXPECT_TRUE(sh("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out " + q(key)));
        std::ofstream(maker_.file(name + ".req.cnf"))
            << "[req]\ndistinguished_name=dn\nprompt=no\nreq_extensions=ext\n[dn]\nCN=" << name << "\n[ext]\n" << ext;
        EXPECT_TRUE(sh("openssl req -new -config " + q(maker_.file(name + ".req.cnf")) + " -key " + q(key) + " -out " + q(csr)));
        EXPECT_TRUE(sh("openssl ca -batch -notext -config " + config() + " " + dates + " -in " + q(csr) + " -out " +
                       q(maker_.file(name + ".pem"))));
        return maker_.certificate(name);
    }

    void revoke(const std::string& name, const std::string& reason = "") {
        EXPECT_TRUE(sh("openssl ca -config " + config() + " -revoke " + q(maker_.file(name + ".pem")) + " " + reason));
    }

    ByteVec crl(const std::string& options = "") {
        const auto pem = maker_.file("crl.pem"), der = maker_.file("crl.der");
        EXPECT_TRUE(sh("openssl ca -gencrl -config " + config() + " " + options + " -out " + q(pem)));
        EXPECT_TRUE(sh("openssl crl -in " + q(pem) + " -outform DER -out " + q(der)));
        return read_bytes(der);
    }

    // Whether `openssl verify -crl_check` accepts the certificate with the CRL.
    bool openssl_crl_accepts(const std::string& name) {
        return sh("openssl verify -crl_check -CAfile " + q(maker_.file("ca.pem")) + " -CRLfile " + q(maker_.file("crl.pem")) +
                  " " + q(maker_.file(name + ".pem")));
    }

    // The response of `openssl ocsp`, signed by SIGNER (a certificate of this maker), to a
    // request for the certificates NAMES, as DER.
    ByteVec ocsp_response(const std::vector<std::string>& names, const std::string& signer = "ca",
                          const std::string& options = "") {
        std::string certs;
        for (const std::string& n : names) certs += " -cert " + q(maker_.file(n + ".pem"));
        const auto req = maker_.file("req.der"), resp = maker_.file("resp.der");
        EXPECT_TRUE(sh("openssl ocsp -no_nonce -issuer " + q(maker_.file("ca.pem")) + certs + " -reqout " + q(req)));
        std::filesystem::remove(resp);
        EXPECT_TRUE(sh("openssl ocsp -index " + q(maker_.file("index.txt")) + " -CA " + q(maker_.file("ca.pem")) +
                       " -rsigner " + q(maker_.file(signer + ".pem")) + " -rkey " + q(maker_.file(signer + ".key")) +
                       " -reqin " + q(req) + " -respout " + q(resp) + " " + options));
        return read_bytes(resp);
    }

    zantorel::sign::Certificate ca() const { return maker_.certificate("ca"); }

private:
    CertMaker& maker_;
};

}  // namespace zt_sign_test
