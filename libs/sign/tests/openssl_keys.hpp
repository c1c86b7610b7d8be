// Keys and signatures made with the openssl command line for the verification tests.
#pragma once

#include <gtest/gtest.h>

#include "sign_test_util.hpp"
#include "zantorel/sign/algorithms.hpp"

namespace zt_sign_test {

// A private key kept in the material folder: "rsa2048", "ec-P-256", "ec-brainpoolP512r1",
// "ed25519", ...
inline std::optional<std::filesystem::path> key_file(const std::string& name) {
    std::string args;
    if (name.starts_with("rsa")) args = "-algorithm RSA -pkeyopt rsa_keygen_bits:" + name.substr(3);
    else if (name.starts_with("ec-")) args = "-algorithm EC -pkeyopt ec_paramgen_curve:" + name.substr(3);
    else if (name.starts_with("ed25519")) args = "-algorithm ED25519";
    return material(name + ".pem", "openssl genpkey " + args + " -out {out}");
}

// The PKCS #8 DER of a kept key.
inline ByteVec pkcs8_of(const std::string& name) {
    const auto pem = key_file(name);
    EXPECT_TRUE(pem) << name;
    const auto der = material(name + ".p8", "openssl pkcs8 -topk8 -nocrypt -in " + q(*pem) + " -outform DER -out {out}");
    EXPECT_TRUE(der) << name;
    return read_bytes(*der);
}

// The public key of a private key file, read by our SubjectPublicKeyInfo reader.
inline zantorel::sign::KeyAlgorithm public_key(const std::filesystem::path& key) {
    const auto der = run("openssl pkey -in " + q(key) + " -pubout -outform DER");
    EXPECT_TRUE(der) << key;
    const ByteVec bytes(der ? der->begin() : std::string::const_iterator(), der ? der->end() : std::string::const_iterator());
    auto element = zantorel::sign::parse_der_element(bytes);
    EXPECT_TRUE(element);
    auto read = zantorel::sign::KeyAlgorithm::from_spki(*element);
    EXPECT_TRUE(read) << read.error().message();
    return *read;
}

// `openssl pkeyutl -sign` of the input bytes with extra options; empty on failure.
inline ByteVec pkeyutl_sign(const std::filesystem::path& dir, const std::filesystem::path& key, ByteView input,
                            const std::string& options) {
    const auto in = dir / "in.bin", out = dir / "sig.bin";
    write_bytes(in, input);
    std::filesystem::remove(out);
    if (!sh("openssl pkeyutl -sign -inkey " + q(key) + " -in " + q(in) + " -out " + q(out) + " " + options)) return {};
    return read_bytes(out);
}

}  // namespace zt_sign_test
