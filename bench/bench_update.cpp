// links: zt_app_update
// The update's package work as whole processes, for bench/update.sh:
//   bench_update verify FILE SIZE SHA256          verify_package of the file
//   bench_update download URL SIZE SHA256 FOLDER  download_package into FOLDER, as into a
//                                                 stage folder (the roots from SSL_CERT_FILE)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "update/download.hpp"

int main(int argc, char** argv) {
    using namespace zantorel::app::update;
    const std::string mode = argc > 1 ? argv[1] : "";
    Manifest manifest;
    if (mode == "verify" && argc == 5) {
        manifest.size = std::stoull(argv[3]);
        manifest.sha256 = argv[4];
        const auto verified = verify_package(argv[2], manifest);
        if (!verified) std::fprintf(stderr, "verify: %s\n", verified.error().c_str());
        return verified ? 0 : 1;
    }
    if (mode == "download" && argc == 6) {
        manifest.url = argv[2];
        manifest.size = std::stoull(argv[3]);
        manifest.sha256 = argv[4];
        const std::filesystem::path stage = argv[5];
        std::filesystem::remove(stage / kPackageFile);
        std::filesystem::remove(stage / kReleaseFile);
        const auto downloaded = download_package("{}", manifest, stage);
        if (!downloaded) std::fprintf(stderr, "download: %s\n", downloaded.error().c_str());
        return downloaded ? 0 : 1;
    }
    std::fprintf(stderr, "usage: bench_update verify FILE SIZE SHA256 | download URL SIZE SHA256 FOLDER\n");
    return 2;
}
