// Stands for the program in the update's checks. Like the program it does the work of an
// update switch when one is given; otherwise it plays a version an updater started: it
// writes its pid into a file named by it in ZT_PROBE_PIDS (when set), confirms its health
// as the program's start does, and stays up to ZT_PROBE_SECONDS seconds (60) for the
// updater to see it running. ZT_PROBE_MODE makes it a faulty version:
//   exit         ends at once, confirming nothing
//   other-token  writes another token, with a line end, into the health file
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "update/install.hpp"

int main(int argc, char** argv) {
    using namespace zantorel::app::update;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const UpdaterOutcome outcome = run_updater_mode(arguments);
    if (outcome.kind == UpdaterOutcome::Kind::Done) return 0;
    if (outcome.kind == UpdaterOutcome::Kind::Failed) {
        std::fprintf(stderr, "%s\n", outcome.message.c_str());
        return 1;
    }
    const char* mode_text = std::getenv("ZT_PROBE_MODE");
    const std::string_view mode = mode_text ? mode_text : "";
    if (mode == "exit") return 3;
    if (const char* pids = std::getenv("ZT_PROBE_PIDS"))
        std::ofstream(std::string(pids) + "/" + std::to_string(::getpid())) << "";
    if (mode == "other-token") {
        if (const char* health = std::getenv("PDF_OSTREL_UPDATE_HEALTH"))
            std::ofstream(health, std::ios::binary) << "0123456789abcdef0123456789abcdef\n";
    } else {
        confirm_update_health();
    }
    const char* seconds = std::getenv("ZT_PROBE_SECONDS");
    std::this_thread::sleep_for(std::chrono::seconds(seconds ? std::atoi(seconds) : 60));
    return 0;
}
