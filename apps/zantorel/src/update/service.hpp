// Where updates come from: the update service's base address and the Ed25519 public key
// its release manifests are signed with, and the addresses built from the base.
//
// Both are build values (ZT_UPDATE_SERVICE and ZT_UPDATE_KEY), empty in an edition that
// has no update service; such a build checks for nothing. Builds with test hooks also
// take them from ZANTOREL_TEST_UPDATE_SERVICE and ZANTOREL_TEST_UPDATE_KEY, so that the
// tests can point the program at a service of their own; a release build has no test key.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zantorel::app::update {

struct UpdateService {
    // "https://" and a host with an optional port: no path, no trailing "/".
    std::string base_address;
    // The 32-byte public key as 44 characters of standard base64.
    std::string key_text;
};

// The platform this build's packages are made for.
inline constexpr std::string_view kPlatform = "linux-x86_64";
// The product every manifest must name.
inline constexpr std::string_view kProduct = "pdf-ostrel";

// Whether the text is a base address an update service may have: "https://", then a host
// name of letters, digits, "-" and "." (or an IPv6 address in brackets), then optionally
// ":" and a port from 1 to 65535, and nothing else.
bool is_service_address(std::string_view text);

// The service this build is set up with, or none when it has no service (or an address
// that is not a service address, which is logged).
std::optional<UpdateService> configured_service();

// The address of the current release's signed manifest.
std::string manifest_address(const UpdateService& service);
// The address the manifest of `version` must give for its package, byte for byte.
std::string package_address(const UpdateService& service, std::string_view version);

}  // namespace zantorel::app::update
