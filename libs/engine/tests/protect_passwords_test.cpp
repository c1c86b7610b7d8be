// The password rules of "Protect with password": each rule's text, their order, the
// prepared-byte comparisons at each encryption, and the refused edit leaving the document alone.
#include <gtest/gtest.h>

#include "engine_fixture.hpp"
#include "zantorel/engine/protect_passwords.hpp"

namespace zantorel::engine {
namespace {

using crypt::EncryptionMethod;
using Method = EncryptionMethod;

constexpr std::string_view kDifferent = "the open password and the permissions password must be different";
constexpr std::string_view kNone = "enter a password to open the document, a permissions password, or both";
constexpr std::string_view kEmpty = "passwords can't be empty";
constexpr std::string_view kAscii =
    "this compatibility level supports only plain ASCII passwords; use AES-256 (Acrobat X and later)";
constexpr std::string_view kIgnored =
    "passwords can't be empty or made only of characters that passwords ignore, such as soft hyphens";
constexpr std::string_view kSameToReaders =
    "the open password and the permissions password must be different (PDF readers treat these two as the same "
    "password)";

const std::string kSoftHyphen = "\xC2\xAD";

TEST(ProtectPasswords, RulesInOrder) {
    struct Case {
        std::optional<std::string> open, permissions;
        Method method;
        std::string_view refusal;  // empty: accepted
    };
    const std::string long32(32, 'k');
    const Case cases[] = {
        {std::nullopt, "owner", Method::Aes256, ""},
        {"reader", std::nullopt, Method::Rc4_40, ""},
        {"same", "same", Method::Aes256, kDifferent},
        {"", "", Method::Rc4_128, kDifferent},
        {std::nullopt, std::nullopt, Method::Aes256, kNone},
        {"", "owner", Method::Aes256, kEmpty},
        {"reader", "", Method::Aes128, kEmpty},
        {"caf\xC3\xA9", "owner", Method::Rc4_128, kAscii},
        {"reader", "tab\there", Method::Aes128, kAscii},
        {"caf\xC3\xA9", "owner", Method::Aes256, ""},
        {kSoftHyphen + kSoftHyphen, std::nullopt, Method::Aes256, kIgnored},
        {"reader", kSoftHyphen, Method::Aes256, kIgnored},
        {kSoftHyphen, std::nullopt, Method::Aes128, kAscii},
        {long32 + "1", long32 + "2", Method::Rc4_128, kSameToReaders},
        {long32 + "1", long32 + "2", Method::Aes128, kSameToReaders},
        {long32 + "1", long32 + "2", Method::Aes256, ""},
        {"pass" + kSoftHyphen + "word", "password", Method::Aes256, kSameToReaders},
        {"password", "passwort", Method::Rc4_40, ""},
    };
    for (const Case& c : cases) {
        ProtectOptions o;
        o.open_password = c.open;
        o.permissions_password = c.permissions;
        o.method = c.method;
        const auto checked = check_protect_passwords(o);
        const std::string label = c.open.value_or("(none)") + " / " + c.permissions.value_or("(none)") + " at " +
                                  std::to_string(int(c.method));
        if (c.refusal.empty()) {
            EXPECT_TRUE(checked) << label << ": " << checked.error().message();
        } else {
            ASSERT_FALSE(checked) << label;
            EXPECT_EQ(checked.error().message(), c.refusal) << label;
            EXPECT_EQ(checked.error().kind(), EngineError::Kind::Message);
        }
    }
}

TEST(ProtectPasswords, PermissionFlagsFollowTheChoicesOnlyWithAPermissionsPassword) {
    ProtectOptions o;
    o.open_password = "reader";
    EXPECT_EQ(o.permission_bits(), 0xFFFFFFFFu);
    o.permissions_password = "owner";
    o.printing = 2;
    o.changes = 4;
    o.allow_copying = false;
    o.allow_accessibility = true;
    EXPECT_EQ(o.permission_bits(), 0xB2Cu);
}

TEST(ProtectPasswords, ARefusedProtectionLeavesTheDocumentAsItWas) {
    testing::OpenedEngine opened(testing::simple_pdf());
    ProtectOptions o;
    o.open_password = "caf\xC3\xA9";
    o.permissions_password = "owner";
    o.method = Method::Rc4_128;
    const auto refused = opened.engine.apply_edit(opened.id, edits::ProtectWithPassword{o});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), kAscii);
    EXPECT_EQ(opened.doc().revision(), 0u);
    EXPECT_FALSE(opened.doc().last_undo_label());
    o.method = Method::Aes256;
    EXPECT_TRUE(opened.engine.apply_edit(opened.id, edits::ProtectWithPassword{o}));
}

}  // namespace
}  // namespace zantorel::engine
