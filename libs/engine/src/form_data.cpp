#include "zantorel/engine/form_data.hpp"

#include <array>
#include <cstring>

#include "zantorel/base/text.hpp"
#include "zantorel/base/utf8.hpp"

namespace zantorel::engine {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

constexpr std::array<std::string_view, 7> kUnicodeNames = {"utf-8",    "utf8",     "utf-16", "utf-16le",
                                                           "utf-16be", "us-ascii", "ascii"};
constexpr std::array<std::string_view, 5> kLatin1Names = {"iso-8859-1", "latin1", "latin-1", "windows-1252", "cp1252"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& names, std::string_view name) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

std::string unsupported_encoding(std::string_view name) {
    return "the data file's encoding " + std::string(name) + " is not supported (UTF-8, UTF-16 and ISO-8859-1 are)";
}

// The text cut to at most `limit` bytes, at a character boundary.
std::string_view head(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string_view without_bom(std::string_view text) {
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    return text;
}

// Strict UTF-16 to UTF-8: an unpaired surrogate or an odd length fails.
std::optional<std::string> utf16_to_text(base::ByteView bytes, bool little) {
    if (bytes.size() % 2) return std::nullopt;
    std::string out;
    const auto unit = [&](std::size_t i) -> char32_t {
        return little ? bytes[i] | (bytes[i + 1] << 8) : (bytes[i] << 8) | bytes[i + 1];
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xDC00 && c <= 0xDFFF) return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 3 >= bytes.size()) return std::nullopt;
            const char32_t low = unit(i + 2);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        base::append_utf8(out, c);
    }
    return out;
}

// Skips white space and the constructs before the first element; false when the
// text ends first or a construct is not closed.
bool skip_prolog(std::string_view& text) {
    for (int constructs = 0;; ) {
        const std::size_t start = text.find_first_not_of(" \t\r\n");
        if (start == std::string_view::npos) return false;
        text.remove_prefix(start);
        if (constructs == 100) return true;
        std::string_view close;
        if (text.starts_with("<?")) {
            close = "?>";
        } else if (text.starts_with("<!--")) {
            close = "-->";
        } else if (text.starts_with("<!")) {
            close = ">";
        } else {
            return true;
        }
        const std::size_t end = text.find(close, 2);
        if (end == std::string_view::npos) return false;
        text.remove_prefix(end + close.size());
        ++constructs;
    }
}

std::string joined_lines(const std::vector<std::string>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i) out += (i ? "\n" : "") + values[i];
    return out;
}

}  // namespace

std::string latin1_to_text(base::ByteView bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (base::Byte b : bytes) base::append_utf8(out, b);
    return out;
}

std::optional<std::string> decode_xml_bytes(base::ByteView bytes) {
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return utf16_to_text(bytes.subspan(2), true);
    if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return utf16_to_text(bytes.subspan(2), false);
    if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == 0) return utf16_to_text(bytes, true);
    if (bytes.size() >= 2 && bytes[0] == 0 && bytes[1] == '<') return utf16_to_text(bytes, false);
    if (!base::is_valid_utf8(bytes)) return std::nullopt;
    return std::string(base::as_chars(bytes));
}

std::optional<std::string> xml_declared_encoding(std::string_view text) {
    const std::string_view window = without_bom(head(text, 256));
    const std::size_t open = window.find("<?xml");
    if (open == std::string_view::npos) return std::nullopt;
    const std::size_t close = window.find("?>", open + 5);
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view declaration = window.substr(open + 5, close - open - 5);
    const std::size_t key = declaration.find("encoding=");
    if (key == std::string_view::npos) return std::nullopt;
    std::string_view rest = declaration.substr(key + 9);
    if (rest.empty() || (rest[0] != '"' && rest[0] != '\'')) return std::nullopt;
    const char quote = rest[0];
    const std::size_t end = rest.find(quote, 1);
    if (end == std::string_view::npos) return std::nullopt;
    return base::ascii_lower(base::trim_white_space(rest.substr(1, end - 1)));
}

bool looks_like_xfa_data(std::string_view text) {
    std::string_view rest = without_bom(head(text, 64 * 1024));
    if (!skip_prolog(rest) || !rest.starts_with('<')) return false;
    rest.remove_prefix(1);
    std::string_view name = rest.substr(0, rest.find_first_of(" \t\r\n/>"));
    if (const std::size_t colon = name.rfind(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
    return !(name.empty() || name == "xfdf" || name == "fields" || name == "html" || name == "body");
}

FormDataText decode_form_data_text(bool has_xfa_form, base::ByteView bytes) {
    using Kind = FormDataText::Kind;
    if (!has_xfa_form) return {Kind::NoXfaForm, {}};
    if (base::as_chars(bytes).starts_with("%FDF")) return {Kind::Fdf, {}};
    if (auto text = decode_xml_bytes(bytes)) {
        const auto declared = xml_declared_encoding(*text);
        if (!declared || one_of(kUnicodeNames, *declared)) return {Kind::Text, std::move(*text)};
        if (one_of(kLatin1Names, *declared)) {
            if (base::as_chars(bytes).starts_with(kUtf8Bom)) return {Kind::Error, unsupported_encoding(*declared)};
            return {Kind::Text, latin1_to_text(bytes)};
        }
        return {Kind::Error, unsupported_encoding(*declared)};
    }
    std::string latin1 = latin1_to_text(bytes);
    const auto declared = xml_declared_encoding(latin1);
    if (declared && one_of(kLatin1Names, *declared)) return {Kind::Text, std::move(latin1)};
    return {Kind::Error, "the data file is not UTF-8, UTF-16 or ISO-8859-1 text"};
}

std::optional<std::string_view> picture_mime_type(base::ByteView bytes) {
    const std::string_view s = base::as_chars(bytes);
    if (s.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
    if (s.starts_with("\x89PNG\r\n\x1A\n")) return "image/png";
    if (s.starts_with("GIF87a") || s.starts_with("GIF89a")) return "image/gif";
    return std::nullopt;
}

std::vector<FieldSnapshot> field_snapshots(const std::vector<FormField>& fields) {
    std::vector<FieldSnapshot> out;
    out.reserve(fields.size());
    for (const FormField& f : fields) {
        XfaFieldValue value;
        switch (f.kind) {
            case FieldKind::Text:
            case FieldKind::Combo:
            case FieldKind::List: value = joined_lines(f.value); break;
            case FieldKind::CheckBox: value = !f.value.empty(); break;
            case FieldKind::Radio:
                value = f.value.empty() ? std::optional<std::string>() : std::optional<std::string>(f.value.front());
                break;
            case FieldKind::PushButton:
            case FieldKind::Signature: break;
        }
        out.push_back(FieldSnapshot{f.name, std::move(value), f.id});
    }
    return out;
}

std::vector<std::string> choice_selections(std::string_view text, bool multiple_selection,
                                           const std::vector<ChoiceOption>& options) {
    std::vector<std::string> selections;
    if (multiple_selection) {
        for (std::string_view piece : base::split_at_any(text, "\n")) {
            piece = base::trim_white_space(piece);
            if (!piece.empty()) selections.emplace_back(piece);
        }
    } else {
        selections.emplace_back(base::trim_white_space(text));
    }
    for (std::string& s : selections) {
        for (const ChoiceOption& o : options) {
            if (o.export_value == s || o.display == s) {
                s = o.export_value;
                break;
            }
        }
    }
    return selections;
}

}  // namespace zantorel::engine
