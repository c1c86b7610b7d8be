#include "update/http.hpp"

// Plain declarations: the table below holds the functions, so the header's checking
// macros (which would expand `table.curl_easy_setopt(`) stay off.
#define CURL_DISABLE_TYPECHECK 1
#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <vector>

#include "zantorel/base/regular_file.hpp"
#include "zantorel/base/system_library.hpp"
#include "zantorel/sign/x509.hpp"

namespace zantorel::app::update {

namespace {

#define ZT_CURL_FUNCTIONS(X) \
    X(curl_global_init)      \
    X(curl_easy_init)        \
    X(curl_easy_setopt)      \
    X(curl_easy_perform)     \
    X(curl_easy_cleanup)     \
    X(curl_easy_strerror)

struct CurlLibrary {
    ZT_SYSTEM_FUNCTION_TABLE(ZT_CURL_FUNCTIONS)
};

std::expected<CurlLibrary, std::string> load_curl() {
    auto table = ZT_LOAD_SYSTEM_FUNCTIONS(CurlLibrary, "libcurl.so.4", ZT_CURL_FUNCTIONS);
    if (!table) return table;
    if (const CURLcode code = table->curl_global_init(CURL_GLOBAL_DEFAULT); code != CURLE_OK)
        return std::unexpected(std::string("libcurl: ") + table->curl_easy_strerror(code));
    return table;
}

std::expected<const CurlLibrary*, std::string> curl_library() {
    static const std::expected<CurlLibrary, std::string> loaded = load_curl();
    return base::loaded_table(loaded);
}

// A file of roots, or a certificate in one, larger than this is not a root store.
constexpr std::uint64_t kMaxRootFileBytes = std::uint64_t(16) << 20;
constexpr std::string_view kBeginCertificate = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEndCertificate = "-----END CERTIFICATE-----";

// Byte strings in lexicographic order, a prefix first.
struct BytesBefore {
    bool operator()(const base::ByteVec& a, const base::ByteVec& b) const {
        return std::ranges::lexicographical_compare(base::ByteView(a), base::ByteView(b));
    }
};
// The certificates added so far, by their bytes.
using SeenCertificates = std::set<base::ByteVec, BytesBefore>;

// Adds each certificate of the file's bytes that reads as one, once.
void add_certificates(base::ByteView bytes, SeenCertificates& seen, std::string& pem) {
    const auto add_der = [&](base::ByteView der) {
        auto certificate = sign::Certificate::from_der(der);
        if (!certificate || !seen.insert(certificate->der).second) return;
        pem += certificate->to_pem();
        if (!pem.ends_with('\n')) pem += '\n';
    };
    if (!bytes.empty() && bytes[0] == 0x30) {
        add_der(bytes);
        return;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Block by block, so that one unreadable block costs only itself.
    for (std::size_t at = text.find(kBeginCertificate); at != std::string_view::npos;
         at = text.find(kBeginCertificate, at + kBeginCertificate.size())) {
        const std::size_t end = text.find(kEndCertificate, at);
        if (end == std::string_view::npos) break;
        const std::string_view block = text.substr(at, end + kEndCertificate.size() - at);
        auto ders = sign::pem_blocks(base::as_bytes(block), "CERTIFICATE");
        if (ders && !ders->empty()) add_der(ders->front());
    }
}

void add_file(const std::filesystem::path& path, SeenCertificates& seen, std::string& pem) {
    auto bytes = base::read_regular_file(path, kMaxRootFileBytes);
    if (bytes) add_certificates(*bytes, seen, pem);
}

struct EasyDeleter {
    const CurlLibrary* curl;
    void operator()(CURL* easy) const { curl->curl_easy_cleanup(easy); }
};

struct Transfer {
    const BodySink* sink = nullptr;
    bool body_started = false;
    bool stopped_by_sink = false;
};

std::size_t take_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    transfer->body_started = true;
    if (length == 0) return 0;
    if (!(*transfer->sink)(base::ByteView(reinterpret_cast<const std::uint8_t*>(data), length))) {
        transfer->stopped_by_sink = true;
        return 0;
    }
    return length;
}

}  // namespace

RootSources root_sources_from_environment() {
    RootSources sources;
    const char* file = std::getenv("SSL_CERT_FILE");
    const char* folder = std::getenv("SSL_CERT_DIR");
    if (file && *file) sources.file = file;
    if (folder && *folder) sources.folder = folder;
    if (!sources.file && !sources.folder) sources.file = std::filesystem::path(kSystemRoots);
    return sources;
}

std::string trusted_roots_pem(const RootSources& sources) {
    SeenCertificates seen;
    std::string pem;
    if (sources.file) add_file(*sources.file, seen, pem);
    if (sources.folder) {
        std::error_code ec;
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(*sources.folder, ec))
            if (entry.is_regular_file(ec)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const auto& path : files) add_file(path, seen, pem);
    }
    return pem;
}

std::expected<TlsAgent, std::string> make_tls_agent(std::chrono::seconds time_limit, const RootSources& sources) {
    std::string roots = trusted_roots_pem(sources);
    if (roots.empty()) return std::unexpected(std::string(kNoTrustedRoots));
    return TlsAgent(time_limit, std::move(roots));
}

std::expected<void, GetFailure> http_get(const TlsAgent& agent, const std::string& url, const BodySink& sink) {
    auto curl = curl_library();
    if (!curl) return std::unexpected(GetFailure{curl.error(), false});
    const CurlLibrary& c = **curl;
    std::unique_ptr<CURL, EasyDeleter> easy(c.curl_easy_init(), EasyDeleter{&c});
    if (!easy) return std::unexpected(GetFailure{"libcurl: could not make a request", false});

    char error_text[CURL_ERROR_SIZE] = {};
    Transfer transfer{&sink};
    curl_blob roots{const_cast<char*>(agent.roots_pem().data()), agent.roots_pem().size(), CURL_BLOB_COPY};
    CURL* e = easy.get();
    const bool set =
        c.curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_ERRORBUFFER, error_text) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https") == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_TIMEOUT, static_cast<long>(agent.time_limit().count())) == CURLE_OK &&
        // Exactly the roots read here: no bundle or folder of the library's own.
        c.curl_easy_setopt(e, CURLOPT_CAINFO, static_cast<char*>(nullptr)) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_CAPATH, static_cast<char*>(nullptr)) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_CAINFO_BLOB, &roots) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &take_body) == CURLE_OK &&
        c.curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
    if (!set) return std::unexpected(GetFailure{"libcurl: this build lacks an option the update check needs", false});

    const CURLcode code = c.curl_easy_perform(e);
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stopped_by_sink)) return {};
    std::string message = error_text[0] != '\0' ? std::string(error_text) : std::string(c.curl_easy_strerror(code));
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    return std::unexpected(GetFailure{std::move(message), transfer.body_started});
}

}  // namespace zantorel::app::update
