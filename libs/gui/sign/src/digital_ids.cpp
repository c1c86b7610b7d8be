#include "zantorel/gui/sign/digital_ids.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "zantorel/base/regular_file.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/crypt/primitives.hpp"
#include "zantorel/gui/sign/sign_dialog.hpp"
#include "zantorel/sign/new_identity.hpp"

namespace zantorel::gui::sign {

namespace {

// ID files are small; anything larger than this is not one.
constexpr std::uint64_t kIdFileLimit = 16 * 1024 * 1024;
constexpr int kNameAttempts = 10000;

std::string system_text(int error_number) { return std::error_code(error_number, std::generic_category()).message(); }

std::string id_file_name(std::string_view base, int n) {
    std::string name(base);
    if (n > 1) name += " " + std::to_string(n);
    return name + ".p12";
}

// Writes everything and flushes it; the error number of a failure.
int write_all(int fd, base::ByteView bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

std::expected<zs::PrivateKey, zs::SignError> new_key(std::size_t row) {
    const std::string_view id = key_algorithm_row(row).id;
    if (id == "p256") return zs::PrivateKey::generate_ec();
    if (id == "rsa3072") return zs::PrivateKey::generate_rsa(3072);
    if (id == "rsa4096") return zs::PrivateKey::generate_rsa(4096);
    return zs::PrivateKey::generate_rsa(2048);
}

}  // namespace

std::expected<zs::SigningIdentity, std::string> unlock_id_file(const std::string& path, std::string_view password) {
    auto bytes = base::read_regular_file(path, kIdFileLimit);
    if (!bytes) return std::unexpected(path + ": " + bytes.error().message());
    auto identity = zs::load_identity_file(*bytes, password);
    std::fill(bytes->begin(), bytes->end(), base::Byte{0});
    if (identity) return std::move(*identity);
    if (identity.error().kind() == zs::SignError::Kind::WrongPassword)
        return std::unexpected(std::string("The password is incorrect."));
    return std::unexpected(identity.error().message());
}

std::optional<std::filesystem::path> digital_id_folder(const std::optional<std::filesystem::path>& recovery_folder) {
    if (!recovery_folder || !recovery_folder->has_parent_path()) return std::nullopt;
    const std::filesystem::path parent = recovery_folder->parent_path();
    if (parent.empty()) return std::nullopt;
    return parent / "Digital IDs";
}

std::expected<std::filesystem::path, std::string> write_new_id_file(const std::filesystem::path& folder,
                                                                    std::string_view base, base::ByteView bytes) {
    for (int n = 1; n <= kNameAttempts; ++n) {
        const std::filesystem::path path = folder / id_file_name(base, n);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            const int error = errno;
            if (error == EEXIST) continue;
            std::error_code ignored;
            if (error == EACCES && std::filesystem::symlink_status(path, ignored).type() !=
                                       std::filesystem::file_type::not_found)
                continue;
            return std::unexpected(system_text(error));
        }
        const int failed = write_all(fd, bytes);
        ::close(fd);
        if (failed != 0) {
            ::unlink(path.c_str());
            return std::unexpected(system_text(failed));
        }
        return path;
    }
    return std::unexpected(std::string("no free file name for the digital ID"));
}

base::ByteVec new_id_serial(std::string_view name, std::int64_t unix_time, base::ByteView salt) {
    std::array<base::Byte, 8> time{};
    for (int i = 0; i < 8; ++i) time[7 - i] = static_cast<base::Byte>(static_cast<std::uint64_t>(unix_time) >> (8 * i));
    const base::ByteView name_bytes(reinterpret_cast<const base::Byte*>(name.data()), name.size());
    const auto digest = crypt::sha256({name_bytes, time, salt});
    return base::ByteVec(digest.begin(), digest.begin() + 8);
}

zs::DerTime der_time_of(std::int64_t unix_time) {
    using namespace std::chrono;
    const sys_seconds at{seconds(std::max<std::int64_t>(unix_time, 0))};
    const sys_days day = floor<days>(at);
    const year_month_day ymd(day);
    const hh_mm_ss<seconds> clock(at - day);
    return {static_cast<std::uint32_t>(static_cast<int>(ymd.year())), static_cast<unsigned>(ymd.month()),
            static_cast<unsigned>(ymd.day()), static_cast<std::uint32_t>(clock.hours().count()),
            static_cast<std::uint32_t>(clock.minutes().count()), static_cast<std::uint32_t>(clock.seconds().count())};
}

std::expected<NewId, std::string> create_digital_id_file(const NewIdForm& form, std::int64_t unix_time,
                                                         const std::optional<std::filesystem::path>& folder) {
    auto key = new_key(form.key_algorithm);
    if (!key) return std::unexpected(key.error().message());
    const zs::DistinguishedName subject = zs::DistinguishedName::for_new_identity(
        form.name, form.organization_name, form.organizational_unit, form.country, form.email);
    const base::ByteVec salt = crypt::random_bytes(16);
    const base::ByteVec serial = new_id_serial(form.name, unix_time, salt);
    auto certificate = zs::create_self_signed_certificate(subject, *key, der_time_of(unix_time), 5, serial);
    if (!certificate) return std::unexpected(certificate.error().message());
    const std::string trimmed(base::trim_white_space(form.name));
    zs::SigningIdentity identity{std::move(*key), *certificate, {}, trimmed};
    auto p12 = zs::write_pkcs12(identity, form.password.view());
    if (!p12) return std::unexpected(p12.error().message());
    if (auto back = zs::load_identity_file(*p12, form.password.view()); !back)
        return std::unexpected(back.error().message());
    if (!folder) return std::unexpected(std::string("There is no folder to save the digital ID in."));
    std::error_code made;
    std::filesystem::create_directories(*folder, made);
    if (made) return std::unexpected(made.message());
    // The folder holds private keys: its owner's alone.
    ::chmod(folder->c_str(), 0700);
    auto written = write_new_id_file(*folder, id_file_stem(form.name), *p12);
    std::fill(p12->begin(), p12->end(), base::Byte{0});
    if (!written) return std::unexpected(written.error());
    return NewId{std::move(*written), std::move(*certificate)};
}

}  // namespace zantorel::gui::sign
