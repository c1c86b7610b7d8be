#include "zantorel/base/json.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "zantorel/base/utf8.hpp"

namespace zantorel::base {

namespace {

// Builds the value as nlohmann's own DOM builder does, refusing nesting beyond a limit.
class DepthLimitedBuilder {
public:
    DepthLimitedBuilder(Json& root, std::size_t limit) : dom_(root, false), limit_(limit) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) { return enter() && dom_.start_object(n); }
    bool key(Json::string_t& v) { return dom_.key(v); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return enter() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        fault_.what = e.what();
        return false;
    }

    JsonReadFault fault() const { return fault_; }

private:
    bool enter() {
        if (++depth_ <= limit_) return true;
        fault_.too_deep = true;
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    std::size_t limit_;
    std::size_t depth_ = 0;
    JsonReadFault fault_;
};

void append_escaped(std::string& out, std::string_view s) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain_from = 0;
    auto flush = [&](std::size_t upto) { out.append(s.data() + plain_from, upto - plain_from); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        flush(i);
        plain_from = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
        }
    }
    flush(s.size());
    out += '"';
}

void append_string(std::string& out, const std::string& s) {
    if (is_valid_utf8(std::string_view(s)))
        append_escaped(out, s);
    else
        append_escaped(out, utf8_lossy(s));
}

template <class Int>
void append_integer(std::string& out, Int v) {
    char buf[24];
    const auto end = std::to_chars(buf, buf + sizeof buf, v).ptr;
    out.append(buf, end);
}

void append_value(std::string& out, const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded: out += "null"; break;
        case Json::value_t::boolean: out += v.get<bool>() ? "true" : "false"; break;
        case Json::value_t::number_integer: append_integer(out, v.get<Json::number_integer_t>()); break;
        case Json::value_t::number_unsigned: append_integer(out, v.get<Json::number_unsigned_t>()); break;
        case Json::value_t::number_float: out += format_double(v.get<double>()); break;
        case Json::value_t::string: append_string(out, v.get_ref<const std::string&>()); break;
        case Json::value_t::array: {
            out += '[';
            bool first = true;
            for (const Json& e : v) {
                if (!first) out += ',';
                first = false;
                append_value(out, e);
            }
            out += ']';
            break;
        }
        case Json::value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, e] : v.items()) {
                if (!first) out += ',';
                first = false;
                append_string(out, key);
                out += ':';
                append_value(out, e);
            }
            out += '}';
            break;
        }
        case Json::value_t::binary: out += "null"; break;
    }
}

}  // namespace

std::expected<Json, JsonReadFault> read_json_limited(std::string_view text, std::size_t depth_limit) {
    Json root;
    DepthLimitedBuilder builder(root, depth_limit);
    if (Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true)) return root;
    return std::unexpected(builder.fault());
}

std::expected<Json, std::string> parse_json(std::string_view text) {
    auto read = read_json_limited(text, kJsonDepthLimit);
    if (read) return std::move(*read);
    if (read.error().too_deep)
        return std::unexpected("JSON nesting deeper than " + std::to_string(kJsonDepthLimit) + " levels");
    return std::unexpected(read.error().what.empty() ? std::string("invalid JSON") : read.error().what);
}

std::string write_json(const Json& value) {
    std::string out;
    append_value(out, value);
    return out;
}

std::string format_double(double value) {
    if (!std::isfinite(value)) return "null";
    std::string out;
    if (std::signbit(value)) {
        out += '-';
        value = -value;
    }
    // The shortest digits that read back to the value, as d.ddde±x.
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
    const std::string_view sci(buf, static_cast<std::size_t>(end - buf));
    const std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    const int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    const int point = exponent + 1;  // digits before the decimal point
    const int count = static_cast<int>(digits.size());
    if (point > 16 || point < -3) {
        out += digits[0];
        if (count > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += exponent < 0 ? "e-" : "e+";
        const int magnitude = std::abs(exponent);
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
    } else if (point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += digits;
    } else if (point < count) {
        out.append(digits, 0, static_cast<std::size_t>(point));
        out += '.';
        out.append(digits, static_cast<std::size_t>(point));
    } else {
        out += digits;
        out.append(static_cast<std::size_t>(point - count), '0');
        out += ".0";
    }
    return out;
}

}  // namespace zantorel::base
