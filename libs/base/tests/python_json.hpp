// The system's Python as the byte oracle of the canonical JSON text: its json module reads a
// text and writes it back compactly with sorted keys; our writer must give the same bytes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "zantorel/testing/run_tool.hpp"

namespace zantorel::base::testing {

inline constexpr const char* kPython = "/usr/bin/python3";

// Runs the oracle over `texts` (one JSON text each); returns the indexes of the texts
// Python writes differently, or -1 alone when Python could not run.
inline std::vector<int> oracle_mismatches(const std::vector<std::string>& texts) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("zt-oracle-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(dir);
    {
        nlohmann::json list = nlohmann::json::array();
        for (const std::string& t : texts) list.push_back(t);
        std::ofstream(dir / "texts.json", std::ios::binary) << list.dump();
    }
    const std::string script =
        "import json, sys\n"
        "texts = json.load(open(sys.argv[1], encoding='utf-8'))\n"
        "for i, t in enumerate(texts):\n"
        "    again = json.dumps(json.loads(t), sort_keys=True, separators=(',', ':'), ensure_ascii=False)\n"
        "    if again != t:\n"
        "        print(i)\n"
        "print('done')\n";
    std::ofstream(dir / "oracle.py") << script;
    const std::string command = std::string(kPython) + " " + (dir / "oracle.py").string() + " " + (dir / "texts.json").string();
    std::istringstream lines(zantorel::testing::run_tool(command, zantorel::testing::StandardError::Apart).output);
    std::vector<int> out;
    bool done = false;
    for (std::string line; std::getline(lines, line);) {
        if (line == "done")
            done = true;
        else
            out.push_back(std::atoi(line.c_str()));
    }
    std::filesystem::remove_all(dir);
    if (!done) return {-1};
    return out;
}

}  // namespace zantorel::base::testing
