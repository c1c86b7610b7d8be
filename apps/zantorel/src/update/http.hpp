// The update service's HTTPS client, over libcurl (loaded by its first use, so that the
// program starts without it and its dozen libraries).
//
// A client trusts exactly the root certificates it was made with: those of the system
// bundle (/etc/ssl/certs/ca-certificates.crt), or of the PEM file or folder that
// SSL_CERT_FILE or SSL_CERT_DIR names. It speaks https only, redirects included (at most
// 10), honours the proxy variables of the environment, answers a status of 400 or more as
// an error that names it, and bounds each request's whole time, body included.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/base/bytes.hpp"

namespace zantorel::app::update {

inline constexpr std::string_view kNoTrustedRoots = "No trusted HTTPS certificates on this computer";
inline constexpr std::string_view kSystemRoots = "/etc/ssl/certs/ca-certificates.crt";

// Where the trusted roots are read from.
struct RootSources {
    std::optional<std::filesystem::path> file;
    std::optional<std::filesystem::path> folder;
};
// SSL_CERT_FILE and SSL_CERT_DIR when either is set, else the system bundle.
RootSources root_sources_from_environment();

// The PEM text of every certificate the sources hold that reads as one (each once);
// files and certificates that can't be read or parsed are passed over.
std::string trusted_roots_pem(const RootSources& sources);

class TlsAgent {
public:
    std::chrono::seconds time_limit() const { return time_limit_; }
    const std::string& roots_pem() const { return roots_pem_; }

private:
    friend std::expected<TlsAgent, std::string> make_tls_agent(std::chrono::seconds, const RootSources&);
    TlsAgent(std::chrono::seconds limit, std::string roots) : time_limit_(limit), roots_pem_(std::move(roots)) {}
    std::chrono::seconds time_limit_;
    std::string roots_pem_;
};

// A client whose every request ends within `time_limit`; "No trusted HTTPS certificates
// on this computer" when the sources hold no usable root.
std::expected<TlsAgent, std::string> make_tls_agent(std::chrono::seconds time_limit,
                                                    const RootSources& sources = root_sources_from_environment());

// Takes the response body piece by piece; answers false to stop the transfer.
using BodySink = std::function<bool(base::ByteView piece)>;

struct GetFailure {
    std::string message;
    // The failure came while the body arrived (a read failure), not while asking.
    bool during_body = false;
};

// GETs the address and hands the body to `sink`. A sink that stopped the transfer ends it
// without an error: the sink knows why it stopped.
std::expected<void, GetFailure> http_get(const TlsAgent& agent, const std::string& url, const BodySink& sink);

}  // namespace zantorel::app::update
