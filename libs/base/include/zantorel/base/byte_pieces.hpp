// Bytes held as shared pieces one after another: the bytes a file was read from and
// what an update appends to them, written out without being copied into one buffer.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "zantorel/base/bytes.hpp"

namespace zantorel::base {

// Empty pieces are not kept.
class BytePieces {
public:
    BytePieces() = default;
    explicit BytePieces(SharedBytes whole) { append(std::move(whole)); }

    void append(SharedBytes piece) {
        if (piece.empty()) return;
        size_ += piece.size();
        pieces_.push_back(std::move(piece));
    }

    const std::vector<SharedBytes>& pieces() const noexcept { return pieces_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }

    // The bytes as one buffer: the only piece itself, else a copy of them all.
    SharedBytes joined() const {
        if (pieces_.size() == 1) return pieces_.front();
        ByteVec all;
        all.reserve(size_);
        for (const SharedBytes& piece : pieces_) all.insert(all.end(), piece.view().begin(), piece.view().end());
        return SharedBytes(std::move(all));
    }

private:
    std::vector<SharedBytes> pieces_;
    std::size_t size_ = 0;
};

}  // namespace zantorel::base
