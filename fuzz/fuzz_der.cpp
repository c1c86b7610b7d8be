// links: zt_sign
// Walks every element of the input in DER and in BER mode with a work list (no
// recursion, so deep nesting costs no stack), runs the typed readers on each, and reads
// the input as a certificate, a certificate file, a CRL and an OCSP response.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zantorel/sign/chain.hpp"
#include "zantorel/sign/revocation.hpp"
#include "zantorel/sign/x509.hpp"

using namespace zantorel;
using namespace zantorel::sign;

namespace {

void walk(ByteView input, bool ber) {
    std::vector<DerElement> work;
    for (ByteView rest = input; !rest.empty();) {
        auto read = read_der_element(rest, ber);
        if (!read) break;
        work.push_back(read->element);
        rest = read->rest;
    }
    for (std::size_t visited = 0; !work.empty() && visited < 200000; ++visited) {
        const DerElement e = work.back();
        work.pop_back();
        (void)read_der_oid(e);
        (void)read_small_integer(e);
        (void)read_bit_string(e);
        (void)read_octet_string(e, "fuzz");
        (void)read_der_string(e);
        (void)read_der_time(e);
        (void)read_inner_element(e);
        (void)SignatureAlgorithm::from_der(e);
        if (auto key = KeyAlgorithm::from_spki(e)) {
            (void)key->to_spki();
            (void)key->subject_public_key();
            (void)key->name();
        }
        if (auto name = DistinguishedName::from_der(e)) (void)name->display_name();
        if ((e.tag & 0x20) == 0) continue;
        if (auto children = read_children(e))
            for (const DerElement& child : *children) work.push_back(child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const ByteView input(data, size);
    walk(input, false);
    walk(input, true);
    if (auto certificate = Certificate::from_der(input)) {
        (void)certificate->to_pem();
        (void)certificate->serial_hex();
        (void)certificate->is_self_signed();
        (void)check_signer_certificate(*certificate);
        const Certificate pool[] = {*certificate};
        (void)build_chain(*certificate, pool, certificate->not_after);
        if (!std::ranges::equal(certificate->der, input)) __builtin_trap();
    }
    (void)certificate_subject(input);
    if (auto certificates = read_certificates(input))
        for (const Certificate& c : *certificates)
            if (!Certificate::from_der(c.der)) __builtin_trap();
    if (auto crl = parse_crl(input)) (void)crl->revoked.size();
    (void)parse_ocsp_response(input);
    return 0;
}
