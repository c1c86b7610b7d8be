// The files behind the digital IDs: unlocking an ID file with its password, making a
// new self-signed ID into a password-protected PKCS #12 file, and where new ID files go.
// These read, write and derive keys: the App runs them off the frame.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/gui/dialogs/secret.hpp"
#include "zantorel/sign/identity.hpp"

namespace zantorel::gui::sign {

namespace zs = ::zantorel::sign;

// Reads the ID file and opens it with the password: "The password is incorrect." for
// a wrong password, the path, ": " and the system's error text when it can't be read,
// else the loader's text.
std::expected<zs::SigningIdentity, std::string> unlock_id_file(const std::string& path, std::string_view password);

// What a new ID is made of: the form's values as typed.
struct NewIdForm {
    std::string name, organizational_unit, organization_name, email, country;
    SecretText password;
    std::size_t key_algorithm = 0;
};

// The folder "Digital IDs" beside the recovery folder; none without one or its parent.
std::optional<std::filesystem::path> digital_id_folder(const std::optional<std::filesystem::path>& recovery_folder);

// Creates `folder/base.p12`, else `base 2.p12` and so on up to 10000, never over an
// existing file, with the bytes flushed to the disk and mode 0600; a failed write
// leaves no file. The path written.
std::expected<std::filesystem::path, std::string> write_new_id_file(const std::filesystem::path& folder,
                                                                    std::string_view base, base::ByteView bytes);

// The serial number of a new ID's certificate: the first 8 bytes of the SHA-256 of the
// name as typed, the time as 8 big-endian bytes and `salt` (16 random bytes, so that two
// IDs of one name made in one second differ).
base::ByteVec new_id_serial(std::string_view name, std::int64_t unix_time, base::ByteView salt);

struct NewId {
    std::filesystem::path path;
    zs::Certificate certificate;
};

// Makes the key of the form's row, the self-signed certificate valid for 5 years from
// `unix_time`, the PKCS #12 file (read back once with the password as a check), and
// writes it into `folder` (made with its parents, mode 0700).
std::expected<NewId, std::string> create_digital_id_file(const NewIdForm& form, std::int64_t unix_time,
                                                         const std::optional<std::filesystem::path>& folder);

// A time in seconds since 1970 as a certificate time (UTC).
zs::DerTime der_time_of(std::int64_t unix_time);

}  // namespace zantorel::gui::sign
