// A host's state inside a heap, borrowed by one native at a time: shared for reading,
// exclusively for a change, and only for the length of one host operation, never
// while script code runs.
#pragma once

#include <optional>
#include <utility>

namespace zantorel::js::duk {

template <class T>
class BorrowCell {
public:
    explicit BorrowCell(T value) : value_(std::move(value)) {}
    BorrowCell(const BorrowCell&) = delete;
    BorrowCell& operator=(const BorrowCell&) = delete;

    class Shared {
    public:
        explicit Shared(BorrowCell& cell) : cell_(&cell) { ++cell.readers_; }
        Shared(Shared&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
        Shared& operator=(Shared&&) = delete;
        ~Shared() {
            if (cell_) --cell_->readers_;
        }
        const T& operator*() const { return cell_->value_; }
        const T* operator->() const { return &cell_->value_; }

    private:
        BorrowCell* cell_;
    };

    class Exclusive {
    public:
        explicit Exclusive(BorrowCell& cell) : cell_(&cell) { cell.writer_ = true; }
        Exclusive(Exclusive&& other) noexcept : cell_(std::exchange(other.cell_, nullptr)) {}
        Exclusive& operator=(Exclusive&&) = delete;
        ~Exclusive() {
            if (cell_) cell_->writer_ = false;
        }
        T& operator*() const { return cell_->value_; }
        T* operator->() const { return &cell_->value_; }

    private:
        BorrowCell* cell_;
    };

    // None while a change holds it.
    std::optional<Shared> borrow() {
        if (writer_) return std::nullopt;
        return std::optional<Shared>(std::in_place, *this);
    }
    // None while anything holds it.
    std::optional<Exclusive> borrow_mut() {
        if (writer_ || readers_ != 0) return std::nullopt;
        return std::optional<Exclusive>(std::in_place, *this);
    }

    // The value, for the end of the run, when nothing holds it any more.
    T take() { return std::move(value_); }

private:
    T value_;
    int readers_ = 0;
    bool writer_ = false;
};

}  // namespace zantorel::js::duk
