#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include "update/manifest.hpp"
#include "update/record_reader.hpp"
#include "update_fixture.hpp"

namespace zantorel::app::update {
namespace {

using namespace testing;

constexpr std::uint64_t kNow = 1'700'000'000;

struct Gate : ::testing::Test {
    TempFolder folder{"manifest"};
    SigningKey key{folder.path()}, other_key{folder.path()};
    UpdateService service{"https://updates.varnell.example", ""};

    void SetUp() override {
        ASSERT_TRUE(key.ok() && other_key.ok()) << "openssl could not make Ed25519 keys";
        service.key_text = key.text();
    }
    ManifestFields fields() const {
        ManifestFields m;
        m.url = package_address(service, m.version);
        m.expires = kNow + 3600;
        return m;
    }
    std::string signed_envelope(std::string_view manifest) const { return envelope_of(manifest, key.sign(manifest)); }
};

// Every rule of the gate, one row each: what the document is, and the manifest's version
// when it passes or the message it is refused with (an exact text for the gate's own
// messages, else a part of the reader's or the decoder's).
TEST_F(Gate, AcceptsOnlyWhatEveryRuleLetsThrough) {
    struct Case {
        std::string name;
        std::string document;
        std::string outcome;  // "ok" or the message, whole or in part
        bool whole = true;
    };
    const auto with = [&](auto change) {
        ManifestFields m = fields();
        change(m);
        return signed_envelope(m.text());
    };
    const std::string good = fields().text();
    std::string flipped = good;
    flipped[10] ^= 1;
    std::string unpadded = signed_envelope(good);
    unpadded.replace(unpadded.find("=\""), 2, "\"");
    const std::string sized = signed_envelope(good);
    std::vector<Case> cases = {
        {"a correct manifest", signed_envelope(good), "ok"},
        {"exactly 65536 bytes, white space after the envelope", sized + std::string(kMaxEnvelopeBytes - sized.size(), ' '),
         "ok"},
        {"65537 bytes", sized + std::string(kMaxEnvelopeBytes + 1 - sized.size(), ' '), "Update manifest is too large"},
        {"expires now", with([](ManifestFields& m) { m.expires = kNow; }), "Invalid or expired Varnell release metadata"},
        {"expires one second from now", with([](ManifestFields& m) { m.expires = kNow + 1; }), "ok"},
        {"size 1", with([](ManifestFields& m) { m.size = 1; }), "Invalid or expired Varnell release metadata"},
        {"size 2", with([](ManifestFields& m) { m.size = 2; }), "ok"},
        {"size 1500000000", with([](ManifestFields& m) { m.size = 1'500'000'000; }), "ok"},
        {"size 1500000001", with([](ManifestFields& m) { m.size = 1'500'000'001; }),
         "Invalid or expired Varnell release metadata"},
        {"upper-case digest", with([](ManifestFields& m) { m.sha256 = std::string(64, 'A'); }),
         "Invalid or expired Varnell release metadata"},
        {"a 63-digit digest", with([](ManifestFields& m) { m.sha256 = std::string(63, 'a'); }),
         "Invalid or expired Varnell release metadata"},
        {"an invalid version with its own address",
         with([&](ManifestFields& m) { m.url = package_address(service, m.version = "01.0.1"); }),
         "Invalid or expired Varnell release metadata"},
        {"address in other letter case",
         with([](ManifestFields& m) { m.url = "https://Updates.varnell.example/releases/1.0.1/pdf-ostrel"; }),
         "Invalid or expired Varnell release metadata"},
        {"address with a trailing /", with([](ManifestFields& m) { m.url += "/"; }),
         "Invalid or expired Varnell release metadata"},
        {"another platform", with([](ManifestFields& m) { m.platform = "windows-x86_64"; }),
         "Invalid or expired Varnell release metadata"},
        {"another product", with([](ManifestFields& m) { m.product = "zantorel"; }),
         "Invalid or expired Varnell release metadata"},
        {"schema 2", with([](ManifestFields& m) { m.schema = 2; }), "Invalid or expired Varnell release metadata"},
        {"schema as a string", signed_envelope(R"({"schema":"1"})"), "Manifest: member \"schema\" is not", false},
        {"schema past 32 bits", with([](ManifestFields& m) { m.schema = 4294967296; }),
         "member \"schema\" is not an unsigned integer that fits 32 bits", false},
        {"a ninth member", signed_envelope(good.substr(0, good.size() - 1) + R"(,"notes":"x"})"),
         "Manifest: unknown member \"notes\"", false},
        {"a member twice", signed_envelope(good.substr(0, good.size() - 1) + R"(,"size":2})"),
         "member \"size\" is given twice", false},
        {"a member missing", signed_envelope(R"({"schema":1})"), "member \"product\" is missing", false},
        {"a negative size", signed_envelope(R"({"schema":1,"product":"pdf-ostrel","platform":"linux-x86_64",)"
                                            R"("version":"1.0.1","url":"","size":-2})"),
         "member \"size\" is not an unsigned integer", false},
        {"the array form", signed_envelope(R"([1,"pdf-ostrel","linux-x86_64","1.0.1",")" + fields().url + R"(",2,")" +
                                           std::string(64, 'a') + R"(",)" + std::to_string(kNow + 3600) + "]"),
         "ok"},
        {"an array of seven", signed_envelope(R"([1,"pdf-ostrel","linux-x86_64","1.0.1","",2,"x"])"),
         "Manifest: an array of 7 values; the record has 8 members", false},
        {"an array of nine", signed_envelope(R"([1,"pdf-ostrel","linux-x86_64","1.0.1","",2,"x",3,4])"),
         "an array of more than 8 values", false},
        {"a manifest that is a number", signed_envelope("42"), "expected Manifest as an object or an array", false},
        {"one byte of the payload changed", envelope_of(flipped, key.sign(good)), "Invalid Varnell update signature"},
        {"signed with another key", envelope_of(good, other_key.sign(good)), "Invalid Varnell update signature"},
        // Unsigned bytes are never read: a payload that is no manifest at all only fails the signature.
        {"garbage with a wrong signature", envelope_of("{{{", key.sign(good)), "Invalid Varnell update signature"},
        {"a short signature", envelope_of(good, key.sign(good).substr(0, 63)), "Invalid Varnell update signature"},
        {"payload without its padding", unpadded, "invalid base64 length", false},
        {"an envelope with a third member",
         R"({"payload":"","signature":"","extra":1})", "Envelope: unknown member \"extra\"", false},
        {"an envelope as an array", "[\"" + base::encode_base64(good) + "\",\"" + base::encode_base64(key.sign(good)) + "\"]",
         "ok"},
        {"an envelope followed by more", signed_envelope(good) + " {}", "Envelope: parse error", false},
        {"not an envelope", "\"text\"", "expected Envelope as an object or an array", false},
        {"an empty document", "", "Envelope: parse error", false},
    };
    for (const Case& c : cases) {
        const auto got = verify_envelope_at(c.document, service, kNow);
        if (c.outcome == "ok") {
            EXPECT_TRUE(got) << c.name << ": " << (got ? "" : got.error());
            EXPECT_EQ(got ? got->version : "", "1.0.1") << c.name;
        } else if (c.whole) {
            EXPECT_EQ(failure(got, ""), c.outcome) << c.name;
        } else {
            EXPECT_NE(failure(got, "").find(c.outcome), std::string::npos) << c.name << ": " << failure(got, "passed");
        }
    }
}

TEST_F(Gate, KeepsEveryMemberAtItsWidthAndReadsTheClockAsSecondsFrom1970) {
    ManifestFields m = fields();
    m.size = 1'234'567'890;
    m.expires = 18446744073709551615ull;
    const auto got = verify_envelope_at(signed_envelope(m.text()), service, kNow);
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, (Manifest{1, "pdf-ostrel", "linux-x86_64", "1.0.1", m.url, 1'234'567'890, m.sha256,
                              18446744073709551615ull}));

    // Before 1970 the clock counts as 0, so any expiry of 1 or more lies ahead.
    EXPECT_EQ(unix_seconds(std::chrono::system_clock::time_point(std::chrono::seconds(-5))), 0u);
    EXPECT_EQ(unix_seconds(std::chrono::system_clock::time_point(std::chrono::milliseconds(2500))), 2u);
    m.expires = 1;
    EXPECT_TRUE(verify_envelope_at(signed_envelope(m.text()), service, 0));
    // The live clock is past 2023.
    m.expires = kNow;
    EXPECT_EQ(failure(verify_envelope(signed_envelope(m.text()), service), ""), kBadMetadata);
}

TEST_F(Gate, AKeyThatIsNotBase64IsTheDecodersMessageBeforeAnythingElse) {
    service.key_text = "not base64!";
    const auto got = verify_envelope_at(std::string(kMaxEnvelopeBytes + 1, ' '), service, kNow);
    EXPECT_NE(failure(got, "").find("base64"), std::string::npos) << failure(got, "passed");
}

TEST(ReleaseVersions, ThreePartsOfOneToNineDigitsWithoutLeadingZeros) {
    for (const char* valid : {"0.0.1", "10.20.30", "999999999.0.0", "1.0.0"}) EXPECT_TRUE(is_valid_version(valid)) << valid;
    for (const char* invalid : {"1.2", "1.2.3.4", "01.2.3", "1.02.3", "1.2.3-beta", "1..3", "1000000000.0.0", "", "1.2.x",
                                " 1.2.3", "1.2.3 ", "+1.2.3"})
        EXPECT_FALSE(is_valid_version(invalid)) << invalid;
}

// The service's base address is "https://", a host and an optional port: nothing that
// would put a path, a user or another scheme in front of the addresses built from it.
TEST(ServiceAddress, IsHttpsAHostAndAnOptionalPortOnly) {
    for (const char* valid : {"https://updates.varnell.example", "https://127.0.0.1:8443", "https://[::1]:443",
                              "https://[::1]", "https://host:65535", "https://Host-1.example:1"})
        EXPECT_TRUE(is_service_address(valid)) << valid;
    for (const char* invalid :
         {"http://updates.varnell.example", "HTTPS://host", "https://", "https://host/", "https://host/releases",
          "https://host:0", "https://host:65536", "https://host:", "https://host:08", "https://user@host",
          "https://.host", "https://-host", "https://[::1", "https://[::1]x", "https://[::1]:", "https://host?x",
          "https://ho st", "https://host#x", " https://host"})
        EXPECT_FALSE(is_service_address(invalid)) << invalid;
}

// This build has no service of its own; the test variables give one only when both are
// set and the address is one a service may have.
TEST(ServiceAddress, TheConfiguredServiceNeedsAnAddressAndAKey) {
    const struct {
        const char* address;
        const char* key;
        bool configured;
    } cases[] = {
        {nullptr, nullptr, false},
        {"https://127.0.0.1:8443", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", true},
        {"https://127.0.0.1:8443", nullptr, false},
        {nullptr, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", false},
        {"https://127.0.0.1:8443/", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", false},
        {"http://127.0.0.1:8443", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=", false},
        {"", "", false},
    };
    for (const auto& c : cases) {
        if (c.address) ::setenv("ZANTOREL_TEST_UPDATE_SERVICE", c.address, 1);
        else ::unsetenv("ZANTOREL_TEST_UPDATE_SERVICE");
        if (c.key) ::setenv("ZANTOREL_TEST_UPDATE_KEY", c.key, 1);
        else ::unsetenv("ZANTOREL_TEST_UPDATE_KEY");
        const std::optional<UpdateService> service = configured_service();
        EXPECT_EQ(service.has_value(), c.configured) << (c.address ? c.address : "(none)");
        if (service && c.configured) {
            EXPECT_EQ(service->base_address, c.address);
            EXPECT_EQ(manifest_address(*service), std::string(c.address) + "/channels/linux-x86_64/stable.json");
            EXPECT_EQ(package_address(*service, "1.2.3"), std::string(c.address) + "/releases/1.2.3/pdf-ostrel");
        }
    }
    ::unsetenv("ZANTOREL_TEST_UPDATE_SERVICE");
    ::unsetenv("ZANTOREL_TEST_UPDATE_KEY");
}

}  // namespace
}  // namespace zantorel::app::update
