// The scripted file dialog of test builds: answers come from a file of JSON lines
// ({"paths": [...]}, {"cancel": true} or {"fail": "why"}), the n-th request taking the
// n-th line, and every request is appended to FILE.log as one JSON line.
#include <fstream>
#include <mutex>

#include <nlohmann/json.hpp>

#include "zantorel/base/text.hpp"
#include "zantorel/gui/pickers/backend.hpp"

namespace zantorel::gui::pickers {

namespace {

using nlohmann::json;

json request_record(DialogKind kind, const DialogDescription& d) {
    json filters = json::array();
    for (const FileFilter& f : d.filters) filters.push_back({{"name", f.name}, {"extensions", f.extensions}});
    return {{"kind", std::string(dialog_kind_name(kind))},
            {"title", d.title ? json(*d.title) : json(nullptr)},
            {"file_name", d.file_name ? json(*d.file_name) : json(nullptr)},
            {"start_folder", d.start_folder ? json(d.start_folder->string()) : json(nullptr)},
            {"filters", std::move(filters)}};
}

class ScriptBackend final : public FileDialogBackend {
public:
    explicit ScriptBackend(std::filesystem::path script) : script_(std::move(script)) {}
    std::string_view name() const override { return "script"; }

    DialogOutcome run(DialogKind kind, const DialogDescription& description) override {
        std::lock_guard lock(mutex_);
        const std::size_t index = next_++;
        {
            std::filesystem::path log = script_;
            log += ".log";
            std::ofstream(log, std::ios::app) << request_record(kind, description).dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
        }
        auto line = answer_line(index);
        if (!line) return std::unexpected(DialogFailure{line.error()});
        const json answer = json::parse(*line, nullptr, false);
        if (!answer.is_object()) return std::unexpected(DialogFailure{"the dialog script's answer is not a JSON object"});
        if (answer.contains("fail") && answer["fail"].is_string())
            return std::unexpected(DialogFailure{answer["fail"].get<std::string>()});
        if (answer.value("cancel", false)) return std::vector<std::filesystem::path>{};
        if (!answer.contains("paths") || !answer["paths"].is_array())
            return std::unexpected(DialogFailure{"the dialog script's answer has no paths"});
        std::vector<std::filesystem::path> paths;
        for (const json& p : answer["paths"])
            if (p.is_string()) paths.emplace_back(p.get<std::string>());
        return paths;
    }

private:
    // The script is read at every request, so that a test may add answers as it goes.
    std::expected<std::string, std::string> answer_line(std::size_t index) const {
        std::ifstream in(script_);
        if (!in) return std::unexpected("the dialog script " + script_.string() + " can't be read");
        std::string line;
        std::size_t seen = 0;
        while (std::getline(in, line)) {
            if (base::trim_ascii(line).empty()) continue;
            if (seen++ == index) return line;
        }
        return std::unexpected("the dialog script has no answer for request " + std::to_string(index + 1));
    }

    std::filesystem::path script_;
    std::mutex mutex_;
    std::size_t next_ = 0;
};

}  // namespace

std::shared_ptr<FileDialogBackend> make_script_backend(std::filesystem::path script) {
    return std::make_shared<ScriptBackend>(std::move(script));
}

bool scripted_backend_built() { return true; }

}  // namespace zantorel::gui::pickers
