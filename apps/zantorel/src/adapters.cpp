#include "adapters.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <tuple>

#include "zantorel/base/log.hpp"
#include "zantorel/base/text.hpp"

namespace zantorel::app {

namespace {

int device_score(DeviceType t, bool special_case) {
    switch (t) {
        case DeviceType::DiscreteGpu: return special_case ? 0 : 2;
        case DeviceType::IntegratedGpu: return 1;
        case DeviceType::Other: return 3;
        case DeviceType::VirtualGpu: return 4;
        case DeviceType::Cpu: return 5;
    }
    return 3;
}

const DisplayAdapterEntry* find_entry(const std::vector<DisplayAdapterEntry>& entries, const GpuAdapter& a) {
    for (const DisplayAdapterEntry& e : entries)
        if (e.vendor == a.vendor && e.device == a.device) return &e;
    return nullptr;
}

std::optional<std::uint32_t> read_hex_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::string text;
    if (!(in >> text)) return std::nullopt;
    std::string_view v = text;
    if (v.starts_with("0x") || v.starts_with("0X")) v.remove_prefix(2);
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value, 16);
    if (ec != std::errc{} || end != v.data() + v.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint32_t> pci_id_from_device_id(std::string_view device_id, std::string_view prefix) {
    const std::string wanted = base::ascii_lower(prefix.substr(0, 4));
    for (const std::string_view part : base::split_at_any(device_id, "&\\")) {
        if (part.size() < 4 || base::ascii_lower(part.substr(0, 4)) != wanted) continue;
        const std::string_view digits = part.substr(4);
        std::uint32_t value = 0;
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
        if (ec == std::errc{} && p == digits.data() + digits.size() && !digits.empty()) return value;
    }
    return std::nullopt;
}

void add_display_adapter(std::vector<DisplayAdapterEntry>& list, DisplayAdapterEntry entry) {
    for (DisplayAdapterEntry& e : list) {
        if (e.vendor == entry.vendor && e.device == entry.device) {
            e.primary = e.primary || entry.primary;
            return;
        }
    }
    list.push_back(entry);
}

std::expected<std::size_t, std::string> select_adapter(const std::vector<DisplayAdapterEntry>& entries,
                                                       const std::vector<GpuAdapter>& adapters) {
    const bool none_primary = std::none_of(entries.begin(), entries.end(), [](const auto& e) { return e.primary; });
    std::optional<std::size_t> best;
    std::tuple<bool, bool, int> best_key{};
    for (std::size_t i = 0; i < adapters.size(); ++i) {
        const GpuAdapter& a = adapters[i];
        if (!a.can_present) continue;
        const DisplayAdapterEntry* e = find_entry(entries, a);
        const bool special = entries.size() >= 2 && none_primary && e != nullptr;
        const std::tuple<bool, bool, int> key{e == nullptr, e == nullptr || !e->primary, device_score(a.type, special)};
        if (!best || key < best_key) {
            best = i;
            best_key = key;
        }
    }
    if (!best) {
        base::log_warn("zantorel", "no GPU can draw to this window; " + std::to_string(adapters.size()) +
                                       " were considered");
        return std::unexpected(std::string("no GPU can draw to this window"));
    }
    const GpuAdapter& chosen = adapters[*best];
    base::log_info("zantorel", "drawing on " + chosen.name + " (" + std::string(gui::shell::device_type_name(chosen.type)) +
                                   ", " + chosen.backend + ")");
    return *best;
}

DeviceType device_type_of_vendor(std::uint32_t vendor) {
    switch (vendor) {
        case 0x8086: return DeviceType::IntegratedGpu;  // Intel
        case 0x10de:                                    // NVIDIA
        case 0x1002: return DeviceType::DiscreteGpu;    // AMD
        case 0x1af4:                                    // virtio
        case 0x1234:                                    // QEMU
        case 0x15ad:                                    // VMware
        case 0x1b36:                                    // Red Hat QXL
        case 0x80ee: return DeviceType::VirtualGpu;     // VirtualBox
        default: return DeviceType::Other;
    }
}

DrmAdapters list_drm_adapters(const std::filesystem::path& drm) {
    DrmAdapters out;
    std::error_code ec;
    std::vector<std::filesystem::path> cards;
    for (const auto& item : std::filesystem::directory_iterator(drm, ec)) {
        const std::string name = item.path().filename().string();
        // card0, card1, ...: not the connectors (card0-HDMI-A-1) nor render nodes.
        if (name.starts_with("card") && name.size() > 4 &&
            std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            cards.push_back(item.path());
    }
    std::sort(cards.begin(), cards.end());
    for (const auto& card : cards) {
        const std::filesystem::path device = card / "device";
        const auto vendor = read_hex_file(device / "vendor");
        const auto id = read_hex_file(device / "device");
        if (!vendor || !id) continue;
        const bool primary = read_hex_file(device / "boot_vga").value_or(0) == 1;
        add_display_adapter(out.entries, {*vendor, *id, primary});
        GpuAdapter a;
        a.name = card.filename().string();
        a.vendor = *vendor;
        a.device = *id;
        a.type = device_type_of_vendor(*vendor);
        a.pci_slot = std::filesystem::canonical(device, ec).filename().string();
        out.adapters.push_back(std::move(a));
    }
    return out;
}

std::optional<std::string> dri_prime_for(const GpuAdapter& adapter, const std::vector<DisplayAdapterEntry>& entries) {
    const DisplayAdapterEntry* e = find_entry(entries, adapter);
    if ((e && e->primary) || adapter.pci_slot.empty()) return std::nullopt;
    std::string slot = adapter.pci_slot;  // 0000:01:00.0 -> pci-0000_01_00_0
    std::replace(slot.begin(), slot.end(), ':', '_');
    std::replace(slot.begin(), slot.end(), '.', '_');
    return "pci-" + slot;
}

}  // namespace zantorel::app
