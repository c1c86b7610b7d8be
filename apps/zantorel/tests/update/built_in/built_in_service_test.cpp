// The update service as the build users run compiles it: the variables the tests point the
// program with choose neither the service it asks nor the key its manifests must carry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "update/manifest.hpp"
#include "update/service.hpp"
#include "update_fixture.hpp"

#ifdef ZT_TEST_HOOKS
#error "these checks are of the service compiled without the test hooks"
#endif

namespace zantorel::app::update {
namespace {

using namespace testing;

constexpr std::string_view kBuiltInAddress = ZT_UPDATE_SERVICE;

struct BuiltInService : ::testing::Test {
    LocalService local;
    TempFolder keys{"built-in-keys"};
    SigningKey built_in{keys.path(), ZT_BUILT_IN_KEY_PEM}, other{keys.path()};

    void SetUp() override {
        ASSERT_TRUE(local.ok()) << "the python3 update service did not start";
        ASSERT_TRUE(built_in.ok() && other.ok()) << "openssl could not read or make the Ed25519 keys";
        ::setenv("ZANTOREL_TEST_UPDATE_SERVICE", local.base_address().c_str(), 1);
        ::setenv("ZANTOREL_TEST_UPDATE_KEY", other.text().c_str(), 1);
        ::setenv("SSL_CERT_FILE", certificates().ca.c_str(), 1);
        ::unsetenv("SSL_CERT_DIR");
    }
    void TearDown() override {
        for (const char* name : {"ZANTOREL_TEST_UPDATE_SERVICE", "ZANTOREL_TEST_UPDATE_KEY", "SSL_CERT_FILE"})
            ::unsetenv(name);
    }

    // The current release's envelope for `service`, signed with `key`.
    static std::string envelope_for(const UpdateService& service, const SigningKey& key) {
        ManifestFields m;
        m.url = package_address(service, m.version);
        const std::string text = m.text();
        return envelope_of(text, key.sign(text));
    }
};

TEST_F(BuiltInService, AsksItsOwnServiceAndTrustsOnlyItsOwnKey) {
    const std::optional<UpdateService> service = configured_service();
    ASSERT_TRUE(service);
    EXPECT_EQ(service->base_address, kBuiltInAddress);
    EXPECT_EQ(service->key_text, built_in.text()) << "the built-in key is the public half of signing-key.pem";

    // The service the variables name has a release signed with their key; the check goes
    // to the built-in address (where nothing listens), and that service hears nothing.
    const UpdateService named{local.base_address(), other.text()};
    local.put(std::string("/releases/1.0.1/pdf-ostrel"), package_bytes(1000));
    local.put("/channels/linux-x86_64/stable.json", envelope_for(named, other));
    const auto checked = check_for_update(*service);
    EXPECT_FALSE(checked) << "an update was found at " << kBuiltInAddress;
    EXPECT_TRUE(local.requests().empty());

    // A manifest for the built-in service passes its gate only when the built-in key signed it.
    EXPECT_EQ(failure(verify_envelope(envelope_for(*service, other), *service), "accepted"), kBadSignature);
    const auto own = verify_envelope(envelope_for(*service, built_in), *service);
    EXPECT_TRUE(own) << own.error();
}

}  // namespace
}  // namespace zantorel::app::update
