#include "zantorel/base/utf8.hpp"
#include "zantorel/sign/pdf_lookups.hpp"

namespace zantorel::sign {

namespace {

constexpr std::size_t kMaxTimestampCandidates = 4096;

// Whether a loaded candidate leaves the set trustworthy: a dictionary, or a null whose
// number is free in the cross-reference index.
bool judgeable(const cos::Document& document, std::uint32_t number, const cos::Object& object) {
    if (object.as_dictionary()) return true;
    if (!object.is_null()) return false;
    const auto entry = document.xref_entry(number);
    return !entry || entry->kind == cos::XrefKind::Free;
}

}  // namespace

bool is_document_timestamp(const cos::Dictionary& dictionary) {
    if (dictionary.get_name("SubFilter") != "ETSI.RFC3161") return false;
    const auto type = dictionary.get_name("Type");
    return type == "Sig" || type == "DocTimeStamp";
}

std::optional<std::vector<cos::ObjectId>> document_timestamps_among(const cos::Document& document,
                                                                    const std::vector<std::uint32_t>& numbers) {
    if (numbers.size() > kMaxTimestampCandidates) return std::nullopt;
    const cos::DocumentSnapshot snapshot = document.snapshot();
    for (const std::uint32_t number : numbers) {
        auto loaded = snapshot.load_object_cached(number);
        if (!loaded || !*loaded || !judgeable(document, number, **loaded)) return std::nullopt;
    }
    std::vector<cos::ObjectId> found;
    cos::ObjectIter objects = document.iter_selected_objects(numbers);
    while (const auto number = objects.next()) {
        const cos::ObjectRef object = objects.get(*number);
        const cos::Dictionary* dictionary = object ? object->as_dictionary() : nullptr;
        if (dictionary && is_document_timestamp(*dictionary) && dictionary->contains_key("ByteRange"))
            found.push_back({*number, objects.snapshot().generation(*number)});
    }
    return found;
}

std::optional<std::vector<double>> number_array(const cos::Document& document, const cos::Dictionary& dictionary,
                                                std::string_view key) {
    const cos::Object* entry = dictionary.get(key);
    if (!entry) return std::nullopt;
    const cos::ObjectRef value = document.resolve(*entry);
    const cos::Array* array = value ? value->as_array() : nullptr;
    if (!array) return std::nullopt;
    std::vector<double> numbers;
    numbers.reserve(array->size());
    for (const cos::Object& element : *array) {
        const cos::ObjectRef resolved = document.resolve(element);
        if (!resolved) return std::nullopt;
        const auto kind = resolved->kind();
        if (kind != cos::ObjectKind::Integer && kind != cos::ObjectKind::Real) return std::nullopt;
        numbers.push_back(*resolved->as_f64());
    }
    return numbers;
}

std::optional<std::vector<double>> dict_numbers(const cos::Document& document, const cos::Dictionary& dictionary,
                                                std::string_view key) {
    const cos::Object* entry = dictionary.get(key);
    if (!entry) return std::nullopt;
    const cos::ObjectRef value = document.resolve(*entry);
    const cos::Array* array = value ? value->as_array() : nullptr;
    if (!array) return std::nullopt;
    std::vector<double> numbers;
    for (const cos::Object& element : *array) {
        const cos::ObjectRef resolved = document.resolve(element);
        if (!resolved) continue;
        const auto kind = resolved->kind();
        if (kind == cos::ObjectKind::Integer || kind == cos::ObjectKind::Real) numbers.push_back(*resolved->as_f64());
    }
    return numbers;
}

namespace {

// The text of a string (decoded) or of a name (as UTF-8); none for other kinds.
std::optional<std::string> entry_text(const cos::Document& document, const cos::Dictionary& dictionary,
                                      std::string_view key) {
    const cos::Object* entry = dictionary.get(key);
    if (!entry) return std::nullopt;
    const cos::ObjectRef value = document.resolve(*entry);
    if (!value) return std::nullopt;
    if (const cos::PdfString* string = value->as_string()) return cos::decode_text_string(std::string_view(string->bytes));
    if (const auto name = value->as_name()) return base::utf8_lossy(*name);
    return std::nullopt;
}

}  // namespace

std::optional<std::string> dict_text(const cos::Document& document, const cos::Dictionary& dictionary,
                                     std::string_view key) {
    auto text = entry_text(document, dictionary, key);
    if (!text) return std::nullopt;
    std::string_view rest = *text;
    // NULs and white space may alternate at either end.
    for (std::size_t before = rest.size() + 1; rest.size() != before;) {
        before = rest.size();
        while (!rest.empty() && rest.front() == '\0') rest.remove_prefix(1);
        while (!rest.empty() && rest.back() == '\0') rest.remove_suffix(1);
        rest = base::trim_white_space(rest);
    }
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
}

std::optional<std::string> signature_text_entry(const cos::Document& document, const cos::Dictionary& dictionary,
                                                std::string_view key) {
    const auto text = entry_text(document, dictionary, key);
    if (!text) return std::nullopt;
    const std::size_t start = text->find_first_not_of('\0');
    if (start == std::string::npos) return std::nullopt;
    return text->substr(start);
}

}  // namespace zantorel::sign
