#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>


#include "unprivileged.hpp"
#include "update/download.hpp"
#include "update/http.hpp"
#include "update_fixture.hpp"

namespace zantorel::app::update {
namespace {

using namespace testing;

constexpr std::string_view kManifestPath = "/channels/linux-x86_64/stable.json";

std::vector<std::string> entries_of(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

struct Service : ::testing::Test {
    LocalService local;
    TempFolder keys{"download-keys"}, app{"download-app"};
    SigningKey key{keys.path()};
    UpdateService service;

    void SetUp() override {
        ASSERT_TRUE(local.ok()) << "the python3 update service did not start";
        ASSERT_TRUE(key.ok()) << "openssl could not make an Ed25519 key";
        service = {local.base_address(), key.text()};
        ::setenv("SSL_CERT_FILE", certificates().ca.c_str(), 1);
        ::unsetenv("SSL_CERT_DIR");
    }
    void TearDown() override { ::unsetenv("SSL_CERT_FILE"); }

    // Publishes a release: its package, and the signed envelope of its manifest as the
    // current one (or, with `next`, as the one the service starts to give later).
    std::string publish(std::string_view version, std::string_view package, bool next = false,
                        std::optional<std::string_view> manifest_package = std::nullopt) {
        local.put(std::string("/releases/") + std::string(version) + "/pdf-ostrel", package);
        const ManifestFields m = manifest_for(service, version, manifest_package.value_or(package));
        const std::string text = m.text();
        const std::string envelope = envelope_of(text, key.sign(text));
        local.put(std::string(kManifestPath) + (next ? ".next" : ""), envelope);
        return envelope;
    }
};

TEST_F(Service, ChecksDownloadsAndKeepsTheEnvelopeAsItCame) {
    const std::string package = package_bytes(300'000);
    const std::string envelope = publish("1.0.1", package);
    const auto info = check_for_update(service);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(*info, (UpdateInfo{"1.0.1", local.base_address() + "/releases/1.0.1/pdf-ostrel"}));

    const auto stage = download_update_into(service, *info, "1.0.0", app.path());
    ASSERT_TRUE(stage) << stage.error();
    EXPECT_EQ(stage->parent_path(), app.path());
    const std::string name = stage->filename().string();
    EXPECT_TRUE(name.starts_with(".ostrel-update-") && is_lower_hex(name.substr(15), 32)) << name;
    EXPECT_EQ(entries_of(*stage), (std::vector<std::string>{"package.exe", "release.json"}));
    // The envelope of the download's own manifest request, byte for byte, and the package
    // with exactly its size and digest, by the outside tools.
    const fs::path sent = app / "sent.json";
    write_text(sent, envelope);
    EXPECT_TRUE(run("cmp -s " + quoted(sent) + " " + quoted(*stage / "release.json")));
    EXPECT_EQ(fs::file_size(*stage / "package.exe"), package.size());
    EXPECT_EQ(run("sha256sum " + quoted(*stage / "package.exe") + " | cut -c1-64"), sha256_hex(package) + "\n");
    EXPECT_EQ(local.requests(), (std::vector<std::string>{"GET /channels/linux-x86_64/stable.json",
                                                          "GET /channels/linux-x86_64/stable.json",
                                                          "GET /releases/1.0.1/pdf-ostrel"}));

    // A second download of the same release gets a stage folder of its own.
    const auto again = download_update_into(service, *info, "1.0.0", app.path());
    ASSERT_TRUE(again) << again.error();
    EXPECT_NE(*again, *stage);
}

// What the download refuses, and that a refused download leaves nothing in the folder.
TEST_F(Service, RefusesReleasesThatChangedOrArentNewerAndPackagesThatDontMatch) {
    const std::string package = package_bytes(5000);
    struct Case {
        std::string name;
        std::string version;
        std::string served;                       // the package the service answers with
        std::optional<std::string> manifest_for;  // the bytes the manifest describes, when not `served`
        std::string mode;
        std::optional<UpdateInfo> asked;  // what the check is said to have seen, when not the release
        std::string outcome;              // "ok" or the message
    };
    std::string swapped = package;
    std::swap(swapped[0], swapped[1]);
    const std::vector<Case> cases = {
        {"the running version", "1.0.0", package, {}, "", {}, "Release changed. Check for updates again"},
        {"an older version", "0.9.9", package, {}, "", {}, "Release changed. Check for updates again"},
        {"another address than the check saw", "1.0.1", package, {}, "",
         UpdateInfo{"1.0.1", local.base_address() + "/releases/1.0.2/pdf-ostrel"},
         "Release changed. Check for updates again"},
        {"another version than the check saw", "1.0.2", package, {}, "",
         UpdateInfo{"1.0.1", local.base_address() + "/releases/1.0.2/pdf-ostrel"},
         "Release changed. Check for updates again"},
        {"a major release", "2.0.0", package, {}, "", {}, "ok"},
        {"one byte more than the manifest's size", "1.0.1", package, {}, "extra-byte", {},
         "Incomplete or oversized update download"},
        {"one byte less", "1.0.1", package.substr(0, package.size() - 1), package, "", {},
         "Incomplete or oversized update download"},
        {"the magic number's bytes swapped", "1.0.1", swapped, {}, "", {}, "Update is not a Linux executable"},
        {"other bytes than the digest", "1.0.1", package_bytes(5000, 7), package, "", {}, "Update checksum does not match"},
    };
    for (const Case& c : cases) {
        local.set_mode(c.mode);
        publish(c.version, c.served, false,
                c.manifest_for ? std::optional<std::string_view>(*c.manifest_for) : std::nullopt);
        const UpdateInfo info = c.asked.value_or(UpdateInfo{c.version, package_address(service, c.version)});
        const auto stage = download_update_into(service, info, "1.0.0", app.path());
        if (c.outcome == "ok") {
            ASSERT_TRUE(stage) << c.name << ": " << stage.error();
            fs::remove_all(*stage);
        } else {
            EXPECT_EQ(failure(stage, ""), c.outcome) << c.name;
        }
        EXPECT_TRUE(fs::is_empty(app.path())) << c.name << ": a stage folder was left";
    }
}

TEST_F(Service, AReleasePublishedBetweenCheckAndDownloadIsNotDownloaded) {
    const std::string package = package_bytes(4000);
    publish("1.0.1", package);
    publish("1.0.2", package, true);
    local.set_mode("changed");
    const auto info = check_for_update(service);
    ASSERT_TRUE(info) << info.error();
    EXPECT_EQ(info->version, "1.0.1");
    EXPECT_EQ(failure(download_update_into(service, *info, "1.0.0", app.path()), ""),
              "Release changed. Check for updates again");
    EXPECT_TRUE(fs::is_empty(app.path()));
    for (const std::string& request : local.requests()) EXPECT_EQ(request.find("/releases/"), std::string::npos) << request;
}

// The manifest request's failures, with the prefix only where the request itself failed.
TEST_F(Service, ManifestRequestFailuresSayWhatTheClientSaw) {
    publish("1.0.1", package_bytes(100));
    local.set_mode("404");
    EXPECT_EQ(failure(check_for_update(service), ""),
              "Cannot reach Varnell updates: The requested URL returned error: 404");
    local.set_mode("oversized");
    EXPECT_EQ(failure(check_for_update(service), ""), "the response body is longer than 65536 bytes");
    local.set_mode("http-redirect");
    const std::string redirected = failure(check_for_update(service), "");
    EXPECT_TRUE(redirected.starts_with("Cannot reach Varnell updates: ")) << redirected;
    EXPECT_NE(redirected.find("http"), std::string::npos) << redirected;
    local.set_mode("");

    // Roots the server's certificate doesn't lead to.
    TempFolder other("other-roots");
    ASSERT_TRUE(run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj '/CN=Other'"
                    " -keyout " + quoted(other / "k") + " -out " + quoted(other / "ca.pem") + " 2>/dev/null"));
    ::setenv("SSL_CERT_FILE", (other / "ca.pem").c_str(), 1);
    const std::string untrusted = failure(check_for_update(service), "");
    EXPECT_TRUE(untrusted.starts_with("Cannot reach Varnell updates: ")) << untrusted;
    EXPECT_NE(untrusted.find("certificate"), std::string::npos) << untrusted;
}

// The proxy variables of the environment are honoured: through a proxy that isn't there
// nothing is reached, unless NO_PROXY names the host.
TEST_F(Service, ThroughTheProxyTheEnvironmentNames) {
    publish("1.0.1", package_bytes(100));
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string closed_port = std::to_string(ntohs(address.sin_port));
    ::close(probe);  // nothing listens there now

    ::setenv("HTTPS_PROXY", ("http://127.0.0.1:" + closed_port).c_str(), 1);
    ::unsetenv("NO_PROXY");
    ::unsetenv("no_proxy");
    const std::string refused = failure(check_for_update(service), "");
    EXPECT_TRUE(refused.starts_with("Cannot reach Varnell updates: ")) << refused;
    EXPECT_NE(refused.find(closed_port), std::string::npos) << refused;
    ::setenv("NO_PROXY", "127.0.0.1", 1);
    EXPECT_TRUE(check_for_update(service));
    ::unsetenv("HTTPS_PROXY");
}

TEST_F(Service, RootsComeFromTheNamedFileOrFolderAndUnreadableOnesArePassedOver) {
    publish("1.0.1", package_bytes(100));
    TempFolder roots("roots");
    const std::string ca = read_text(certificates().ca);
    // A block that isn't base64 and one that isn't a certificate stand before the CA.
    write_text(roots / "mixed.pem", "-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n"
                                    "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n" + ca);
    ::setenv("SSL_CERT_FILE", (roots / "mixed.pem").c_str(), 1);
    EXPECT_TRUE(check_for_update(service)) << "the CA after two unreadable blocks";

    write_text(roots / "junk.pem", "no certificates here");
    ::setenv("SSL_CERT_FILE", (roots / "junk.pem").c_str(), 1);
    EXPECT_EQ(failure(check_for_update(service), ""), "No trusted HTTPS certificates on this computer");

    ::unsetenv("SSL_CERT_FILE");
    fs::create_directory(roots / "folder");
    fs::copy_file(certificates().ca, roots / "folder" / "ca.pem");
    write_text(roots / "folder" / "readme.txt", "not a certificate");
    ::setenv("SSL_CERT_DIR", (roots / "folder").c_str(), 1);
    EXPECT_TRUE(check_for_update(service)) << "the CA of the folder";
    ::unsetenv("SSL_CERT_DIR");

    // Without either variable the system's bundle is read (it lacks the test's CA).
    const RootSources system = root_sources_from_environment();
    EXPECT_EQ(system.file, fs::path(kSystemRoots));
    EXPECT_FALSE(system.folder);
}

TEST_F(Service, AnApplicationFolderThatCantBeWrittenIsNamed) {
    publish("1.0.1", package_bytes(100));
    fs::permissions(app.path(), fs::perms::others_read | fs::perms::others_exec, fs::perm_options::add);
    const std::string seen = zantorel::test_users::as_unprivileged_user([&] {
        return failure(download_update_into(service, {"1.0.1", package_address(service, "1.0.1")}, "1.0.0", app.path()),
                       "downloaded");
    });
    EXPECT_EQ(seen, "Cannot write to application folder: Permission denied");
}

TEST(PackageCheck, ComparesLengthMagicAndDigestInThatOrder) {
    TempFolder folder("package");
    const std::string package = package_bytes(200'000);
    write_text(folder / "package.exe", package);
    Manifest m;
    m.size = package.size();
    m.sha256 = sha256_hex(package);
    EXPECT_TRUE(verify_package(folder / "package.exe", m));
    m.size += 1;
    EXPECT_EQ(failure(verify_package(folder / "package.exe", m), ""), "Update size does not match");
    // A file too short for the magic number is no executable.
    write_text(folder / "short", "\x7f" "E");
    m.size = 2;
    EXPECT_EQ(failure(verify_package(folder / "short", m), ""), "Update is not a Linux executable");
    EXPECT_EQ(failure(verify_package(folder / "missing", m), ""), "No such file or directory");
}

TEST(UpdateIds, AreThirtyTwoLowerCaseHexDigitsAndFresh) {
    const auto a = make_update_id(), b = make_update_id();
    ASSERT_TRUE(a && b);
    EXPECT_TRUE(is_lower_hex(*a, 32)) << *a;
    EXPECT_NE(*a, *b);
}

}  // namespace
}  // namespace zantorel::app::update
