// The choice of graphics adapter. The display adapters come from /sys/class/drm; the
// program prefers the adapter that drives the primary display. The choice only
// reaches Mesa through DRI_PRIME, and never over a DRI_PRIME the user set.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zantorel/gui/shell/shell.hpp"

namespace zantorel::app {

using gui::shell::DeviceType;

struct DisplayAdapterEntry {
    std::uint32_t vendor = 0;
    std::uint32_t device = 0;
    bool primary = false;  // drives the primary display
    friend bool operator==(const DisplayAdapterEntry&, const DisplayAdapterEntry&) = default;
};

// An adapter offered for drawing.
struct GpuAdapter {
    std::string name;
    std::uint32_t vendor = 0;
    std::uint32_t device = 0;
    DeviceType type = DeviceType::Other;
    std::string backend = "OpenGL";
    bool can_present = true;
    std::string pci_slot{};  // "0000:01:00.0"
};

// Reads a hexadecimal id after `prefix` (ASCII case ignored) from a device id text
// such as PCI\VEN_10DE&DEV_1C8D&SUBSYS_...; parts are split at '&' and '\'.
std::optional<std::uint32_t> pci_id_from_device_id(std::string_view device_id, std::string_view prefix);

// Adds an adapter to the display adapter list: one entry per (vendor, device), the
// primary flags ORed.
void add_display_adapter(std::vector<DisplayAdapterEntry>& list, DisplayAdapterEntry entry);

// The adapter to draw with: among those that can present, the smallest key of (not in
// the list, not driving the primary display, device-type score); the first offered
// wins a tie. Fails with "no GPU can draw to this window".
std::expected<std::size_t, std::string> select_adapter(const std::vector<DisplayAdapterEntry>& entries,
                                                       const std::vector<GpuAdapter>& adapters);

// The device type of a PCI vendor, as far as the vendor tells.
DeviceType device_type_of_vendor(std::uint32_t vendor);

struct DrmAdapters {
    std::vector<DisplayAdapterEntry> entries;
    std::vector<GpuAdapter> adapters;
};
// The display adapters under `drm` (normally /sys/class/drm): each cardN's PCI vendor,
// device and whether it is the boot display (boot_vga).
DrmAdapters list_drm_adapters(const std::filesystem::path& drm = "/sys/class/drm");

// The DRI_PRIME value that picks `adapter`, or none when it is the primary one.
std::optional<std::string> dri_prime_for(const GpuAdapter& adapter, const std::vector<DisplayAdapterEntry>& entries);

}  // namespace zantorel::app
