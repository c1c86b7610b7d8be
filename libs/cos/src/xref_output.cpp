// Cross-reference output: classic tables and cross-reference streams.
#include <cstdio>

#include "save_internal.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/cos/writer.hpp"

namespace zantorel::cos {

using save_detail::put;
using save_detail::put_decimal;

namespace {

// Calls fn(first, count) for each maximal run of consecutive numbers.
template <class Fn>
void for_each_run(const XrefEntryMap& entries, Fn&& fn) {
    auto it = entries.begin();
    while (it != entries.end()) {
        const std::uint32_t first = it->first;
        std::uint64_t count = 0;
        std::uint64_t expect = first;
        auto run = it;
        while (run != entries.end() && run->first == expect) {
            ++count;
            ++expect;
            ++run;
        }
        fn(first, count, it, run);
        it = run;
    }
}

unsigned bytes_needed(std::uint64_t v) {
    unsigned n = 1;
    while (v > 0xFF) {
        v >>= 8;
        ++n;
    }
    return n;
}

struct Fields {
    std::uint8_t type;
    std::uint64_t f2;
    std::uint64_t f3;
};

Fields fields_of(const XrefEntry& e) {
    switch (e.kind) {
        case XrefKind::Free: return {0, 0, e.generation};
        case XrefKind::InFile: return {1, e.offset, e.generation};
        case XrefKind::InStream: return {2, e.stream, e.index};
    }
    return {0, 0, 0};
}

}  // namespace

void write_xref_table(base::ByteVec& out, const XrefEntryMap& entries, bool with_free_head) {
    put(out, "xref\n");
    XrefEntryMap with_head;
    const XrefEntryMap* list = &entries;
    if (with_free_head) {
        with_head = entries;
        with_head[0] = XrefEntry::free(65535);
        list = &with_head;
    }
    if (list->empty()) {
        put(out, "0 0\n");
        return;
    }
    for_each_run(*list, [&](std::uint32_t first, std::uint64_t count, auto begin, auto end) {
        put_decimal(out, first);
        out.push_back(' ');
        put_decimal(out, count);
        out.push_back('\n');
        for (auto it = begin; it != end; ++it) {
            const XrefEntry& e = it->second;
            const bool in_use = e.kind == XrefKind::InFile;
            char line[40];
            std::snprintf(line, sizeof line, "%010llu %05u %c \n",
                          static_cast<unsigned long long>(in_use ? e.offset : 0), unsigned(e.generation),
                          in_use ? 'n' : 'f');
            put(out, line);
        }
    });
}

void write_xref_stream(base::ByteVec& out, std::uint64_t base_offset, Dictionary& trailer, XrefEntryMap entries,
                       std::uint32_t own_number) {
    const std::uint64_t own_offset = base_offset + out.size();
    entries[own_number] = XrefEntry::in_file(0, own_offset);
    if (!trailer.contains_key("Prev") && !entries.contains(0)) entries[0] = XrefEntry::free(65535);

    unsigned w2 = 1, w3 = 1;
    for (const auto& [n, e] : entries) {
        const Fields f = fields_of(e);
        w2 = std::max(w2, bytes_needed(f.f2));
        w3 = std::max(w3, bytes_needed(f.f3));
    }
    const std::size_t columns = 1 + w2 + w3;

    Array index;
    for_each_run(entries, [&](std::uint32_t first, std::uint64_t count, auto, auto) {
        index.push_back(Object::from_i64(first));
        index.push_back(Object::from_i64(static_cast<std::int64_t>(count)));
    });

    // Rows with PNG "Up" prediction: each byte minus the one above it.
    base::ByteVec data;
    data.reserve(entries.size() * (columns + 1));
    std::vector<std::uint8_t> prev(columns, 0), row(columns, 0);
    for (const auto& [n, e] : entries) {
        const Fields f = fields_of(e);
        row[0] = f.type;
        for (unsigned i = 0; i < w2; ++i) row[1 + i] = static_cast<std::uint8_t>(f.f2 >> (8 * (w2 - 1 - i)));
        for (unsigned i = 0; i < w3; ++i) row[1 + w2 + i] = static_cast<std::uint8_t>(f.f3 >> (8 * (w3 - 1 - i)));
        data.push_back(2);
        for (std::size_t c = 0; c < columns; ++c) data.push_back(static_cast<std::uint8_t>(row[c] - prev[c]));
        prev.swap(row);
    }

    const auto size = static_cast<std::int64_t>(own_number) + 1;
    Dictionary dict = trailer;
    dict.set("Type", Object::name("XRef"));
    dict.set("Size", Object::from_i64(size));
    dict.set("W", Object::array({Object::from_i64(1), Object::from_i64(w2), Object::from_i64(w3)}));
    dict.set("Index", Object::array(std::move(index)));
    Stream stream = Stream::new_flate(std::move(dict), data);
    Dictionary parms;
    parms.set("Predictor", Object::from_i64(12));
    parms.set("Columns", Object::from_i64(static_cast<std::int64_t>(columns)));
    stream.dict.set("DecodeParms", Object::from_dictionary(std::move(parms)));

    trailer.set("Size", Object::from_i64(size));

    save_detail::put_indirect(out, own_number, 0, Object::stream(std::move(stream)));
    put(out, "\nstartxref\n");
    put_decimal(out, own_offset);
    put(out, "\n%%EOF\n");
}

}  // namespace zantorel::cos
