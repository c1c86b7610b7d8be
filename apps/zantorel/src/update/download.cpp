#include "update/download.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <functional>
#include <system_error>
#include <vector>

#include "update/files.hpp"
#include "update/http.hpp"
#include "zantorel/base/fd.hpp"
#include "zantorel/crypt/primitives.hpp"
#include "zantorel/gui/updates/updates.hpp"

namespace zantorel::app::update {

namespace {

constexpr std::array<std::uint8_t, 4> kElfMagic = {0x7F, 'E', 'L', 'F'};

using FolderFinder = std::function<std::expected<std::filesystem::path, std::string>()>;

std::expected<std::filesystem::path, std::string> folder_of_running_executable() {
    auto executable = running_executable();
    if (!executable) return std::unexpected(std::move(executable.error()));
    if (!executable->has_parent_path() || executable->parent_path() == *executable)
        return std::unexpected(std::string(kMissingApplicationFolder));
    return executable->parent_path();
}

// The body of the manifest request, kept whole up to the envelope's limit.
std::expected<std::string, std::string> fetch_manifest_body(const UpdateService& service) {
    auto agent = make_tls_agent(kManifestTimeLimit);
    if (!agent) return std::unexpected(std::move(agent.error()));
    std::string body;
    bool too_long = false;
    auto got = http_get(*agent, manifest_address(service), [&](base::ByteView piece) {
        if (piece.size() > kMaxEnvelopeBytes - body.size()) {
            too_long = true;
            return false;
        }
        body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return true;
    });
    if (!got) {
        if (got.error().during_body) return std::unexpected(std::move(got.error().message));
        return std::unexpected(std::string(kCannotReach) + got.error().message);
    }
    if (too_long)
        return std::unexpected("the response body is longer than " + std::to_string(kMaxEnvelopeBytes) + " bytes");
    return body;
}

std::expected<std::filesystem::path, std::string> download_with(const UpdateService& service, const UpdateInfo& info,
                                                                std::string_view running_version,
                                                                const FolderFinder& application_folder) {
    auto fetched = fetch_manifest(service);
    if (!fetched) return std::unexpected(std::move(fetched.error()));
    const Manifest& manifest = fetched->manifest;
    if (manifest.version != info.version || manifest.url != info.url ||
        !gui::updates::is_newer(manifest.version, running_version))
        return std::unexpected(std::string(kReleaseChanged));
    auto folder = application_folder();
    if (!folder) return std::unexpected(std::move(folder.error()));
    auto id = make_update_id();
    if (!id) return std::unexpected(std::move(id.error()));
    const std::filesystem::path stage = *folder / (std::string(kStagePrefix) + *id);
    if (::mkdir(stage.c_str(), 0700) != 0) return std::unexpected(std::string(kCannotWriteFolder) + system_message(errno));
    auto downloaded = download_package(fetched->document, manifest, stage);
    if (!downloaded) {
        std::error_code ignored;
        std::filesystem::remove_all(stage, ignored);
        return std::unexpected(std::move(downloaded.error()));
    }
    return stage;
}

std::string lower_hex(base::ByteView bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// The written part of a download is handed to the disk in steps of this size while the
// rest arrives, so that the flush at the end has little left to wait for.
constexpr std::uint64_t kWritebackStep = std::uint64_t(8) << 20;

// Copies the body into the open file, one byte past `size` at most.
std::expected<std::uint64_t, std::string> copy_body(const TlsAgent& agent, const std::string& url, int fd,
                                                    std::uint64_t size) {
    const std::uint64_t limit = size + 1;
    std::uint64_t copied = 0, handed_to_disk = 0;
    int write_error = 0;
    auto got = http_get(agent, url, [&](base::ByteView piece) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), limit - copied));
        if (auto written = write_all(fd, piece.first(take)); !written) {
            write_error = written.error();
            return false;
        }
        copied += take;
        if (copied - handed_to_disk >= kWritebackStep) {
            // Starts the write-back without waiting for it; the fsync at the end checks it.
            (void)::sync_file_range(fd, static_cast<off_t>(handed_to_disk), static_cast<off_t>(copied - handed_to_disk),
                                    SYNC_FILE_RANGE_WRITE);
            handed_to_disk = copied;
        }
        return copied < limit;
    });
    if (write_error != 0) return std::unexpected(system_message(write_error));
    if (!got) return std::unexpected(std::move(got.error().message));
    return copied;
}

}  // namespace

std::string system_message(int error_number) { return std::error_code(error_number, std::generic_category()).message(); }

std::expected<std::filesystem::path, std::string> running_executable() {
    std::error_code ec;
    std::filesystem::path path = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) return std::unexpected(ec.message());
    return path;
}

std::expected<FetchedManifest, std::string> fetch_manifest(const UpdateService& service) {
    auto body = fetch_manifest_body(service);
    if (!body) return std::unexpected(std::move(body.error()));
    auto manifest = verify_envelope(*body, service);
    if (!manifest) return std::unexpected(std::move(manifest.error()));
    return FetchedManifest{std::move(*manifest), std::move(*body)};
}

std::expected<UpdateInfo, std::string> check_for_update(const UpdateService& service) {
    auto fetched = fetch_manifest(service);
    if (!fetched) return std::unexpected(std::move(fetched.error()));
    return UpdateInfo{std::move(fetched->manifest.version), std::move(fetched->manifest.url)};
}

std::expected<std::filesystem::path, std::string> download_update(const UpdateService& service, const UpdateInfo& info,
                                                                  std::string_view running_version) {
    return download_with(service, info, running_version, folder_of_running_executable);
}

std::expected<std::filesystem::path, std::string> download_update_into(const UpdateService& service,
                                                                       const UpdateInfo& info,
                                                                       std::string_view running_version,
                                                                       const std::filesystem::path& application_folder) {
    return download_with(service, info, running_version,
                         [&]() -> std::expected<std::filesystem::path, std::string> { return application_folder; });
}

std::expected<std::filesystem::path, std::string> download_package(std::string_view document, const Manifest& manifest,
                                                                   const std::filesystem::path& stage) {
    auto agent = make_tls_agent(kPackageTimeLimit);
    if (!agent) return std::unexpected(std::move(agent.error()));
    const std::filesystem::path package = stage / kPackageFile;
    base::Fd file(::open(package.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return std::unexpected(system_message(errno));
    auto copied = copy_body(*agent, manifest.url, file.get(), manifest.size);
    if (!copied) return std::unexpected(std::move(copied.error()));
    if (::fsync(file.get()) != 0) return std::unexpected(system_message(errno));
    if (::close(file.release()) != 0) return std::unexpected(system_message(errno));
    if (*copied != manifest.size) return std::unexpected(std::string(kBadDownloadLength));
    if (auto verified = verify_package(package, manifest); !verified) return std::unexpected(std::move(verified.error()));
    if (auto written = write_new_file(stage / kReleaseFile, base::as_bytes(document)); !written)
        return std::unexpected(std::move(written.error()));
    return stage;
}

std::expected<void, std::string> verify_package(const std::filesystem::path& path, const Manifest& manifest) {
    base::Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) return std::unexpected(system_message(errno));
    struct stat info{};
    if (::fstat(file.get(), &info) != 0) return std::unexpected(system_message(errno));
    if (static_cast<std::uint64_t>(info.st_size) != manifest.size) return std::unexpected(std::string(kSizeMismatch));
    ::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    std::vector<std::uint8_t> buffer(kHashReadBytes);
    auto magic = read_up_to(file.get(), std::span(buffer).first(kElfMagic.size()));
    if (!magic) return std::unexpected(system_message(magic.error()));
    if (*magic != kElfMagic.size() || !std::equal(kElfMagic.begin(), kElfMagic.end(), buffer.begin()))
        return std::unexpected(std::string(kNotExecutable));
    crypt::Sha256Hasher hasher;
    hasher.update(base::ByteView(buffer.data(), kElfMagic.size()));
    for (;;) {
        auto read = read_up_to(file.get(), buffer);
        if (!read) return std::unexpected(system_message(read.error()));
        if (*read == 0) break;
        hasher.update(base::ByteView(buffer.data(), *read));
    }
    if (lower_hex(hasher.finish()) != manifest.sha256) return std::unexpected(std::string(kChecksumMismatch));
    return {};
}

std::expected<std::string, std::string> make_update_id() {
    const std::optional<base::ByteVec> bytes = crypt::try_random_bytes(16);
    if (!bytes) return std::unexpected(std::string(kNoUpdateId));
    return lower_hex(*bytes);
}

}  // namespace zantorel::app::update
