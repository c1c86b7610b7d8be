#include "update/service.hpp"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "zantorel/base/log.hpp"

#ifndef ZT_UPDATE_SERVICE
#define ZT_UPDATE_SERVICE ""
#endif
#ifndef ZT_UPDATE_KEY
#define ZT_UPDATE_KEY ""
#endif

namespace zantorel::app::update {

namespace {

bool is_host_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_bracketed_address(std::string_view host) {
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
    return std::all_of(host.begin() + 1, host.end() - 1, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
    });
}

bool is_port(std::string_view digits) {
    if (digits.empty() || digits.size() > 5 || digits.front() == '0') return false;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size() && value >= 1 && value <= 65535;
}

std::optional<std::string> setting(const char* built_in, [[maybe_unused]] const char* test_variable) {
#ifdef ZT_TEST_HOOKS
    if (const char* value = std::getenv(test_variable)) return std::string(value);
#endif
    if (*built_in == '\0') return std::nullopt;
    return std::string(built_in);
}

}  // namespace

bool is_service_address(std::string_view text) {
    constexpr std::string_view scheme = "https://";
    if (!text.starts_with(scheme)) return false;
    std::string_view rest = text.substr(scheme.size());
    std::string_view host = rest;
    std::optional<std::string_view> port;
    if (rest.starts_with("[")) {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) return false;
        host = rest.substr(0, close + 1);
        const std::string_view after = rest.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
        }
        if (!is_bracketed_address(host)) return false;
    } else {
        if (const std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
            host = rest.substr(0, colon);
            port = rest.substr(colon + 1);
        }
        if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_character) || host.front() == '.' ||
            host.front() == '-')
            return false;
    }
    return !port || is_port(*port);
}

std::optional<UpdateService> configured_service() {
    std::optional<std::string> address = setting(ZT_UPDATE_SERVICE, "ZANTOREL_TEST_UPDATE_SERVICE");
    std::optional<std::string> key = setting(ZT_UPDATE_KEY, "ZANTOREL_TEST_UPDATE_KEY");
    if (!address || !key || address->empty() || key->empty()) return std::nullopt;
    if (!is_service_address(*address)) {
        base::log_warn("zantorel::update", "the update service's address " + *address +
                                               " is not an https address of a host, so updates are off");
        return std::nullopt;
    }
    return UpdateService{std::move(*address), std::move(*key)};
}

std::string manifest_address(const UpdateService& service) {
    return service.base_address + "/channels/" + std::string(kPlatform) + "/stable.json";
}

std::string package_address(const UpdateService& service, std::string_view version) {
    return service.base_address + "/releases/" + std::string(version) + "/" + std::string(kProduct);
}

}  // namespace zantorel::app::update
