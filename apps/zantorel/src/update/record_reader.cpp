#include "update/record_reader.hpp"

#include <cstddef>
#include <iterator>
#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

namespace zantorel::app::update {

namespace {

using Json = nlohmann::json;

// Walks the document for the JSON reader and remembers how far it has read, so that the
// record's own refusals can say where they happened.
class CountingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    CountingIterator(const char* at, const char* begin, std::size_t* read) : at_(at), begin_(begin), read_(read) {}

    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        if (read_) *read_ = static_cast<std::size_t>(at_ - begin_);
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    friend bool operator==(const CountingIterator& a, const CountingIterator& b) { return a.at_ == b.at_; }

private:
    const char* at_ = nullptr;
    const char* begin_ = nullptr;
    std::size_t* read_ = nullptr;
};

std::string type_text(FieldType type) {
    switch (type) {
        case FieldType::String: return "a string";
        case FieldType::Unsigned32: return "an unsigned integer that fits 32 bits";
        case FieldType::Unsigned64: return "an unsigned integer that fits 64 bits";
    }
    return "a value";
}

std::string member_list(const RecordShape& shape) {
    std::string out;
    for (const FieldShape& field : shape.fields) {
        if (!out.empty()) out += ", ";
        out += field.name;
    }
    return out;
}

// Builds the record from the reader's events. Nothing nested is ever read: a member whose
// value is an object or an array is refused at its first event.
class RecordBuilder final : public nlohmann::json_sax<Json> {
public:
    RecordBuilder(const RecordShape& shape, const std::size_t& read) : shape_(shape), read_(read) {
        values_.resize(shape.fields.size());
    }

    bool null() override { return scalar(std::nullopt); }
    bool boolean(bool) override { return scalar(std::nullopt); }
    bool number_integer(number_integer_t) override { return scalar(std::nullopt); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(FieldValue(std::uint64_t{value})); }
    bool number_float(number_float_t, const string_t&) override { return scalar(std::nullopt); }
    bool string(string_t& value) override { return scalar(FieldValue(std::move(value))); }
    bool binary(binary_t&) override { return scalar(std::nullopt); }

    bool start_object(std::size_t) override {
        if (form_ != Form::None) return scalar(std::nullopt);
        form_ = Form::Object;
        return true;
    }
    bool key(string_t& name) override {
        for (std::size_t i = 0; i < shape_.fields.size(); ++i) {
            if (shape_.fields[i].name != name) continue;
            if (values_[i]) return fail("member \"" + name + "\" is given twice");
            current_ = i;
            return true;
        }
        return fail("unknown member \"" + name + "\"; the members are " + member_list(shape_));
    }
    bool end_object() override {
        for (std::size_t i = 0; i < shape_.fields.size(); ++i)
            if (!values_[i]) return fail("member \"" + std::string(shape_.fields[i].name) + "\" is missing");
        return true;
    }
    bool start_array(std::size_t) override {
        if (form_ != Form::None) return scalar(std::nullopt);
        form_ = Form::Array;
        return true;
    }
    bool end_array() override {
        if (next_ < shape_.fields.size())
            return fail("an array of " + std::to_string(next_) + " values; the record has " +
                        std::to_string(shape_.fields.size()) + " members");
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        std::string_view text = error.what();
        // The reader's own words, without the library's tag in front.
        if (text.starts_with("[json.exception.")) {
            if (const std::size_t end = text.find("] "); end != std::string_view::npos) text.remove_prefix(end + 2);
        }
        error_ = std::string(shape_.name) + ": " + std::string(text);
        return false;
    }

    const std::string& error() const { return error_; }
    std::vector<FieldValue> take_values() {
        std::vector<FieldValue> out;
        out.reserve(values_.size());
        for (auto& value : values_) out.push_back(std::move(*value));
        return out;
    }

private:
    enum class Form : std::uint8_t { None, Object, Array };

    // A value of a member (or, outside a record, the wrong kind of document). An empty
    // value is one of a type no member has.
    bool scalar(std::optional<FieldValue> value) {
        if (form_ == Form::None) return fail("expected " + std::string(shape_.name) + " as an object or an array");
        std::size_t index = 0;
        if (form_ == Form::Object) {
            index = current_;
        } else {
            if (next_ >= shape_.fields.size())
                return fail("an array of more than " + std::to_string(shape_.fields.size()) + " values");
            index = next_++;
        }
        const FieldShape& field = shape_.fields[index];
        if (!value || !fits(field.type, *value))
            return fail("member \"" + std::string(field.name) + "\" is not " + type_text(field.type));
        values_[index] = std::move(*value);
        return true;
    }

    static bool fits(FieldType type, const FieldValue& value) {
        switch (type) {
            case FieldType::String: return std::holds_alternative<std::string>(value);
            case FieldType::Unsigned32:
                return std::holds_alternative<std::uint64_t>(value) &&
                       std::get<std::uint64_t>(value) <= std::numeric_limits<std::uint32_t>::max();
            case FieldType::Unsigned64: return std::holds_alternative<std::uint64_t>(value);
        }
        return false;
    }

    bool fail(std::string what) {
        error_ = std::string(shape_.name) + ": " + what + " (at byte " + std::to_string(read_) + ")";
        return false;
    }

    const RecordShape& shape_;
    const std::size_t& read_;
    std::vector<std::optional<FieldValue>> values_;
    Form form_ = Form::None;
    std::size_t current_ = 0;
    std::size_t next_ = 0;
    std::string error_;
};

}  // namespace

std::expected<std::vector<FieldValue>, std::string> read_record(std::string_view document, const RecordShape& shape) {
    std::size_t read = 0;
    RecordBuilder builder(shape, read);
    const char* begin = document.data();
    const CountingIterator first(begin, begin, &read), last(begin + document.size(), begin, nullptr);
    const bool ok = Json::sax_parse(first, last, &builder, Json::input_format_t::json, true, false);
    if (!ok || !builder.error().empty()) {
        if (builder.error().empty()) return std::unexpected(std::string(shape.name) + ": unreadable");
        return std::unexpected(builder.error());
    }
    return builder.take_values();
}

}  // namespace zantorel::app::update
