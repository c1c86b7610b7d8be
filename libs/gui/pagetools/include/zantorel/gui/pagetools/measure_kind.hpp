// The kinds of the measuring tool and the words that name them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zantorel::gui::pagetools {

enum class MeasureKind : std::uint8_t { Distance, Perimeter, Area, Calibrate };

// "distance", "perimeter", "area", "calibrate": the word after "measure." in command ids
// and after "measure-" in tool words.
std::string_view measure_kind_word(MeasureKind kind);
std::optional<MeasureKind> parse_measure_kind(std::string_view word);

}  // namespace zantorel::gui::pagetools
