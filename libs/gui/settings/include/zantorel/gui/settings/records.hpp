// The records the settings hold, with their stored forms: recent documents, digital
// IDs, the last session, reading colours, custom stamps, the combine table's columns,
// saved signatures and the user's named actions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "zantorel/base/bytes.hpp"
#include "zantorel/engine/actions.hpp"
#include "zantorel/gui/settings/words.hpp"
#include "zantorel/render/reading.hpp"

namespace zantorel::gui::settings {

// One recently opened document.
struct RecentFile {
    std::string name;
    std::string path;
    std::uint64_t pages = 0;
    std::uint64_t size = 0;
    friend bool operator==(const RecentFile&, const RecentFile&) = default;
};
Json serialize(const RecentFile& file);
Read<RecentFile> read_recent_file(const Json& value);

// One digital ID known to the signing views.
struct DigitalIdEntry {
    std::string path;
    std::string name;
    std::string issuer;
    std::string email;
    std::string expires;
    std::optional<std::string> unusable;  // why it can't be used; none when usable
    friend bool operator==(const DigitalIdEntry&, const DigitalIdEntry&) = default;
};
// Without "unusable" when the ID is usable.
Json serialize(const DigitalIdEntry& entry);
Read<DigitalIdEntry> read_digital_id(const Json& value);
// IDs kept in the system's certificate stores (a path beginning with "keychain:" or
// "windows:") are not stored in the settings.
bool kept_in_system_store(const DigitalIdEntry& entry);

// A whole array of records, failing when one element fails.
template <class T, class F>
Read<std::vector<T>> read_array(const Json& value, F reader) {
    if (!value.is_array()) return std::unexpected(RecordError::invalid("expected an array, found " + json_type_name(value)));
    std::vector<T> out;
    out.reserve(value.size());
    for (const Json& element : value) {
        auto v = reader(element);
        if (!v) return std::unexpected(v.error());
        out.push_back(std::move(*v));
    }
    return out;
}

// A document of the last session and the page it showed.
struct LastSessionFile {
    std::string path;
    std::uint64_t page = 0;
    friend bool operator==(const LastSessionFile&, const LastSessionFile&) = default;
};
// Never fails: none unless "path" is a non-empty string; "page" is 0 unless it is a
// non-negative integer.
std::optional<LastSessionFile> last_session_file_from_json(const Json& value);

inline constexpr std::size_t kLastSessionLimit = 64;

// The documents open when the program last closed, and the active one.
struct LastSession {
    std::vector<LastSessionFile> files;
    std::optional<std::string> active;
    friend bool operator==(const LastSession&, const LastSession&) = default;
};
Json serialize(const LastSession& session);
// Never fails: "files" that is not an array gives none, at most its first 64 elements
// are looked at; "active" that is not a string gives none.
LastSession last_session_from_json(const Json& value);

Json serialize(const render::ReadingColors& colors);
// An absent or null "params" gives reading colours off.
Read<render::ReadingColors> read_reading_colors(const Json& value);
Read<render::ReadingParams> read_reading_params(const Json& value);

// A stamp the user made from a file.
struct CustomStamp {
    std::string category;
    std::string name;
    std::string file;
    std::uint64_t page = 0;
    base::SharedBytes data;  // the stamp's source bytes
    friend bool operator==(const CustomStamp& a, const CustomStamp& b) {
        return a.category == b.category && a.name == b.name && a.file == b.file && a.page == b.page &&
               std::ranges::equal(a.data.view(), b.data.view());
    }
};
inline constexpr std::size_t kCustomStampLimit = 4 * 1024 * 1024;
Json serialize(const CustomStamp& stamp);
Read<CustomStamp> read_custom_stamp(const Json& value);
// The elements that read and whose data is at most 4 MiB, in order.
std::vector<CustomStamp> read_custom_stamps(std::span<const Json> elements);

// Column order and widths of the combine file table.
struct CombineColumns {
    static constexpr std::array<SortKey, 5> kDefaultOrder{SortKey::Name, SortKey::Pages, SortKey::Size,
                                                          SortKey::Modified, SortKey::Warnings};
    static constexpr std::array<float, 5> kMinimumWidths{120, 110, 60, 80, 100};
    static constexpr float kMaximumWidth = 4000;

    std::array<SortKey, 5> order = kDefaultOrder;
    std::optional<std::array<float, 5>> widths;  // none: the table's own widths
    friend bool operator==(const CombineColumns&, const CombineColumns&) = default;
};
Json serialize(const CombineColumns& columns);
// Always gives settings: the parts that don't read take their defaults.
CombineColumns combine_columns_from_json(const Json& value);

// A loaded signature or initials picture: its PNG bytes.
struct SignatureImage {
    base::SharedBytes png;
    friend bool operator==(const SignatureImage& a, const SignatureImage& b) {
        return std::ranges::equal(a.png.view(), b.png.view());
    }
};
// Decodes a picture and keeps it as PNG. Empty while the picture loader is not part
// of the program: pictures then can't be read and are kept as stored. tests/records_test.cpp
// gives a stand-in.
using SignatureImageLoader = std::function<std::expected<SignatureImage, std::string>(base::ByteView)>;

// Image texts longer than this (4 MiB of bytes, rounded up to whole Base64 groups)
// are refused before decoding.
inline constexpr std::size_t kImageTextLimit = 5'592'408;
Json serialize(const SignatureImage& image);
Read<SignatureImage> read_image_text(const Json& value, const SignatureImageLoader& loader);

// Strokes of a drawn signature: each stroke a list of points (x, y).
using Point = std::array<float, 2>;
using Strokes = std::vector<std::vector<Point>>;
Json serialize_strokes(const Strokes& strokes);
// Every coordinate must be finite in single precision.
Read<Strokes> read_strokes(const Json& value);

// A saved Fill & Sign signature or saved initials.
struct Drawn {
    Strokes strokes;
    friend bool operator==(const Drawn&, const Drawn&) = default;
};
struct Typed {
    std::string text;
    friend bool operator==(const Typed&, const Typed&) = default;
};
using SavedSig = std::variant<Drawn, Typed, SignatureImage>;
Json serialize(const SavedSig& sig);
Read<SavedSig> read_saved_sig(const Json& value, const SignatureImageLoader& loader);

// The graphic of a visible digital signature.
struct SignerName {
    friend bool operator==(const SignerName&, const SignerName&) = default;
};
struct FillSignSignature {
    friend bool operator==(const FillSignSignature&, const FillSignSignature&) = default;
};
using SignGraphic = std::variant<SignerName, FillSignSignature, SignatureImage>;
Json serialize(const SignGraphic& graphic);
Read<SignGraphic> read_sign_graphic(const Json& value, const SignatureImageLoader& loader);

// A user's named action: {"name", "steps", "description"}, each step [id, text].
Json serialize(const engine::Action& action);
// Fails unless "name" is a string and "steps" an array; steps that don't read are
// left out; "description" is taken when it is a string.
Read<engine::Action> read_action(const Json& value);

}  // namespace zantorel::gui::settings
