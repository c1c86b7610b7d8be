// Runs one file dialog through a named backend and prints its outcome as one JSON line:
//   zt_pickers_probe portal|zenity KIND [--title=T] [--name=FILE] [--filter=NAME:ext,ext]...
//   zt_pickers_probe answers        prints {"portal": true|false}
// KIND is OpenFile, OpenFiles, PickFolder or SaveFile.
#include <cstdio>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "zantorel/base/text.hpp"
#include "zantorel/gui/pickers/backend.hpp"

using namespace zantorel::gui::pickers;
using nlohmann::json;

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "answers") {
        std::cout << json{{"portal", portal_file_chooser_answers()}}.dump() << std::endl;
        return 0;
    }
    if (argc < 3) {
        std::cerr << "usage: zt_pickers_probe portal|zenity KIND [--title=T] [--name=FILE] [--filter=NAME:ext,ext]\n";
        return 2;
    }
    const std::string backend_name = argv[1];
    const auto backend = backend_name == "portal" ? make_portal_backend() : make_zenity_backend();
    DialogKind kind = DialogKind::OpenFile;
    for (DialogKind k : {DialogKind::OpenFile, DialogKind::OpenFiles, DialogKind::PickFolder, DialogKind::SaveFile})
        if (dialog_kind_name(k) == argv[2]) kind = k;
    DialogDescription d;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.starts_with("--title=")) d.title = a.substr(8);
        if (a.starts_with("--name=")) d.file_name = a.substr(7);
        if (a.starts_with("--filter=")) {
            const std::string filter_text = a.substr(9);
            const auto colon = filter_text.rfind(':');
            FileFilter f{filter_text.substr(0, colon), {}};
            const std::string extensions = filter_text.substr(colon + 1);
            for (auto e : zantorel::base::split_at_any(extensions, ",")) f.extensions.emplace_back(e);
            d.filters.push_back(std::move(f));
        }
    }
    const DialogOutcome outcome = backend->run(kind, d);
    json out;
    if (!outcome) {
        out["fail"] = outcome.error().reason;
    } else if (outcome->empty()) {
        out["cancel"] = true;
    } else {
        out["paths"] = json::array();
        for (const auto& p : *outcome) out["paths"].push_back(p.string());
    }
    std::cout << out.dump(-1, ' ', false, json::error_handler_t::replace) << std::endl;
    return 0;
}
