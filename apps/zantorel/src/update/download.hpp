// The update check and the download: the program's only network traffic.
//
// The check fetches the signed manifest and reports the release it names. The download
// fetches the manifest again, insists that the release is the one the check saw and newer
// than the running program, makes a stage folder beside the executable, streams the
// package into it, verifies it against the manifest and keeps the envelope beside it as
// "release.json". Both block their thread; the interface runs them on threads of its own.
// Every failure is one text meant for the user.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "update/manifest.hpp"
#include "update/service.hpp"

namespace zantorel::app::update {

// What the check hands to the interface, unchanged from the verified manifest.
struct UpdateInfo {
    std::string version;
    std::string url;
    friend bool operator==(const UpdateInfo&, const UpdateInfo&) = default;
};

// A verified manifest and the envelope document it came in, byte for byte.
struct FetchedManifest {
    Manifest manifest;
    std::string document;
};

inline constexpr std::chrono::seconds kManifestTimeLimit{20};
inline constexpr std::chrono::seconds kPackageTimeLimit{900};
inline constexpr std::size_t kHashReadBytes = 65536;
inline constexpr std::string_view kStagePrefix = ".ostrel-update-";
inline constexpr std::string_view kPackageFile = "package.exe";
inline constexpr std::string_view kReleaseFile = "release.json";

inline constexpr std::string_view kCannotReach = "Cannot reach Varnell updates: ";
inline constexpr std::string_view kReleaseChanged = "Release changed. Check for updates again";
inline constexpr std::string_view kMissingApplicationFolder = "Missing application folder";
inline constexpr std::string_view kNoUpdateId = "Cannot generate update identifier";
inline constexpr std::string_view kCannotWriteFolder = "Cannot write to application folder: ";
inline constexpr std::string_view kBadDownloadLength = "Incomplete or oversized update download";
inline constexpr std::string_view kSizeMismatch = "Update size does not match";
inline constexpr std::string_view kNotExecutable = "Update is not a Linux executable";
inline constexpr std::string_view kChecksumMismatch = "Update checksum does not match";

// The system's text for an error number ("Permission denied").
std::string system_message(int error_number);

// The running executable's path, absolute with every link resolved.
std::expected<std::filesystem::path, std::string> running_executable();

std::expected<FetchedManifest, std::string> fetch_manifest(const UpdateService& service);
std::expected<UpdateInfo, std::string> check_for_update(const UpdateService& service);

// Downloads the release `info` names into a new stage folder beside the running
// executable; the folder's path, or why not (a failed download leaves no folder).
std::expected<std::filesystem::path, std::string> download_update(const UpdateService& service, const UpdateInfo& info,
                                                                  std::string_view running_version);
// The same with the stage folder made in `application_folder`.
std::expected<std::filesystem::path, std::string> download_update_into(const UpdateService& service,
                                                                       const UpdateInfo& info,
                                                                       std::string_view running_version,
                                                                       const std::filesystem::path& application_folder);

// Streams the manifest's package into "package.exe" of the stage folder, verifies it and
// writes `document` beside it as "release.json".
std::expected<std::filesystem::path, std::string> download_package(std::string_view document, const Manifest& manifest,
                                                                   const std::filesystem::path& stage);

// The file has the manifest's size, is a Linux executable and has its SHA-256; it is read
// in blocks of 64 KiB, never whole.
std::expected<void, std::string> verify_package(const std::filesystem::path& path, const Manifest& manifest);

// 16 bytes of the system's random source as 32 lower-case hexadecimal digits.
std::expected<std::string, std::string> make_update_id();

}  // namespace zantorel::app::update
