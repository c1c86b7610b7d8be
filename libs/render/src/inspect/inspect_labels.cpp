// Page labels: the catalog's /PageLabels number tree applied to the page records.
#include <algorithm>
#include <limits>
#include <map>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/object.hpp"
#include "inspect/inspect.hpp"

namespace zantorel::render {

namespace {

constexpr std::uint64_t kWorkBudget = 200000;
constexpr int kMaxDepth = 32;
constexpr std::size_t kMaxPending = 200000;
constexpr std::size_t kMaxRawPrefix = 2050;
constexpr std::size_t kMaxLabel = 1024;
constexpr std::uint64_t kMaxTotal = 4194304;

struct LabelRange {
    std::string prefix;
    std::int64_t start = 1;
    std::optional<std::string> style;
};

struct Failure {
    std::string message;
};

const char* kMissing = "a number tree reference is missing or cyclic";

SObjectPtr resolve_or_fail(const InspectContext& ctx, const SObjectPtr& o) {
    auto r = ctx.source().resolve(o);
    if (!r) throw Failure{kMissing};
    return r->object;
}

std::map<std::uint64_t, SObjectPtr> walk_tree(const InspectContext& ctx, const SObjectPtr& root,
                                              std::vector<std::string>& warnings) {
    std::map<std::uint64_t, SObjectPtr> found;
    std::vector<std::pair<SObjectPtr, int>> stack{{root, 0}};
    NodeSet visited;
    std::uint64_t budget = kWorkBudget;
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        if (budget == 0) throw Failure{"the number tree has too many entries"};
        --budget;
        if (depth > kMaxDepth) throw Failure{"the number tree is too deep"};
        if (!visited.insert(node.get()).second) throw Failure{"the number tree repeats a node or contains a cycle"};
        const SDict& dict = *node->as_dict();
        if (SObjectPtr nums = dict.get("Nums")) {
            SObjectPtr arr_obj = resolve_or_fail(ctx, nums);
            if (const SArray* arr = arr_obj->as_array()) {
                const std::uint64_t pairs = arr->size() - arr->size() / 2;
                if (budget < pairs) throw Failure{"the number tree has too many entries"};
                budget -= pairs;
                for (std::size_t i = 0; i + 1 < arr->size(); i += 2) {
                    SObjectPtr key = resolve_or_fail(ctx, (*arr)[i]);
                    SObjectPtr value = resolve_or_fail(ctx, (*arr)[i + 1]);
                    auto k = key->as_integer();
                    if (!k || *k < 0 || !value->as_dict()) continue;
                    auto [it, inserted] = found.insert_or_assign(static_cast<std::uint64_t>(*k), value);
                    if (!inserted)
                        warnings.push_back("a range starts on page " + std::to_string(static_cast<std::uint64_t>(*k) + 1) +
                                           " twice; the later one is used");
                }
            }
        }
        if (SObjectPtr kids = dict.get("Kids")) {
            SObjectPtr arr_obj = resolve_or_fail(ctx, kids);
            if (const SArray* arr = arr_obj->as_array()) {
                const std::uint64_t n = arr->size();
                if (budget < n) throw Failure{"the number tree has too many entries"};
                const std::uint64_t room = stack.size() >= kMaxPending ? 0 : kMaxPending - stack.size();
                if (n > room) throw Failure{"the number tree has too many pending nodes"};
                if (depth == kMaxDepth && n != 0) throw Failure{"the number tree is too deep"};
                budget -= n;
                for (const SObjectPtr& kid : *arr) {
                    SObjectPtr k = resolve_or_fail(ctx, kid);
                    if (k->as_dict()) stack.emplace_back(k, depth + 1);
                }
            }
        }
    }
    return found;
}

std::map<std::uint64_t, LabelRange> read_ranges(const InspectContext& ctx,
                                                const std::map<std::uint64_t, SObjectPtr>& dicts) {
    std::map<std::uint64_t, LabelRange> ranges;
    std::uint64_t prefix_total = 0;
    for (const auto& [start_index, obj] : dicts) {
        const SDict& d = *obj->as_dict();
        LabelRange range;
        if (SObjectPtr st = d.get("St")) {
            SObjectPtr v = resolve_or_fail(ctx, st);
            if (auto i = v->as_integer()) range.start = *i;
        }
        if (range.start < 1) range.start = 1;
        if (SObjectPtr p = d.get("P")) {
            SObjectPtr v = resolve_or_fail(ctx, p);
            const std::string* raw = v->as_name();
            if (!raw && v->as_string()) raw = &v->as_string()->bytes;
            if (raw) {
                if (raw->size() > kMaxRawPrefix) throw Failure{"a raw prefix exceeds 2050 bytes"};
                range.prefix = entry_text(ctx, d, "P").value_or(std::string());
            }
        }
        if (range.prefix.size() > kMaxLabel) throw Failure{"a decoded prefix exceeds 1024 UTF-8 bytes"};
        prefix_total = base::saturating_add(prefix_total, range.prefix.size());
        if (prefix_total > kMaxTotal) throw Failure{"decoded prefixes exceed 4 MiB in total"};
        if (SObjectPtr s = d.get("S")) {
            SObjectPtr v = resolve_or_fail(ctx, s);
            if (const std::string* n = v->as_name()) range.style = *n;
        }
        ranges.emplace(start_index, std::move(range));
    }
    return ranges;
}

}  // namespace

void apply_page_labels(const InspectContext& ctx, const SDict& catalog, DocumentSummary& summary) {
    SObjectPtr entry = catalog.get("PageLabels");
    if (!entry) return;
    std::vector<std::pair<std::size_t, std::string>> pending;
    std::vector<std::string> warnings;
    try {
        SObjectPtr root = resolve_or_fail(ctx, entry);
        if (!root->as_dict()) return;
        auto dicts = walk_tree(ctx, root, warnings);
        auto ranges = read_ranges(ctx, dicts);
        std::uint64_t label_total = 0;
        for (std::size_t i = 0; i < summary.pages.size(); ++i) {
            auto it = ranges.upper_bound(i);
            if (it == ranges.begin()) continue;
            --it;
            const std::uint64_t range_start = it->first;
            const LabelRange& range = it->second;
            const std::string style = range.style.value_or(std::string());
            const bool numbered = style.size() == 1 && std::string_view("DRrAa").find(style[0]) != std::string_view::npos;
            std::uint64_t number = 0;
            if (numbered) {
                const std::uint64_t offset = i - range_start;
                const auto start = static_cast<std::uint64_t>(range.start);
                if (offset > std::numeric_limits<std::uint64_t>::max() - start) throw Failure{"a page number overflows"};
                number = offset + start;
            }
            const std::size_t room = kMaxLabel - range.prefix.size();
            std::optional<std::string> numeric;
            if (!numbered)
                numeric = std::string();
            else if (style == "D")
                numeric = std::to_string(number);
            else if (style == "R" || style == "r")
                numeric = cos::to_roman(number, room);
            else
                numeric = cos::page_label_letters(number, room);
            if (!numeric || numeric->size() > room) {
                std::string w = "labels from page " + std::to_string(range_start + 1) + " exceed " +
                                std::to_string(kMaxLabel) + " UTF-8 bytes; those pages show their physical page numbers";
                if (std::find(warnings.begin(), warnings.end(), w) == warnings.end()) warnings.push_back(std::move(w));
                continue;
            }
            if (style == "R" || style == "A")
                for (char& c : *numeric)
                    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            std::string label = range.prefix + *numeric;
            if (label.empty()) continue;
            label_total = base::saturating_add(label_total, label.size());
            if (label_total > kMaxTotal) throw Failure{"custom labels exceed 4 MiB in total"};
            pending.emplace_back(i, std::move(label));
        }
    } catch (const Failure& f) {
        summary.warnings.push_back("Page labels were skipped: " + f.message + "; using physical page numbers.");
        return;
    }
    for (auto& [i, label] : pending) summary.pages[i].label = std::move(label);
    for (auto& w : warnings) summary.warnings.push_back(std::move(w));
}

}  // namespace zantorel::render
