// What the update's checks share: outside tools run as commands, a signing key made with
// openssl and manifests signed with it, and a private HTTPS update service (a python3
// script with a certificate made by openssl for 127.0.0.1 under a CA of its own).
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "update/download.hpp"
#include "update/manifest.hpp"
#include "update/service.hpp"
#include "zantorel/base/base64.hpp"
#include "zantorel/crypt/primitives.hpp"
#include "zantorel/testing/run_tool.hpp"

namespace zantorel::app::update::testing {

namespace fs = std::filesystem;

// The failure's message, or `otherwise` when there was none.
template <class T>
std::string failure(const std::expected<T, std::string>& result, std::string_view otherwise) {
    return result ? std::string(otherwise) : result.error();
}

inline std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Runs a shell command; its standard output, or none when it fails.
inline std::optional<std::string> run(const std::string& command) { return zantorel::testing::tool_output(command); }

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_text(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string sha256_hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const std::uint8_t b : crypt::sha256({base::as_bytes(bytes)})) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// Whether the text is `length` lower-case hexadecimal digits.
inline bool is_lower_hex(std::string_view text, std::size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A private folder of its own, removed with everything in it.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag) {
        std::string pattern = (fs::temp_directory_path() / ("zt-" + tag + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data())) path_ = fs::canonical(pattern);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(std::string_view name) const { return path_ / name; }

private:
    fs::path path_;
};

// An Ed25519 key made by openssl (or a copy of a key kept in a file); it signs with openssl too.
class SigningKey {
public:
    explicit SigningKey(const fs::path& folder) : pem_(folder / ("key-" + std::to_string(++made_) + ".pem")) {
        if (run("openssl genpkey -algorithm ed25519 -out " + quoted(pem_) + " 2>/dev/null")) read_public_key();
    }
    // The key in `pem`, copied into `folder`, where its signing leaves its files.
    SigningKey(const fs::path& folder, const fs::path& pem) : pem_(folder / ("key-" + std::to_string(++made_) + ".pem")) {
        std::error_code error;
        if (fs::copy_file(pem, pem_, error)) read_public_key();
    }
    bool ok() const { return text_.size() == 44; }
    const std::string& text() const { return text_; }

    std::string sign(std::string_view message) const {
        const fs::path in = pem_.string() + ".msg", out = pem_.string() + ".sig";
        write_text(in, message);
        if (!run("openssl pkeyutl -sign -rawin -inkey " + quoted(pem_) + " -in " + quoted(in) + " -out " + quoted(out)))
            return {};
        return read_text(out);
    }

private:
    // The key's text is the last 32 bytes of its SubjectPublicKeyInfo, in base64.
    void read_public_key() {
        const auto der = run("openssl pkey -in " + quoted(pem_) + " -pubout -outform DER 2>/dev/null");
        if (der && der->size() >= 32) text_ = base::encode_base64(std::string_view(*der).substr(der->size() - 32));
    }

    static inline int made_ = 0;
    fs::path pem_;
    std::string text_;
};

inline std::string envelope_of(std::string_view payload, std::string_view signature) {
    nlohmann::ordered_json j;
    j["payload"] = base::encode_base64(payload);
    j["signature"] = base::encode_base64(signature);
    return j.dump();
}

// A manifest's members; `text` writes them in the declared order.
struct ManifestFields {
    std::uint64_t schema = 1;
    std::string product = "pdf-ostrel";
    std::string platform = "linux-x86_64";
    std::string version = "1.0.1";
    std::string url;
    std::uint64_t size = 2;
    std::string sha256 = std::string(64, 'a');
    std::uint64_t expires = 4102444800;  // 2100-01-01

    std::string text() const {
        nlohmann::ordered_json j;
        j["schema"] = schema;
        j["product"] = product;
        j["platform"] = platform;
        j["version"] = version;
        j["url"] = url;
        j["size"] = size;
        j["sha256"] = sha256;
        j["expires"] = expires;
        return j.dump();
    }
};

// A manifest for the package bytes at the service's address.
inline ManifestFields manifest_for(const UpdateService& service, std::string_view version, std::string_view package) {
    ManifestFields m;
    m.version = version;
    m.url = package_address(service, version);
    m.size = package.size();
    m.sha256 = sha256_hex(package);
    return m;
}

// A file that starts as a Linux executable does, of `size` bytes in all.
inline std::string package_bytes(std::size_t size, unsigned seed = 1) {
    std::string out = "\x7f" "ELF";
    out.resize(size);
    for (std::size_t i = 4; i < size; ++i) out[i] = static_cast<char>((i * 2654435761u + seed) >> 13);
    return out;
}

// A CA and a certificate of 127.0.0.1 under it, made by openssl once per test program.
struct Certificates {
    fs::path ca, cert, key;
    bool ok = false;
};
inline const Certificates& certificates() {
    static const TempFolder folder("update-tls");
    static const Certificates made = [] {
        Certificates c{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
        const fs::path ca_key = folder / "ca.key", csr = folder / "server.csr", ext = folder / "san.cnf";
        write_text(ext, "subjectAltName=IP:127.0.0.1\n");
        c.ok = run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj '/CN=Update test CA'"
                   " -keyout " + quoted(ca_key) + " -out " + quoted(c.ca) + " 2>/dev/null") &&
               run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj '/CN=127.0.0.1' -keyout " +
                   quoted(c.key) + " -out " + quoted(csr) + " 2>/dev/null") &&
               run("openssl x509 -req -in " + quoted(csr) + " -CA " + quoted(c.ca) + " -CAkey " + quoted(ca_key) +
                   " -CAcreateserial -days 2 -extfile " + quoted(ext) + " -out " + quoted(c.cert) + " 2>/dev/null");
        // The service is read by the checks that run as an unprivileged user too.
        std::error_code ignored;
        fs::permissions(folder.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add, ignored);
        fs::permissions(c.ca, fs::perms::others_read, fs::perm_options::add, ignored);
        return c;
    }();
    return made;
}

// The update service script on a port of its own, serving the files of its folder.
class LocalService {
public:
    LocalService() : root_("update-service") {
        // A proxy of the machine's is not asked for the service on this machine.
        ::setenv("NO_PROXY", "127.0.0.1", 1);
        const Certificates& tls = certificates();
        if (!tls.ok) return;
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const std::string script = std::string(ZT_UPDATE_TEST_DIR) + "/update_service.py";
            ::execl("/usr/bin/python3", "python3", script.c_str(), root_.path().c_str(), tls.cert.c_str(),
                    tls.key.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        if (!line.empty()) port_ = std::stoi(line);
    }
    ~LocalService() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }
    bool ok() const { return port_ > 0; }
    std::string base_address() const { return "https://127.0.0.1:" + std::to_string(port_); }
    const fs::path& root() const { return root_.path(); }

    // Puts a file where the service answers for `address_path` ("/channels/…").
    void put(std::string_view address_path, std::string_view bytes) const {
        const fs::path path = root_.path() / fs::path(address_path).relative_path();
        fs::create_directories(path.parent_path());
        write_text(path, bytes);
    }
    void set_mode(std::string_view mode) const { write_text(root_ / "mode.txt", mode); }
    std::vector<std::string> requests() const {
        std::vector<std::string> out;
        std::ifstream in(root_ / "requests.txt");
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

private:
    TempFolder root_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace zantorel::app::update::testing
