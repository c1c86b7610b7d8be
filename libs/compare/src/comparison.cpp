// The changes between two word lists, and their report.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include "zantorel/compare/compare.hpp"

namespace zantorel::compare {
namespace {

// Gives each distinct word text its own token, shared by both lists, so tokens are
// equal exactly when texts are.
class WordIds {
public:
    std::vector<Token> tokens_of(std::span<const CompareWord> words) {
        std::vector<Token> tokens;
        tokens.reserve(words.size());
        for (const CompareWord& w : words) {
            const auto [it, added] = ids_.try_emplace(w.text, ids_.size());
            tokens.push_back(it->second);
        }
        return tokens;
    }

private:
    std::unordered_map<std::string_view, Token> ids_;
};

Box box_of(const CompareWord& w) { return {w.x0, w.y0, w.x1, w.y1}; }

// Whether a word continues the last area: on its line, close to its right edge and
// not starting left of it.
bool continues(const Box& area, const CompareWord& w) {
    const double h = w.y1 - w.y0;
    return std::max(h, 1.0) * 0.5 > std::abs(area.y0 - w.y0) && std::max(h, 4.0) * 2 > w.x0 - area.x1 &&
           w.x0 >= area.x0 - 1;
}

std::vector<Box> line_areas(const std::vector<const CompareWord*>& run) {
    std::vector<Box> areas;
    for (const CompareWord* w : run) {
        if (!areas.empty() && continues(areas.back(), *w)) {
            Box& a = areas.back();
            a = {std::min(a.x0, w->x0), std::min(a.y0, w->y0), std::max(a.x1, w->x1), std::max(a.y1, w->y1)};
        } else {
            areas.push_back(box_of(*w));
        }
    }
    return areas;
}

ChangeSide side_of(const std::vector<const CompareWord*>& run, const CompareWord* anchor_word) {
    ChangeSide side;
    for (const CompareWord* w : run) {
        if (!side.text.empty()) side.text += ' ';
        side.text += w->text;
    }
    if (!run.empty()) {
        side.page = run.front()->page;
    } else if (anchor_word) {
        side.page = anchor_word->page;
        side.anchor = box_of(*anchor_word);
    }
    side.areas = line_areas(run);
    return side;
}

// The word after a run, or the last word when the run reaches the end.
const CompareWord* anchor_word(std::span<const CompareWord> words, std::size_t next) {
    if (words.empty()) return nullptr;
    return next < words.size() ? &words[next] : &words.back();
}

ChangeKind kind_of(bool deleted, bool inserted) {
    if (deleted && inserted) return ChangeKind::Replaced;
    return deleted ? ChangeKind::Deleted : ChangeKind::Inserted;
}

std::uint8_t to_byte(double fraction) {
    return static_cast<std::uint8_t>(std::clamp(fraction * 255.0, 0.0, 255.0));
}

}  // namespace

std::string_view kind_name(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Inserted: return "Inserted";
        case ChangeKind::Deleted: return "Deleted";
        case ChangeKind::Replaced: return "Replaced";
    }
    return "Replaced";
}

Rgb kind_color(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Inserted: return {0.2, 0.75, 0.3};
        case ChangeKind::Deleted: return {0.9, 0.25, 0.25};
        case ChangeKind::Replaced: return {0.2, 0.45, 0.95};
    }
    return {0.2, 0.45, 0.95};
}

Rgb8 kind_color_bytes(ChangeKind kind) {
    const Rgb c = kind_color(kind);
    return {to_byte(c.r), to_byte(c.g), to_byte(c.b)};
}

std::size_t Comparison::count_of(ChangeKind kind) const {
    return static_cast<std::size_t>(std::ranges::count(changes, kind, &Change::kind));
}

std::string Comparison::report_text(std::string_view old_name, std::string_view new_name) const {
    const std::size_t replaced = count_of(ChangeKind::Replaced);
    const std::size_t inserted = count_of(ChangeKind::Inserted);
    const std::size_t deleted = count_of(ChangeKind::Deleted);
    const auto n = [](std::uint64_t v) { return std::to_string(v); };
    std::string out = "Compare Report\n\nOld file: " + std::string(old_name) + "\nNew file: " + std::string(new_name) +
                      "\n\n" + n(changes.size()) + " changes: " + n(replaced) + " replaced, " + n(inserted) +
                      " inserted, " + n(deleted) + " deleted.\n";
    if (changes.empty()) return out + "\nThe documents' text is identical.\n";
    for (std::size_t i = 0; i < changes.size(); ++i) {
        const Change& c = changes[i];
        out += "\n" + n(i + 1) + ". " + std::string(kind_name(c.kind)) + " (old page " + n(c.old_side.page + 1ULL) +
               ", new page " + n(c.new_side.page + 1ULL) + ")\n";
        if (!c.old_side.text.empty()) out += "   Old: " + c.old_side.text + "\n";
        if (!c.new_side.text.empty()) out += "   New: " + c.new_side.text + "\n";
    }
    return out;
}

Comparison compare_texts(std::span<const CompareWord> old_words, std::span<const CompareWord> new_words) {
    WordIds ids;
    const std::vector<Token> a = ids.tokens_of(old_words);
    const std::vector<Token> b = ids.tokens_of(new_words);
    std::vector<DiffOp> script;
    script.reserve(std::max(a.size(), b.size()));
    diff_sequences(a, b, script, 0);

    Comparison result;
    result.old_word_count = old_words.size();
    result.new_word_count = new_words.size();
    std::size_t i = 0, j = 0;
    for (std::size_t s = 0; s < script.size();) {
        if (script[s] == DiffOp::Equal) {
            ++i, ++j, ++s;
            continue;
        }
        std::vector<const CompareWord*> deleted, inserted;
        for (; s < script.size() && script[s] != DiffOp::Equal; ++s) {
            if (script[s] == DiffOp::Delete)
                deleted.push_back(&old_words[i++]);
            else
                inserted.push_back(&new_words[j++]);
        }
        Change change;
        change.kind = kind_of(!deleted.empty(), !inserted.empty());
        change.old_side = side_of(deleted, anchor_word(old_words, i));
        change.new_side = side_of(inserted, anchor_word(new_words, j));
        result.changes.push_back(std::move(change));
    }
    return result;
}

}  // namespace zantorel::compare
