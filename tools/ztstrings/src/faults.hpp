// The checks of one catalogue entry against its English source.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zantorel::ztstrings {

// (context, source) pairs a language keeps equal to the source or in Latin letters.
using KeptList = std::set<std::pair<std::string, std::string>>;

// The lines of kept/<code>.tsv: context<TAB>source<TAB>reason, "#" comments; faulty
// lines are added to `faults`.
KeptList read_kept(std::string_view text, std::vector<std::string>& faults);

// The faulty lines of glossary/<code>.tsv: term<TAB>translation<TAB>note, "#" comments.
std::vector<std::string> glossary_faults(std::string_view text);

class Transliteration;

class EntryChecker {
public:
    EntryChecker(std::string code, KeptList kept);
    ~EntryChecker();
    EntryChecker(const EntryChecker&) = delete;
    EntryChecker& operator=(const EntryChecker&) = delete;

    // The faults of one accepted entry (the reader's own rules passed already); the
    // characters it shows are added to `chars` for the font check.
    std::vector<std::string> faults(const std::string& context, const std::string& source,
                                    const std::string& translation, std::set<char32_t>& chars) const;

private:
    void text_faults(const std::string& source, const std::string& translation, std::vector<std::string>& out,
                     std::set<char32_t>& chars) const;
    void review_faults(const std::string& context, const std::string& source, const std::string& english,
                       const std::string& translation, std::vector<std::string>& out) const;
    void script_faults(const std::string& translation, std::vector<std::string>& out) const;
    void calendar_faults(const std::string& context, const std::string& source, const std::string& translation,
                         std::vector<std::string>& out) const;

    std::string code_;
    KeptList kept_;
    mutable std::unique_ptr<Transliteration> script_;
};

}  // namespace zantorel::ztstrings
