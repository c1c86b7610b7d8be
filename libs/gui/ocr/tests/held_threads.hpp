// Thread starts for the recognition runs' tests: the bodies are kept, with their
// names, for the test to run when it chooses.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "zantorel/gui/ocr/workers.hpp"

namespace zantorel::gui::ocr::testing {

struct HeldThreads {
    std::vector<std::pair<std::string, std::function<void()>>> started;
    ThreadStart start() {
        return [this](std::string name, std::function<void()> body) -> std::expected<void, std::string> {
            started.emplace_back(std::move(name), std::move(body));
            return {};
        };
    }
    void run_all() {
        auto bodies = std::exchange(started, {});
        for (auto& [name, body] : bodies) body();
    }
};

}  // namespace zantorel::gui::ocr::testing
