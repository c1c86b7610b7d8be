// Content text written from templates: each "{}" of the pattern takes the next
// argument, a number in the appearance number format or a piece of text.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "zantorel/geom/matrix.hpp"

namespace zantorel::annot::detail {

struct PutArg {
    PutArg(double v) : number(v) {}  // NOLINT: arguments convert implicitly
    PutArg(int v) : number(v) {}     // NOLINT
    PutArg(std::string_view t) : text(t), is_text(true) {}  // NOLINT
    PutArg(const std::string& t) : text(t), is_text(true) {}  // NOLINT
    PutArg(const char* t) : text(t), is_text(true) {}  // NOLINT

    double number = 0;
    std::string_view text;
    bool is_text = false;
};

void append_number(std::string& out, double value);
// Appends the pattern with its placeholders filled in order.
void put(std::string& out, std::string_view pattern, std::initializer_list<PutArg> args);

// The text in WinAnsi bytes as a literal string of content ("?" for what has no code).
std::string literal_win_ansi(std::string_view text);

// A count from a double, clamped to [lo, hi] before the conversion (NaN gives lo).
std::size_t clamped_count(double v, std::size_t lo, std::size_t hi);

inline geom::Point operator+(geom::Point a, geom::Point b) { return {a.x + b.x, a.y + b.y}; }
inline geom::Point operator-(geom::Point a, geom::Point b) { return {a.x - b.x, a.y - b.y}; }
inline geom::Point operator*(geom::Point a, double k) { return {a.x * k, a.y * k}; }

}  // namespace zantorel::annot::detail
