#include <atomic>
#include <charconv>

#include <nlohmann/json.hpp>

#include "zantorel/gui/input/id_memory.hpp"

namespace zantorel::gui {

std::uint64_t IdMemory::next_revision() noexcept {
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Persisted entries are written as {"<id in hex>:<codec name>": "<text>", ...}.
std::string IdMemory::save_persisted() const {
    nlohmann::json out = nlohmann::json::object();
    auto key_of = [](WidgetId id, std::string_view name) {
        char buf[16];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, id, 16);
        return std::string(buf, end) + ":" + std::string(name);
    };
    for (const auto& [key, entry] : entries_)
        if (entry.encode) out[key_of(key.id, entry.codec_name)] = entry.encode(entry.value);
    for (const auto& [key, text] : dormant_) out[key_of(key.first, key.second)] = text;
    return out.dump();
}

void IdMemory::load_persisted(std::string_view text) {
    dormant_.clear();
    changed();
    nlohmann::json in = nlohmann::json::parse(text, nullptr, false);
    if (!in.is_object()) return;
    for (const auto& [key, value] : in.items()) {
        if (!value.is_string()) continue;
        std::size_t colon = key.find(':');
        if (colon == std::string::npos || colon == 0) continue;
        WidgetId id = 0;
        auto [end, ec] = std::from_chars(key.data(), key.data() + colon, id, 16);
        if (ec != std::errc{} || end != key.data() + colon) continue;
        dormant_[{id, key.substr(colon + 1)}] = value.get<std::string>();
    }
}

}  // namespace zantorel::gui
