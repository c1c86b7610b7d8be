#include "tavrin/print/sheets/job_writer.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <vector>

#include "tavrin/print/sheets/number.hpp"

namespace tavrin::print {

namespace {

// Never used: the object number one past the largest a cross-reference can name.
constexpr std::uint32_t kNoObjectNumber = std::numeric_limits<std::uint32_t>::max();

std::unexpected<std::string> fitting_error(std::string_view reason) {
    return std::unexpected("the print-ready PDF can't be fitted to the paper: " + std::string(reason));
}

// One object written by the update: where its header begins.
struct UpdateEntry {
    std::uint32_t number = 0;
    std::uint16_t generation = 0;
    std::uint64_t offset = 0;
};

// The update as it is written: `out` holds its bytes, which follow `start` bytes of
// the print-ready PDF (with the line feed put after it).
struct Update {
    std::uint64_t start = 0;
    std::string out;
    std::vector<UpdateEntry> entries;
    std::uint32_t next_number = 0;

    std::uint64_t offset() const { return start + out.size(); }
};

void write_object_header(Update& update, std::uint32_t number, std::uint16_t generation) {
    update.entries.push_back({number, generation, update.offset()});
    update.out += std::to_string(number) + " " + std::to_string(generation) + " obj\n";
}

bool name_byte_needs_escape(unsigned char c) {
    if (c < 0x21 || c > 0x7E) return true;
    switch (c) {
        case '#': case '%': case '(': case ')': case '/': case '<': case '>': case '[': case ']': case '{': case '}':
            return true;
        default:
            return false;
    }
}

// A content stream of the update, or nothing when no object number is left.
std::optional<RawObject> write_stream(Update& update, std::string_view data) {
    if (update.next_number == kNoObjectNumber) return std::nullopt;
    const std::uint32_t number = update.next_number++;
    write_object_header(update, number, 0);
    update.out += "<</Length " + std::to_string(data.size()) + ">>\nstream\n";
    update.out += data;
    update.out += "\nendstream\nendobj\n";
    return RawObject::reference(number, 0);
}

std::string placement_prefix(const SheetPlacement& placement) {
    std::string text = "q";
    for (double value : placement.matrix) text += " " + format_number(value);
    text += " cm";
    for (double value : {placement.box_x, placement.box_y, placement.box_width, placement.box_height})
        text += " " + format_number(value);
    text += " re W n\n";
    return text;
}

void remove_entries(RawDictionary& dictionary, std::initializer_list<std::string_view> keys) {
    std::erase_if(dictionary.entries, [&](const RawEntry& entry) {
        return std::find(keys.begin(), keys.end(), entry.first) != keys.end();
    });
}

RawObject media_box(const SheetPlacement& placement) {
    return RawObject::array({RawObject::number("0"), RawObject::number("0"),
                             RawObject::number(format_number(placement.target_width)),
                             RawObject::number(format_number(placement.target_height))});
}

// Gives the page copy its paper-sized boxes and the content between the two new
// streams; the page's comments go, as they are not drawn on a placed sheet.
std::expected<void, std::string> place_on_paper(Update& update, const PrintReadyPdf& pdf,
                                                const SheetPlacement& placement, RawDictionary& page) {
    if (dictionary_get(pdf.trailer, "Encrypt")) return fitting_error("it is encrypted");
    const auto prefix = write_stream(update, placement_prefix(placement));
    if (!prefix) return fitting_error("too many objects");
    const auto suffix = write_stream(update, "\nQ\n");
    if (!suffix) return fitting_error("too many objects");

    RawArray contents{*prefix};
    if (const RawObject* old = dictionary_get(page, "Contents")) {
        if (const RawArray* parts = old->as_array()) contents.insert(contents.end(), parts->begin(), parts->end());
        else contents.push_back(*old);
    }
    contents.push_back(*suffix);
    remove_entries(page, {"ArtBox", "Rotate", "Annots", "CropBox", "TrimBox", "MediaBox", "BleedBox", "Contents"});
    page.entries.emplace_back("MediaBox", media_box(placement));
    page.entries.emplace_back("CropBox", media_box(placement));
    page.entries.emplace_back("Contents", RawObject::array(std::move(contents)));
    return {};
}

std::expected<void, std::string> write_placement(Update& update, const PrintReadyPdf& pdf,
                                                 const SheetPlacement& placement) {
    if (placement.sheet_index >= pdf.pages.size()) return fitting_error("no such sheet");
    const ReadyPage& sheet = pdf.pages[placement.sheet_index];
    if (!sheet.reached_by_reference) return fitting_error("a page is not an object of its own");
    RawDictionary page = sheet.dictionary;
    remove_entries(page, {"Rotate"});
    if (placement.has_transform)
        if (auto placed = place_on_paper(update, pdf, placement, page); !placed) return placed;
    page.entries.emplace_back("Rotate", RawObject::number(std::to_string(placement.rotation)));
    write_object_header(update, sheet.object_number, sheet.generation);
    write_dictionary(update.out, page);
    update.out += "\nendobj\n";
    return {};
}

RawDictionary new_trailer(const PrintReadyPdf& pdf) {
    RawDictionary trailer;
    for (std::string_view key : {"Root", "Info", "ID", "Encrypt"})
        if (const RawObject* value = dictionary_get(pdf.trailer, key)) trailer.entries.emplace_back(key, *value);
    trailer.entries.emplace_back("Prev", RawObject::number(std::to_string(pdf.startxref)));
    return trailer;
}

std::string padded(std::uint64_t value, int width) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%0*llu", width, static_cast<unsigned long long>(value));
    return buffer;
}

void write_xref_table(Update& update, RawDictionary trailer) {
    const std::uint64_t start = update.offset();
    update.out += "xref\n";
    for (const UpdateEntry& entry : update.entries)
        update.out += std::to_string(entry.number) + " 1\n" + padded(entry.offset, 10) + " " +
                      padded(entry.generation, 5) + " n\r\n";
    trailer.entries.emplace_back("Size", RawObject::number(std::to_string(update.next_number)));
    update.out += "trailer\n";
    write_dictionary(update.out, trailer);
    update.out += "\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
}

std::size_t byte_width(std::uint64_t value) {
    std::size_t n = 1;
    while (n < 8 && (value >> (8 * n)) != 0) ++n;
    return n;
}

void append_big_endian(std::string& out, std::uint64_t value, std::size_t width) {
    for (std::size_t i = width; i-- > 0;) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::expected<void, std::string> write_xref_stream(Update& update, RawDictionary dictionary) {
    if (update.next_number == kNoObjectNumber) return fitting_error("too many objects");
    const std::uint32_t number = update.next_number;
    const std::uint64_t start = update.offset();
    update.entries.push_back({number, 0, start});
    const std::size_t width = byte_width(start);

    RawArray index;
    std::string data;
    for (const UpdateEntry& entry : update.entries) {
        index.push_back(RawObject::number(std::to_string(entry.number)));
        index.push_back(RawObject::number("1"));
        data += '\x01';
        append_big_endian(data, entry.offset, width);
        append_big_endian(data, entry.generation, 2);
    }
    dictionary.entries.emplace_back("Type", RawObject::name("XRef"));
    dictionary.entries.emplace_back("Size", RawObject::number(std::to_string(std::uint64_t{number} + 1)));
    dictionary.entries.emplace_back("W", RawObject::array({RawObject::number("1"),
                                                           RawObject::number(std::to_string(width)),
                                                           RawObject::number("2")}));
    dictionary.entries.emplace_back("Index", RawObject::array(std::move(index)));
    dictionary.entries.emplace_back("Length", RawObject::number(std::to_string(data.size())));
    update.out += std::to_string(number) + " 0 obj\n";
    write_dictionary(update.out, dictionary);
    update.out += "\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" + std::to_string(start) + "\n%%EOF\n";
    return {};
}

}  // namespace

void write_name(std::string& out, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '/';
    for (unsigned char c : bytes) {
        if (name_byte_needs_escape(c)) {
            out += '#';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
}

void write_value(std::string& out, const RawObject& value) {
    switch (value.kind()) {
        case RawObject::Kind::Null: out += "null"; break;
        case RawObject::Kind::Boolean: out += *value.as_boolean() ? "true" : "false"; break;
        case RawObject::Kind::Number: out += value.as_number()->text; break;
        case RawObject::Kind::String: out += value.as_string()->token; break;
        case RawObject::Kind::Name: write_name(out, value.as_name()->bytes); break;
        case RawObject::Kind::Array: {
            out += '[';
            bool first = true;
            for (const RawObject& element : *value.as_array()) {
                if (!first) out += ' ';
                first = false;
                write_value(out, element);
            }
            out += ']';
            break;
        }
        case RawObject::Kind::Dictionary: write_dictionary(out, *value.as_dictionary()); break;
        case RawObject::Kind::Reference: {
            const RawReference& reference = *value.as_reference();
            out += std::to_string(reference.number) + " " + std::to_string(reference.generation) + " R";
            break;
        }
    }
}

void write_dictionary(std::string& out, const RawDictionary& dictionary) {
    out += "<<";
    for (const auto& [key, value] : dictionary.entries) {
        write_name(out, key);
        out += ' ';
        write_value(out, value);
    }
    out += ">>";
}

std::expected<base::ByteVec, std::string> write_job_pdf(const PrintReadyPdf& pdf,
                                                        std::span<const SheetPlacement> placements) {
    const base::ByteView source = pdf.source.view();
    const bool needs_line_feed = source.empty() || source.back() != '\n';
    Update update;
    update.start = source.size() + (needs_line_feed ? 1 : 0);
    update.next_number = pdf.object_count;

    for (const SheetPlacement& placement : placements)
        if (auto written = write_placement(update, pdf, placement); !written) return std::unexpected(written.error());
    if (update.entries.empty()) return base::ByteVec(source.begin(), source.end());

    std::stable_sort(update.entries.begin(), update.entries.end(),
                     [](const UpdateEntry& a, const UpdateEntry& b) { return a.number < b.number; });
    RawDictionary trailer = new_trailer(pdf);
    if (pdf.newest_is_stream) {
        if (auto written = write_xref_stream(update, std::move(trailer)); !written)
            return std::unexpected(written.error());
    } else {
        write_xref_table(update, std::move(trailer));
    }
    base::ByteVec job;
    job.reserve(update.start + update.out.size());
    job.insert(job.end(), source.begin(), source.end());
    if (needs_line_feed) job.push_back('\n');
    job.insert(job.end(), update.out.begin(), update.out.end());
    return job;
}

}  // namespace tavrin::print
