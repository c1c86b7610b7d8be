#include "zantorel/organize/labels.hpp"

#include <algorithm>
#include <limits>

#include "cos_names.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/organize/object_edits.hpp"
#include "zantorel/organize/page_tree.hpp"
#include "zantorel/organize/visited.hpp"

namespace zantorel::organize {

namespace {

constexpr std::uint64_t kMaxLabelNumber = std::numeric_limits<std::uint32_t>::max();

// Follows a reference and the references it leads to, at most 32 objects.
OrganizeResult<Object> resolve_chain(const Document& doc, const Object& value) {
    std::optional<ObjectId> id = value.as_reference();
    if (!id) return value;
    VisitedIds chain = VisitedIds::with_id(*id);
    while (true) {
        const cos::ObjectRef object = doc.get_object(id->number);
        const std::optional<ObjectId> next = object->as_reference();
        if (!next) return *object;
        if (chain.size() >= kMaxLabelReferenceChain || !chain.insert(*next))
            return std::unexpected(label_error("a number tree reference is cyclic or too deeply nested"));
        id = next;
    }
}

struct LabelWalk {
    explicit LabelWalk(const Document& d) : doc(d) {}

    const Document& doc;
    std::uint64_t entries = kMaxLabelEntries;
    std::uint64_t prefix_bytes = kMaxLabelPrefixBytes;
    VisitedIds nodes;
    std::vector<PageLabelRange> ranges;

    OrganizeResult<void> take(std::uint64_t units) {
        if (entries < units) return std::unexpected(label_error("the number tree has too many entries"));
        entries -= units;
        return {};
    }

    OrganizeResult<void> read_label_dictionary(std::uint64_t start, const Object& value) {
        const Dictionary* dict = value.as_dictionary();
        if (!dict) return {};
        std::string prefix;
        if (const Object* p = dict->get("P")) {
            auto resolved = resolve_chain(doc, *p);
            if (!resolved) return std::unexpected(resolved.error());
            if (const cos::PdfString* s = resolved->as_string()) {
                if (s->bytes.size() > kMaxRawLabelPrefix) return std::unexpected(label_error("a raw prefix exceeds 2050 bytes"));
                prefix = cos::decode_text_string(s->view());
            }
        }
        if (prefix.size() > kMaxLabelBytes)
            return std::unexpected(label_error("a decoded prefix exceeds 1024 UTF-8 bytes"));
        if (prefix_bytes < prefix.size()) return std::unexpected(label_error("decoded prefixes exceed 4 MiB in total"));
        prefix_bytes -= prefix.size();
        LabelStyle style = LabelStyle::NoNumber;
        if (auto name = dict->get_name("S")) style = label_style_from_name(*name);
        std::int64_t first = dict->get_integer("St").value_or(1);
        if (first < 2) first = 1;
        if (static_cast<std::uint64_t>(first) > kMaxLabelNumber) {
            if (style != LabelStyle::NoNumber)
                return std::unexpected(label_error("a first number exceeds the supported integer range"));
            first = static_cast<std::int64_t>(kMaxLabelNumber);
        }
        ranges.push_back(PageLabelRange{std::move(prefix), start, static_cast<std::uint32_t>(first), style});
        return {};
    }

    OrganizeResult<void> read_nums(const Dictionary& node) {
        const Object* value = node.get("Nums");
        if (!value) return {};
        auto nums = resolve_chain(doc, *value);
        if (!nums) return std::unexpected(nums.error());
        const Array* array = nums->as_array();
        if (!array) return {};
        if (auto taken = take((array->size() + 1) / 2); !taken) return taken;
        for (std::size_t i = 0; i + 1 < array->size(); i += 2) {
            const std::optional<std::int64_t> key = (*array)[i].as_integer();
            if (!key || *key < 0) continue;
            auto label = resolve_chain(doc, (*array)[i + 1]);
            if (!label) return std::unexpected(label.error());
            if (auto read = read_label_dictionary(static_cast<std::uint64_t>(*key), *label); !read) return read;
        }
        return {};
    }

    // The node's Kids, to be visited in order; nothing when there are none.
    OrganizeResult<Array> read_kids(const Dictionary& node, std::uint32_t depth) {
        const Object* value = node.get("Kids");
        if (!value) return Array();
        auto kids = resolve_chain(doc, *value);
        if (!kids) return std::unexpected(kids.error());
        const Array* array = kids->as_array();
        if (!array) return Array();
        if (auto taken = take(array->size()); !taken) return std::unexpected(taken.error());
        if (!array->empty() && depth >= kMaxLabelDepth) return std::unexpected(label_error("the number tree is too deep"));
        return *array;
    }

    OrganizeResult<void> walk(const Object& root) {
        std::vector<std::pair<Object, std::uint32_t>> stack{{root, 0}};
        while (!stack.empty()) {
            auto [value, depth] = std::move(stack.back());
            stack.pop_back();
            if (auto taken = take(1); !taken) return taken;
            if (depth > kMaxLabelDepth) return std::unexpected(label_error("the number tree is too deep"));
            if (auto id = value.as_reference(); id && !nodes.insert(*id))
                return std::unexpected(label_error("the number tree repeats a node or contains a cycle"));
            auto node = resolve_chain(doc, value);
            if (!node) return std::unexpected(node.error());
            const Dictionary* dict = node->as_dictionary();
            if (!dict) continue;
            if (auto nums = read_nums(*dict); !nums) return nums;
            auto kids = read_kids(*dict, depth);
            if (!kids) return std::unexpected(kids.error());
            for (auto it = kids->rbegin(); it != kids->rend(); ++it) stack.emplace_back(std::move(*it), depth + 1);
        }
        return {};
    }
};

std::size_t roman_digit_length(std::uint64_t digit) {
    static constexpr std::size_t kLengths[10] = {0, 1, 2, 3, 2, 1, 2, 3, 4, 2};
    return kLengths[digit];
}

std::uint64_t roman_length(std::uint64_t k) {
    return k / 1000 + roman_digit_length(k / 100 % 10) + roman_digit_length(k / 10 % 10) + roman_digit_length(k % 10);
}

std::uint64_t decimal_digits(std::uint64_t n) {
    std::uint64_t digits = 1;
    while (n >= 10) {
        n /= 10;
        ++digits;
    }
    return digits;
}

std::string upper_ascii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

Dictionary label_dictionary(const PageLabelRange& range) {
    Dictionary dict;
    if (range.style != LabelStyle::NoNumber) dict.append_unchecked("S", Object::name(label_style_name(range.style)));
    if (!range.prefix.empty()) dict.append_unchecked("P", Object::string(cos::encode_text_string(range.prefix)));
    if (range.first_number != 1) dict.append_unchecked("St", Object::from_i64(range.first_number));
    return dict;
}

// Two ranges where the second only continues the first.
bool continues(const PageLabelRange& kept, const PageLabelRange& next) {
    if (kept.style != next.style || kept.prefix != next.prefix || kept.start_page > next.start_page) return false;
    const std::uint64_t d = next.start_page - kept.start_page;
    if (d >= (std::uint64_t(1) << 32)) return false;
    const std::uint64_t number = std::uint64_t(kept.first_number) + d;
    return number <= kMaxLabelNumber && number == next.first_number;
}

}  // namespace

OrganizeError label_error(std::string_view reason) {
    return OrganizeError::message_text("Page labels could not be processed: " + std::string(reason));
}

LabelStyle label_style_from_name(std::string_view name) {
    if (name == "D") return LabelStyle::Decimal;
    if (name == "R") return LabelStyle::UpperRoman;
    if (name == "r") return LabelStyle::LowerRoman;
    if (name == "A") return LabelStyle::UpperLetters;
    if (name == "a") return LabelStyle::LowerLetters;
    return LabelStyle::NoNumber;
}

std::string_view label_style_name(LabelStyle style) {
    switch (style) {
        case LabelStyle::Decimal: return "D";
        case LabelStyle::UpperRoman: return "R";
        case LabelStyle::LowerRoman: return "r";
        case LabelStyle::UpperLetters: return "A";
        case LabelStyle::LowerLetters: return "a";
        case LabelStyle::NoNumber: return "";
    }
    return "";
}

OrganizeResult<std::vector<PageLabelRange>> read_label_ranges(const Document& doc) {
    auto catalog = catalog_dictionary(doc);
    if (!catalog) return std::vector<PageLabelRange>();
    const Object* labels = catalog->dict.get("PageLabels");
    if (!labels) return std::vector<PageLabelRange>();
    LabelWalk walk(doc);
    if (auto walked = walk.walk(*labels); !walked) return std::unexpected(walked.error());
    std::stable_sort(walk.ranges.begin(), walk.ranges.end(),
                     [](const PageLabelRange& a, const PageLabelRange& b) { return a.start_page < b.start_page; });
    std::vector<PageLabelRange> out;
    for (PageLabelRange& range : walk.ranges) {
        if (!out.empty() && out.back().start_page == range.start_page) out.back() = std::move(range);
        else out.push_back(std::move(range));
    }
    return out;
}

PageLabelRange range_covering_page(const std::vector<PageLabelRange>& ranges, std::uint64_t page) {
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it)
        if (it->start_page <= page) return *it;
    return kDefaultLabelRange;
}

OrganizeResult<std::uint32_t> page_label_number(const PageLabelRange& range, std::uint64_t page) {
    if (range.style == LabelStyle::NoNumber) return range.first_number;
    if (page < range.start_page || page - range.start_page > kMaxLabelNumber)
        return std::unexpected(label_error("a page number is too large"));
    const std::uint64_t number = std::uint64_t(range.first_number) + (page - range.start_page);
    if (number > kMaxLabelNumber) return std::unexpected(label_error("a page number overflows"));
    return static_cast<std::uint32_t>(number);
}

OrganizeResult<std::string> format_label_number(LabelStyle style, std::uint32_t number, std::size_t cap) {
    std::optional<std::string> text;
    switch (style) {
        case LabelStyle::Decimal: text = std::to_string(number); break;
        case LabelStyle::UpperRoman:
        case LabelStyle::LowerRoman: text = cos::to_roman(number, std::min(cap, kMaxLabelBytes)); break;
        case LabelStyle::UpperLetters:
        case LabelStyle::LowerLetters: text = cos::page_label_letters(number, std::min(cap, kMaxLabelBytes)); break;
        case LabelStyle::NoNumber: text = std::string(); break;
    }
    if (!text || text->size() > cap) return std::unexpected(label_error("a label exceeds 1024 UTF-8 bytes"));
    if (style == LabelStyle::UpperRoman || style == LabelStyle::UpperLetters) return upper_ascii(std::move(*text));
    return *text;
}

OrganizeResult<std::string> page_label_text(const PageLabelRange& range, std::uint64_t page) {
    if (range.prefix.size() > kMaxLabelBytes) return std::unexpected(label_error("a prefix exceeds 1024 UTF-8 bytes"));
    auto number = page_label_number(range, page);
    if (!number) return std::unexpected(number.error());
    auto numeral = format_label_number(range.style, *number, kMaxLabelBytes - range.prefix.size());
    if (!numeral) return std::unexpected(numeral.error());
    return range.prefix + *numeral;
}

std::string label_number_or_decimal(LabelStyle style, std::uint32_t number) {
    auto text = format_label_number(style, number, kMaxLabelBytes);
    return text ? std::move(*text) : std::to_string(number);
}

OrganizeResult<std::vector<std::string>> page_label_texts(const Document& doc) {
    auto count = collect_pages(doc);
    if (!count) return std::unexpected(count.error());
    auto ranges = read_label_ranges(doc);
    if (!ranges) return std::unexpected(ranges.error());
    std::vector<std::string> labels;
    labels.reserve(*count);
    std::size_t next = 0;
    PageLabelRange current = kDefaultLabelRange;
    for (std::uint64_t page = 0; page < *count; ++page) {
        while (next < ranges->size() && (*ranges)[next].start_page <= page) current = (*ranges)[next++];
        auto label = page_label_text(current, page);
        if (!label) return std::unexpected(label.error());
        labels.push_back(std::move(*label));
    }
    return labels;
}

std::uint64_t max_roman_length(std::uint64_t a, std::uint64_t b, std::uint64_t initial) {
    std::uint64_t longest = std::max(initial, roman_length(a));
    const std::uint64_t v = a / 1000;
    const std::uint64_t u = b / 1000;
    auto scan = [&](std::uint64_t from, std::uint64_t to) {
        for (std::uint64_t k = from; k <= to && k >= from; ++k) longest = std::max(longest, roman_length(k));
    };
    if (v == u) {
        if (a < b) scan(a + 1, b);
    } else if (v < u) {
        scan(a + 1, v * 1000 + 999);
        if (u * 1000 + 1 <= b) scan(u * 1000 + 1, b);
        longest = std::max(longest, u);
        if (u >= v + 2) longest = std::max(longest, u + 11);
    }
    return longest;
}

OrganizeResult<void> check_label_lengths(const std::vector<PageLabelRange>& ranges, std::uint64_t n) {
    if (n == 0) return {};
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const PageLabelRange& range = ranges[i];
        if (range.start_page > n - 1 || range.style == LabelStyle::NoNumber) continue;
        std::uint64_t last = n - 1;
        if (i + 1 < ranges.size()) {
            const std::uint64_t next_start = ranges[i + 1].start_page;
            last = std::min(last, next_start == 0 ? 0 : next_start - 1);
        }
        const std::uint64_t span = last >= range.start_page ? last - range.start_page : 0;
        const std::uint64_t h = base::saturating_add(range.first_number, span);
        const std::uint64_t m = std::min(h, kMaxLabelNumber);
        if (range.prefix.size() > kMaxLabelBytes) return std::unexpected(label_error("a prefix exceeds 1024 UTF-8 bytes"));
        const std::uint64_t room = kMaxLabelBytes - range.prefix.size();
        std::uint64_t needed = 0;
        switch (range.style) {
            case LabelStyle::Decimal: needed = decimal_digits(m); break;
            case LabelStyle::UpperLetters:
            case LabelStyle::LowerLetters: needed = m == 0 ? 1 : (m - 1) / 26 + 1; break;
            case LabelStyle::UpperRoman:
            case LabelStyle::LowerRoman: needed = max_roman_length(range.first_number, m, 0); break;
            case LabelStyle::NoNumber: break;
        }
        if (needed > room) return std::unexpected(label_error("a label exceeds 1024 UTF-8 bytes"));
        if (h > kMaxLabelNumber) return std::unexpected(label_error("a page number overflows"));
    }
    return {};
}

OrganizeResult<void> write_label_ranges(Document& doc, const std::vector<PageLabelRange>& ranges) {
    if (auto root = page_tree_root(doc); !root) return std::unexpected(root.error());
    const std::optional<ObjectId> catalog = doc.catalog_id();
    if (!catalog) return std::unexpected(OrganizeError::no_page_tree());
    if (ranges.empty()) {
        if (auto removed = remove_entry(doc, *catalog, "PageLabels"); !removed) return std::unexpected(removed.error());
        return {};
    }
    if (ranges.size() >= kMaxLabelEntries) return std::unexpected(label_error("the number tree has too many entries"));
    for (const PageLabelRange& range : ranges) {
        if (range.first_number == 0 || range.start_page > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::unexpected(label_error("range starts and first numbers must be valid positive PDF integers"));
        if (auto text = page_label_text(range, range.start_page); !text) return std::unexpected(text.error());
    }
    std::vector<PageLabelRange> sorted = ranges;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PageLabelRange& a, const PageLabelRange& b) { return a.start_page < b.start_page; });
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i].start_page == sorted[i - 1].start_page)
            return std::unexpected(label_error("range start pages must be unique"));
    auto count = collect_pages(doc);
    if (!count) return std::unexpected(count.error());
    if (auto checked = check_label_lengths(sorted, *count); !checked) return checked;
    Array nums;
    nums.reserve(sorted.size() * 2);
    for (const PageLabelRange& range : sorted) {
        nums.push_back(Object::from_i64(static_cast<std::int64_t>(range.start_page)));
        nums.push_back(Object::from_dictionary(label_dictionary(range)));
    }
    Dictionary tree;
    tree.append_unchecked("Nums", Object::array(std::move(nums)));
    const std::optional<ObjectId> id = add_new_dictionary(doc, std::move(tree));
    if (!id) return std::unexpected(OrganizeError::message_text(kNoObjectNumberLeft));
    if (auto set = set_entry(doc, *catalog, "PageLabels", Object::reference(*id)); !set)
        return std::unexpected(set.error());
    return {};
}

OrganizeResult<void> set_page_labels(Document& doc, std::uint64_t first, std::uint64_t last, LabelStyle style,
                                     std::string_view prefix, std::uint32_t start_number) {
    if (prefix.size() > kMaxLabelBytes) return std::unexpected(label_error("a prefix exceeds 1024 UTF-8 bytes"));
    auto count = collect_pages(doc);
    if (!count) return std::unexpected(count.error());
    if (last >= *count) return std::unexpected(OrganizeError::page_missing(last));
    if (last < first) return std::unexpected(OrganizeError::page_missing(first));
    auto old = read_label_ranges(doc);
    if (!old) return std::unexpected(old.error());
    if (old->empty() || old->front().start_page != 0) old->insert(old->begin(), kDefaultLabelRange);

    std::vector<PageLabelRange> built;
    for (const PageLabelRange& range : *old)
        if (range.start_page < first) built.push_back(range);
    built.push_back(PageLabelRange{std::string(prefix), first, start_number == 0 ? 1 : start_number, style});
    if (last + 1 < *count) {
        PageLabelRange continuation = range_covering_page(*old, last + 1);
        auto number = page_label_number(continuation, last + 1);
        if (!number) return std::unexpected(number.error());
        continuation.start_page = last + 1;
        continuation.first_number = *number;
        built.push_back(std::move(continuation));
        ranges_after_edit(*old, last, built);
    }
    std::vector<PageLabelRange> merged;
    for (PageLabelRange& range : built)
        if (merged.empty() || !continues(merged.back(), range)) merged.push_back(std::move(range));
    if (merged.size() == 1 && merged.front() == kDefaultLabelRange) merged.clear();
    return write_label_ranges(doc, merged);
}

void ranges_after_edit(const std::vector<PageLabelRange>& old_ranges, std::uint64_t last_page,
                       std::vector<PageLabelRange>& out) {
    for (const PageLabelRange& range : old_ranges)
        if (range.start_page > last_page && range.start_page - last_page > 1) out.push_back(range);
}

}  // namespace zantorel::organize
