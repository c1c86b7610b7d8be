// links: zt_gui_actions zt_engine zt_base
// A batch action run as the window's worker runs it, over files into a folder:
//   bench_actions ACTION FOLDER FILE...   the built-in action of that name (or "draft": a
//                                         DRAFT watermark) over the files, each read first;
//                                         prints the run's final message
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "zantorel/gui/actions/run.hpp"
#include "zantorel/gui/actions/wizard.hpp"

using namespace zantorel;

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_actions ACTION FOLDER FILE...\n");
        return 2;
    }
    const std::string name = argv[1];
    const std::vector<engine::Action> list = gui::actions::combined_actions({});
    const engine::Action* found = gui::actions::find_action(list, name);
    engine::Action draft{"draft", "", {engine::ActionStep(engine::ActionStepKind::AddWatermark, "DRAFT")}, false};
    gui::actions::ActionJob job;
    job.action = found ? *found : draft;
    job.folder = argv[2];
    for (int i = 3; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), {}};
        if (!in.good() && !in.eof()) {
            std::fprintf(stderr, "can't read %s\n", argv[i]);
            return 1;
        }
        job.files.push_back({std::filesystem::path(argv[i]).filename().string(),
                             base::SharedBytes::copy_of(std::string_view(bytes))});
    }
    job.run = std::make_shared<gui::actions::ActionRun>();
    job.run->with([&](gui::actions::ActionRunState& r) { r.total = job.files.size(); });
    gui::actions::action_worker(job);
    std::optional<std::string> message;
    job.run->with([&](gui::actions::ActionRunState& r) { message = r.message; });
    std::printf("%s\n", message.value_or("no message").c_str());
    return message && message->find("failed") == std::string::npos ? 0 : 1;
}
