// The signed release record of the update service. A release is described by its
// manifest (version, package address, size, SHA-256 and an expiry time); the service
// sends it inside an envelope that carries the manifest's exact bytes in base64 with an
// Ed25519 signature over them. `verify_envelope` is the one gate every manifest passes,
// on the check, on the download and again before installing from the stage folder.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "update/service.hpp"

namespace zantorel::app::update {

struct Manifest {
    std::uint32_t schema = 0;
    std::string product;
    std::string platform;
    std::string version;
    std::string url;
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits
    std::uint64_t expires = 0;  // seconds since 1970-01-01 UTC
    friend bool operator==(const Manifest&, const Manifest&) = default;
};

// The gate's limits and its own messages.
inline constexpr std::size_t kMaxEnvelopeBytes = 65536;
inline constexpr std::uint64_t kMinPackageBytes = 2;
inline constexpr std::uint64_t kMaxPackageBytes = 1'500'000'000;
inline constexpr std::string_view kEnvelopeTooLarge = "Update manifest is too large";
inline constexpr std::string_view kBadSignature = "Invalid Varnell update signature";
inline constexpr std::string_view kBadMetadata = "Invalid or expired Varnell release metadata";

// Three parts separated by ".", each of 1 to 9 ASCII digits, without a leading zero
// unless the part is "0".
bool is_valid_version(std::string_view text);

// Whole seconds since 1970-01-01 UTC; 0 for a time before it.
std::uint64_t unix_seconds(std::chrono::system_clock::time_point time);

// Checks the envelope document (as received, or as kept in a stage folder) against the
// service's key and address and the clock, read once: size, envelope, base64, signature,
// then the manifest and every member's value. The error is the one text that says why;
// it is meant for the user and carries nothing of the document.
std::expected<Manifest, std::string> verify_envelope(std::string_view document, const UpdateService& service);
// The same at a given time, in seconds since 1970.
std::expected<Manifest, std::string> verify_envelope_at(std::string_view document, const UpdateService& service,
                                                        std::uint64_t now);

}  // namespace zantorel::app::update
