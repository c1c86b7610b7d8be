// The ZIP container of the Office packages, built in memory: entries in the order
// added, each stored or raw-deflated at level 6, every one stamped 1980-01-01 00:00
// so that the same entries always give the same bytes. Past 65,535 entries or
// 4 GiB the archive carries ZIP64 records instead of wrapping its fields.
#pragma once

#include <cstdint>
#include <string_view>

#include "zantorel/base/bytes.hpp"

namespace zantorel::exports {

class ZipWriter {
public:
    ZipWriter() = default;

    // Appends one entry; `compress` deflates it (XML parts), otherwise it is stored
    // as it is (pictures). The name is UTF-8 with forward slashes.
    void add(std::string_view name, base::ByteView data, bool compress);

    // The finished archive; the writer is empty afterwards.
    base::ByteVec finish() &&;

private:
    base::ByteVec archive_;
    base::ByteVec directory_;
    std::uint64_t entries_ = 0;
    bool zip64_ = false;
};

// CRC-32 of ZIP (reflected 0xEDB88320), through a table filled once.
std::uint32_t crc32(base::ByteView data) noexcept;

}  // namespace zantorel::exports
