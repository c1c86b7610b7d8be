// Opening a PDF file: the header, startxref, the cross-reference chain (tables,
// streams, hybrid files), the catalog check, the encryption step, and the repair
// that rebuilds the index from object headers when any of that fails.
#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "document_internal.hpp"
#include "load_internal.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/xref.hpp"

namespace zantorel::cos {

using detail::DocumentInternals;

namespace {

constexpr std::size_t kHeaderWindow = 1024;
constexpr std::size_t kObjWindow = 4096;
constexpr std::size_t kStartxrefWindow = 4096;
constexpr std::size_t kMaxSections = 10000;

// Decodes up to three header bytes as UTF-8, invalid sequences as U+FFFD, and
// trims Unicode white space at both ends.
std::string version_text(base::ByteView bytes) {
    std::u32string cps;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t b = bytes[i];
        std::size_t need = b < 0x80 ? 0 : (b >= 0xC2 && b <= 0xDF) ? 1 : (b >= 0xE0 && b <= 0xEF) ? 2 : (b >= 0xF0 && b <= 0xF4) ? 3 : 99;
        if (need == 0) {
            cps.push_back(b);
            ++i;
            continue;
        }
        if (need == 99) {
            cps.push_back(0xFFFD);
            ++i;
            continue;
        }
        std::size_t k = 0;
        while (k < need && i + 1 + k < bytes.size() && (bytes[i + 1 + k] & 0xC0) == 0x80) ++k;
        if (k < need) {
            cps.push_back(0xFFFD);
            i += 1 + k;
            continue;
        }
        char32_t cp = b & (0x3F >> need);
        for (std::size_t j = 1; j <= need; ++j) cp = (cp << 6) | (bytes[i + j] & 0x3F);
        cps.push_back(cp);
        i += 1 + need;
    }
    auto is_space = [](char32_t c) {
        return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
               (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
               c == 0x3000;
    };
    std::size_t a = 0, z = cps.size();
    while (a < z && is_space(cps[a])) ++a;
    while (z > a && is_space(cps[z - 1])) --z;
    std::string out;
    for (std::size_t j = a; j < z; ++j) {
        const char32_t c = cps[j];
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::optional<std::int64_t> non_negative_integer(const Dictionary& d, std::string_view key) {
    auto v = d.get_integer(key);
    if (!v || *v < 0) return std::nullopt;
    return v;
}

// Sorts entries by number, keeping the first entry listed for each number.
void sort_keeping_first(XrefEntries& entries) {
    std::ranges::stable_sort(entries, {}, &XrefTable::value_type::first);
    const auto repeated = std::ranges::unique(entries, {}, &XrefTable::value_type::first);
    entries.erase(repeated.begin(), repeated.end());
}

// Entries gathered in the order found, of which the first (or the last) found for a
// number wins. They are sorted, and their repeats dropped, whenever they have doubled
// since the last time: a damaged file that names a number over and over holds each
// number about once, not once for every time it is named.
class GatheredEntries {
public:
    enum class Wins { First, Last };
    explicit GatheredEntries(Wins wins, XrefEntries entries = {}) : wins_(wins), entries_(std::move(entries)) {
        settle();
    }

    void add(std::uint32_t number, const XrefEntry& entry) {
        entries_.emplace_back(number, entry);
        if (entries_.size() >= std::max(2 * settled_, kSettleFrom)) settle();
    }
    // Ascending by number, one entry for each.
    XrefEntries take() && {
        settle();
        return std::move(entries_);
    }

private:
    static constexpr std::size_t kSettleFrom = std::size_t{1} << 16;

    void settle() {
        // The entries settled before stay ahead of those found since, or behind them
        // where the last found wins.
        if (wins_ == Wins::Last) std::ranges::reverse(entries_);
        sort_keeping_first(entries_);
        settled_ = entries_.size();
    }

    Wins wins_;
    XrefEntries entries_;
    std::size_t settled_ = 0;
};

// A hybrid file's stream entries joined to its table's: a number the table lacks or
// lists as free takes the stream's entry; any other keeps the table's, and a stream
// entry that differs from it is an anomaly.
XrefEntries with_hybrid_stream(const XrefEntries& table, const XrefEntries& stream,
                               std::vector<std::uint32_t>& anomalies) {
    XrefEntries out;
    out.reserve(table.size() + stream.size());
    auto t = table.begin();
    for (const auto& [number, entry] : stream) {
        for (; t != table.end() && t->first < number; ++t) out.push_back(*t);
        if (t == table.end() || t->first != number) {
            out.emplace_back(number, entry);
            continue;
        }
        if (t->second.kind == XrefKind::Free) {
            out.emplace_back(number, entry);
        } else {
            if (!(t->second == entry)) anomalies.push_back(number);
            out.push_back(*t);
        }
        ++t;
    }
    out.insert(out.end(), t, table.end());
    return out;
}

// The entries of two sections, each ascending by number with one entry for each: the
// newer section's where both list a number.
XrefEntries merged_keeping_newer(const XrefEntries& newer, const XrefEntries& older) {
    std::size_t shared = 0;
    for (auto n = newer.begin(), o = older.begin(); n != newer.end() && o != older.end();) {
        if (n->first < o->first) {
            ++n;
        } else if (o->first < n->first) {
            ++o;
        } else {
            ++shared, ++n, ++o;
        }
    }
    XrefEntries out;
    out.reserve(newer.size() + older.size() - shared);
    auto n = newer.begin(), o = older.begin();
    while (n != newer.end() && o != older.end()) {
        if (o->first < n->first) {
            out.push_back(*o++);
        } else {
            if (o->first == n->first) ++o;
            out.push_back(*n++);
        }
    }
    out.insert(out.end(), n, newer.end());
    out.insert(out.end(), o, older.end());
    return out;
}

struct ChainResult {
    // Ascending by number, one entry for each: the newest section's.
    XrefEntries index;
    std::vector<XrefSection> sections;
    std::vector<XrefAnomaly> anomalies;
    Dictionary trailer;
    // The walk ended before the end of the chain (a loop or an unreadable older
    // section), so older sections may hold objects the index lacks.
    bool stopped = false;
    // A section's /Prev names no offset (not a non-negative integer): the walk ends
    // there, though older sections may hold objects the index lacks.
    bool prev_unusable = false;
    // A cross-reference stream whose data ends before the rows it lists, described: the
    // objects of the rows it lacks are listed nowhere.
    std::optional<std::string> cut_stream;
};

// Walks the chain from startxref. Warnings go to the document as they arise.
CosResult<ChainResult> walk_chain(Document& doc, std::uint64_t start) {
    const auto bytes = doc.file_bytes().view();
    const std::uint64_t limit = doc.decode_limit();
    const std::uint64_t header = doc.header_offset();
    ChainResult out;
    std::optional<Dictionary> trailer;
    std::unordered_set<std::uint64_t> visited;
    std::optional<std::uint64_t> next = start;
    while (next) {
        const std::uint64_t m = *next;
        next.reset();
        if (!visited.insert(m).second || visited.size() > kMaxSections) {
            doc.add_warning("cross-reference chain loops at offset " + std::to_string(m) + "; stopped");
            out.stopped = true;
            break;
        }
        XrefEntries section;
        std::vector<std::uint32_t> anomaly_numbers;
        auto read = parse_xref_section(bytes, limit, m, section, anomaly_numbers);
        if (!read) {
            if (header == 0) {
                if (trailer) {
                    doc.add_warning("older cross-reference section at " + std::to_string(m) +
                                    " is unreadable: " + read.error().message());
                    out.stopped = true;
                    break;
                }
                return std::unexpected(read.error());
            }
            doc.add_warning("xref at " + std::to_string(m) + " unreadable (" + read.error().message() +
                            "); retrying relative to the header");
            section.clear();
            anomaly_numbers.clear();
            read = parse_xref_section(bytes, limit, base::saturating_add(m, header), section, anomaly_numbers);
            if (!read) return std::unexpected(read.error());
        }
        out.sections.push_back({m, read->is_stream});
        if (read->rows_missing > 0 && !out.cut_stream)
            out.cut_stream = "the cross-reference stream at " + std::to_string(m) + " ends " +
                             std::to_string(read->rows_missing) + " entries short of those it lists";
        if (auto stm = non_negative_integer(read->trailer, "XRefStm")) {
            XrefEntries hybrid;
            auto sread = parse_xref_section(bytes, limit, std::uint64_t(*stm), hybrid, anomaly_numbers);
            if (sread) {
                section = with_hybrid_stream(section, hybrid, anomaly_numbers);
            } else {
                doc.add_warning("hybrid /XRefStm at " + std::to_string(*stm) +
                                " unreadable: " + sread.error().message());
            }
        }
        for (auto num : anomaly_numbers) out.anomalies.push_back({num, m});
        // Joined as each older section comes, so that a long chain of sections listing
        // the same numbers holds each number once, not once a section.
        if (out.index.empty()) {
            out.index = std::move(section);
        } else if (!section.empty()) {
            if (section.front().first > out.index.back().first)
                out.index.insert(out.index.end(), section.begin(), section.end());
            else
                out.index = merged_keeping_newer(out.index, section);
        }
        if (!trailer) trailer = read->trailer;
        if (auto prev = non_negative_integer(read->trailer, "Prev")) {
            next = std::uint64_t(*prev);
        } else if (read->trailer.contains_key("Prev")) {
            out.prev_unusable = true;
        }
    }
    std::reverse(out.sections.begin(), out.sections.end());
    if (!trailer) return std::unexpected(CosError::syntax("no trailer", 0));
    out.trailer = std::move(*trailer);
    return out;
}

// The startxref value, or the chain failure.
CosResult<std::uint64_t> find_startxref(base::ByteView bytes) {
    static constexpr std::string_view kKey = "startxref";
    const std::size_t len = bytes.size();
    const std::size_t from = len > kStartxrefWindow ? len - kStartxrefWindow : 0;
    auto tail = base::as_chars(bytes.subspan(from));
    const auto at = tail.rfind(kKey);
    if (at == std::string_view::npos) return std::unexpected(CosError::syntax("no startxref", len));
    const std::size_t p = from + at;
    Lexer lex(bytes, p + kKey.size());
    auto value = parse_object(lex, 0);
    if (!value || value->kind() != ObjectKind::Integer || *value->as_integer() < 0)
        return std::unexpected(CosError::syntax("bad startxref value", p));
    return std::uint64_t(*value->as_integer());
}

bool is_catalog(const Object& o, bool allow_pages) {
    if (o.kind() != ObjectKind::Dictionary) return false;
    const Dictionary& d = *o.as_dictionary();
    if (d.get_name("Type") == std::optional<std::string_view>("Catalog")) return true;
    return allow_pages && d.contains_key("Pages");
}

// The keys of a cross-reference stream's dictionary that are no trailer keys.
void remove_xref_keys(Dictionary& trailer) {
    for (auto key : {"Prev", "XRefStm", "Type", "W", "Index", "Filter", "DecodeParms", "Length"}) trailer.remove(key);
}

// Whether the trailer's /Root leads to a catalog; with `need_pages`, also to a page
// tree that can be walked.
bool catalog_check(const Document& doc, bool need_pages) {
    auto root = doc.trailer().get_reference("Root");
    if (!root) return false;
    auto obj = doc.load_object(root->number);
    if (!obj || !is_catalog(**obj, true)) return false;
    return !need_pages || detail::page_tree_readable(doc, *(*obj)->as_dictionary());
}

bool scan_space(std::uint8_t b) {
    return b == 0 || b == '\t' || b == '\n' || b == '\f' || b == '\r' || b == ' ' || b == '>';
}

bool all_digits(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

template <class T>
std::optional<T> decimal(std::string_view t) {
    std::uint64_t v = 0;
    for (char c : t) {
        v = v * 10 + std::uint64_t(c - '0');
        if (v > std::numeric_limits<T>::max()) return std::nullopt;
    }
    return T(v);
}

// One pass over the file for "N G obj" headers into `index`, ascending by number;
// the last header of a number wins. `found` gets the numbers in file order.
void scan_headers(base::ByteView bytes, XrefEntries& index, std::vector<std::uint32_t>& found) {
    GatheredEntries headers(GatheredEntries::Wins::Last);
    const std::size_t len = bytes.size();
    std::size_t p = 0;
    while (p < len) {
        const std::uint8_t c = bytes[p];
        if (c < '0' || c > '9' || (p > 0 && !scan_space(bytes[p - 1]))) {
            ++p;
            continue;
        }
        Lexer lex(bytes, p);
        const std::string_view t1 = lex.read_token();
        lex.skip_whitespace_and_comments();
        const std::string_view t2 = lex.read_token();
        if (all_digits(t1) && all_digits(t2) && lex.eat_keyword("obj")) {
            if (auto number = decimal<std::uint32_t>(t1)) {
                const std::uint16_t generation = decimal<std::uint16_t>(t2).value_or(0);
                headers.add(*number, XrefEntry::in_file(generation, p));
                found.push_back(*number);
                p = lex.pos();
                continue;
            }
        }
        ++p;
    }
    index = std::move(headers).take();
}

// The entry for `number` of entries ascending by number, which must list it.
const XrefEntry& listed_entry(const XrefEntries& entries, std::uint32_t number) {
    return std::ranges::lower_bound(entries, number, {}, &XrefTable::value_type::first)->second;
}

// The trailer dictionaries after every "trailer" keyword, in file order.
std::vector<std::pair<std::size_t, Dictionary>> trailer_dictionaries(base::ByteView bytes) {
    std::vector<std::pair<std::size_t, Dictionary>> out;
    static constexpr std::string_view kKey = "trailer";
    auto text = base::as_chars(bytes);
    std::size_t from = 0;
    for (;;) {
        const auto at = text.find(kKey, from);
        if (at == std::string_view::npos) break;
        Lexer lex(bytes, at + kKey.size());
        auto obj = parse_object(lex, 0);
        if (obj && obj->kind() == ObjectKind::Dictionary) out.emplace_back(at, std::move(*obj->as_dictionary_mut()));
        from = at + kKey.size();
    }
    return out;
}

// Why a repair found no catalog: a trailer whose /Root is there but no reference
// (a catalog written into the trailer itself) is said to be the fault.
CosError no_catalog_error(const Dictionary& chain_trailer,
                          const std::vector<std::pair<std::size_t, Dictionary>>& trailers) {
    auto names_no_reference = [](const Dictionary& trailer) {
        const Object* root = trailer.get("Root");
        return root && !root->as_reference();
    };
    static constexpr std::string_view kDirectRoot = "the trailer's /Root is not a reference to a catalog";
    for (const auto& [at, dict] : trailers)
        if (names_no_reference(dict)) return CosError::syntax(std::string(kDirectRoot), at);
    if (names_no_reference(chain_trailer)) return CosError::syntax(std::string(kDirectRoot), 0);
    return CosError::syntax("no document catalog found", 0);
}

}  // namespace

std::optional<std::uint32_t> detail::find_catalog_number(const Document& doc) {
    for (const auto& [number, entry] : doc.xref()) {
        auto obj = doc.load_object(number);
        if (obj && is_catalog(**obj, false)) return number;
    }
    return std::nullopt;
}

// The repair: rebuilds the index from object headers and recovers a trailer.
static CosResult<void> repair(Document& doc, const std::optional<std::string>& password,
                              std::vector<XrefAnomaly> chain_anomalies) {
    const auto bytes = doc.file_bytes().view();
    XrefEntries rebuilt;
    std::vector<std::uint32_t> found;
    scan_headers(bytes, rebuilt, found);
    if (found.empty()) return std::unexpected(CosError::syntax("no objects found", 0));
    DocumentInternals::xref(doc) = std::make_shared<const XrefTable>(rebuilt);
    if (auto r = DocumentInternals::clear_object_cache(doc); !r) return r;

    // Objects are first read as they stand; object streams are noted, and so is
    // the encryption a cross-reference stream or trailer names, so that an
    // encrypted file can decode its object streams during the repair.
    std::vector<std::uint32_t> object_streams;
    std::optional<Dictionary> encryption_source;
    // The dictionaries of cross-reference streams stand in for trailers in files
    // that have no trailer keyword; each with the position of its object.
    std::vector<std::pair<std::size_t, Dictionary>> xref_stream_trailers;
    for (auto number : found) {
        auto obj = doc.load_object(number);
        if (!obj) continue;
        const Stream* stream = (*obj)->as_stream();
        if (!stream) continue;
        auto type = stream->dict.get_name("Type");
        if (type == std::optional<std::string_view>("ObjStm")) object_streams.push_back(number);
        if (type == std::optional<std::string_view>("XRef")) {
            // Read as stored: a cross-reference stream's dictionary is never encrypted.
            const std::size_t at = std::size_t(listed_entry(rebuilt, number).offset);
            auto raw = parse_indirect_object(doc.file_bytes(), at);
            if (!raw || !raw->object.as_dictionary()) continue;
            const Dictionary& dict = *raw->object.as_dictionary();
            if (dict.contains_key("Encrypt")) encryption_source = dict;
            xref_stream_trailers.emplace_back(at, dict);
        }
    }
    auto trailers = trailer_dictionaries(bytes);
    for (const auto& [at, dict] : trailers)
        if (dict.contains_key("Encrypt")) encryption_source = dict;
    if (const Object* enc = doc.trailer().get("Encrypt"); enc && !encryption_source) encryption_source = doc.trailer();
    if (!doc.security_handler() && encryption_source) {
        // Opened quietly: when it fails here, the final encryption step reports it.
        Document probe = doc;
        DocumentInternals::trailer(probe) = *encryption_source;
        if (detail::open_encryption(probe, *encryption_source->get("Encrypt"), password, true)) {
            DocumentInternals::security_handler(doc) = probe.security_handler();
            DocumentInternals::encrypt_dict_number(doc) = probe.encrypt_dict_number();
            DocumentInternals::identity_token(doc) = probe.identity_token();
            DocumentInternals::replace_caches(doc);
        }
    }

    // Objects found in object streams join those with headers; a header, and then
    // the first stream to list a number, wins. A stream whose header is repeated is
    // gone through once.
    GatheredEntries extended(GatheredEntries::Wins::First, rebuilt);
    std::unordered_set<std::uint32_t> streams_gone_through;
    for (auto number : object_streams) {
        if (!streams_gone_through.insert(number).second) continue;
        auto list = doc.load_object_stream(number);
        if (!list) continue;
        const auto& entries = (*list)->entries;
        for (std::size_t i = 0; i < entries.size(); ++i)
            extended.add(entries[i].first,
                         XrefEntry::in_stream(number, std::uint32_t(std::min<std::size_t>(i, kMaxObjectNumber))));
    }
    DocumentInternals::xref(doc) = std::make_shared<const XrefTable>(std::move(extended).take());
    if (auto r = DocumentInternals::clear_object_cache(doc); !r) return r;

    for (auto& [at, dict] : xref_stream_trailers) {
        remove_xref_keys(dict);
        trailers.emplace_back(at, std::move(dict));
    }
    std::stable_sort(trailers.begin(), trailers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::optional<Dictionary> trailer;
    for (auto& [at, dict] : trailers) {
        auto root = dict.get_reference("Root");
        if (!root) continue;
        auto obj = doc.load_object(root->number);
        if (obj && (*obj)->kind() == ObjectKind::Dictionary) trailer = dict;
    }
    if (!trailer) {
        auto catalog = detail::find_catalog_number(doc);
        if (!catalog) return std::unexpected(no_catalog_error(doc.trailer(), trailers));
        trailer.emplace();
        trailer->set("Root", Object::reference(*catalog, doc.generation(*catalog)));
    }
    trailer->remove("Prev");
    trailer->remove("XRefStm");
    // A file that names its encryption only where the repair found it keeps it.
    if (encryption_source && !trailer->contains_key("Encrypt")) {
        trailer->set("Encrypt", *encryption_source->get("Encrypt"));
        if (const Object* id = encryption_source->get("ID"); id && !trailer->contains_key("ID")) trailer->set("ID", *id);
    }
    DocumentInternals::trailer(doc) = std::move(*trailer);
    DocumentInternals::sections(doc) = std::make_shared<const std::vector<XrefSection>>();
    DocumentInternals::anomalies(doc) = std::make_shared<const std::vector<XrefAnomaly>>(std::move(chain_anomalies));
    doc.add_warning("rebuilt cross-reference index from " + std::to_string(doc.xref().size()) + " object headers");
    return {};
}

CosResult<Document> Document::load(base::SharedBytes file, std::optional<std::string> password,
                                   std::uint64_t decode_limit) {
    Document doc;
    doc.file_bytes_ = std::move(file);
    doc.decode_limit_ = std::min(decode_limit, kMaxDecodeLimit);
    doc.identity_token_ = std::make_shared<const IdentityToken>();
    const auto bytes = doc.file_bytes_.view();
    const std::size_t len = bytes.size();

    // 1. Header and version.
    {
        static constexpr std::string_view kMarker = "%PDF-";
        auto head = base::as_chars(bytes.first(std::min(len, kHeaderWindow)));
        const auto at = len >= kMarker.size() ? head.find(kMarker) : std::string_view::npos;
        if (at != std::string_view::npos) {
            doc.header_offset_ = at;
            const std::size_t vstart = at + kMarker.size();
            doc.version_ = version_text(bytes.subspan(vstart, std::min<std::size_t>(3, len - vstart)));
        } else {
            auto early = base::as_chars(bytes.first(std::min(len, kObjWindow)));
            if (len < 4 || early.find(" obj") == std::string_view::npos) return std::unexpected(CosError::not_pdf());
            doc.header_offset_ = 0;
            doc.version_ = "1.4";
            doc.add_warning("the %PDF- header is missing; reading the file as PDF 1.4");
        }
    }

    // 2-4. startxref and the chain.
    std::optional<CosError> chain_error;
    std::optional<std::string> cut_stream;
    std::vector<XrefAnomaly> chain_anomalies;
    bool chain_may_lack_objects = false;
    auto start = find_startxref(bytes);
    if (!start) {
        chain_error = start.error();
    } else {
        auto chain = walk_chain(doc, *start);
        if (!chain) {
            chain_error = chain.error();
        } else {
            remove_xref_keys(chain->trailer);
            doc.trailer_ = std::move(chain->trailer);
            doc.xref_ = std::make_shared<const XrefTable>(chain->index);
            chain->index = {};
            doc.xref_sections_ = std::make_shared<const std::vector<XrefSection>>(std::move(chain->sections));
            chain_anomalies = chain->anomalies;
            chain_may_lack_objects = chain->stopped || chain->prev_unusable;
            cut_stream = std::move(chain->cut_stream);
            doc.xref_chain_stopped_ = chain->stopped;
            doc.xref_anomalies_ = std::make_shared<const std::vector<XrefAnomaly>>(std::move(chain->anomalies));
        }
    }

    // 5-6. Encryption (first attempt) and the catalog check. A walk that stopped
    // early or at a /Prev naming no offset must also lead to a page tree, and every object the trailer reaches
    // must be where its entry says; otherwise the index is rebuilt.
    bool opened_first = false;
    bool catalog_ok = false;
    std::optional<CosError> damaged_entry;
    if (!chain_error) {
        if (const Object* enc = doc.trailer_.get("Encrypt")) {
            Object value = *enc;
            if (auto r = detail::open_encryption(doc, value, password, false); !r) return std::unexpected(r.error());
            opened_first = true;
        }
        catalog_ok = catalog_check(doc, chain_may_lack_objects);
        if (catalog_ok) damaged_entry = detail::find_damaged_entry(doc);
        if (catalog_ok && !damaged_entry && !cut_stream) cut_stream = detail::find_unlisted_reference(doc);
    }

    // 7. Repair.
    const bool repairing = chain_error || cut_stream || damaged_entry || !catalog_ok;
    if (repairing) {
        if (chain_error) {
            doc.add_warning("cross-reference data unreadable (" + chain_error->message() +
                            "); rebuilding from object headers");
            chain_anomalies.clear();
        } else if (cut_stream) {
            doc.add_warning("cross-reference data cut short (" + *cut_stream + "); rebuilding from object headers");
        } else if (damaged_entry) {
            doc.add_warning("cross-reference data unreadable (" + damaged_entry->message() +
                            "); rebuilding from object headers");
        } else if (!doc.xref_->empty()) {
            doc.add_warning("cross-reference data does not lead to a valid catalog; rebuilding from object headers");
        }
        if (auto r = repair(doc, password, std::move(chain_anomalies)); !r) return std::unexpected(r.error());
    }

    // 8. Encryption, second attempt.
    if (!opened_first || repairing) {
        if (const Object* enc = doc.trailer_.get("Encrypt")) {
            Object value = *enc;
            if (auto r = detail::open_encryption(doc, value, password, false); !r) return std::unexpected(r.error());
        }
    }

    // 9. Next free object number.
    std::uint64_t highest = doc.xref_->highest_number();
    if (auto size = doc.trailer_.get_integer("Size")) {
        const std::uint64_t s = std::uint32_t(std::uint64_t(std::max<std::int64_t>(*size, 0)));
        highest = std::max(highest, s == 0 ? 0 : s - 1);
    }
    doc.next_object_number_ = highest + 1;  // kNoObjectNumberLeft when 4294967295 is taken

    // A catalog whose /Pages names no page tree gets one of the pages the file holds.
    detail::rebuild_missing_page_tree(doc);
    detail::recount_page_tree(doc);
    return doc;
}

std::size_t named_xref_sections(base::ByteView file, std::uint64_t decode_limit, std::uint64_t header_offset) {
    auto start = find_startxref(file);
    if (!start) return 0;
    std::unordered_set<std::uint64_t> visited;
    for (std::uint64_t m = *start; visited.size() < kMaxSections && visited.insert(m).second;) {
        XrefEntries section;
        std::vector<std::uint32_t> anomalies;
        auto read = parse_xref_section(file, decode_limit, m, section, anomalies);
        if (!read && header_offset != 0) {
            section.clear();
            read = parse_xref_section(file, decode_limit, base::saturating_add(m, header_offset), section, anomalies);
        }
        if (!read) break;
        const auto prev = non_negative_integer(read->trailer, "Prev");
        if (!prev) break;
        m = std::uint64_t(*prev);
    }
    return visited.size();
}

CosResult<Document> Document::open(base::SharedBytes file, std::optional<std::string> password) {
    return load(std::move(file), std::move(password), kMaxDecodeLimit);
}

CosResult<Document> Document::open_without_password(base::SharedBytes file) {
    return load(std::move(file), std::nullopt, kMaxDecodeLimit);
}

}  // namespace zantorel::cos
