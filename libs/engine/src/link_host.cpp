// The host of a web address as the link prompt shows it, with the mixed-alphabet
// verdict: the Highly Restrictive level of Unicode Technical Standard #39, label by label.
#include <unicode/uscript.h>

#include <algorithm>

#include "text_util.hpp"
#include "url.hpp"
#include "zantorel/engine/links.hpp"

namespace zantorel::engine {

namespace {

using Kind = AugmentedScript::Kind;

std::vector<UScriptCode> script_extensions(char32_t c) {
    std::vector<UScriptCode> codes(8);
    UErrorCode err = U_ZERO_ERROR;
    int32_t n = uscript_getScriptExtensions(static_cast<UChar32>(c), codes.data(), static_cast<int32_t>(codes.size()), &err);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
        codes.resize(static_cast<std::size_t>(n));
        err = U_ZERO_ERROR;
        n = uscript_getScriptExtensions(static_cast<UChar32>(c), codes.data(), n, &err);
    }
    if (U_FAILURE(err)) return {};
    codes.resize(static_cast<std::size_t>(n));
    return codes;
}

bool contains(const ScriptSet& set, AugmentedScript element) {
    return std::find(set.begin(), set.end(), element) != set.end();
}

std::optional<ScriptSet> resolve(std::string_view text, std::optional<AugmentedScript> skip) {
    const std::u32string chars = code_points(text);
    std::optional<ScriptSet> resolved;
    std::size_t pos = 0;
    while (auto set = next_augmented_scripts(chars, pos)) {
        if (skip && contains(*set, *skip)) continue;
        if (!resolved) {
            resolved = std::move(*set);
            continue;
        }
        std::erase_if(*resolved, [&](AugmentedScript element) { return !contains(*set, element); });
    }
    return resolved;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) { return ascii_lower(a) == b; }

}  // namespace

std::optional<ScriptSet> augmented_scripts(char32_t c) {
    const auto codes = script_extensions(c);
    ScriptSet out;
    for (UScriptCode code : codes) {
        if (code == USCRIPT_COMMON || code == USCRIPT_INHERITED) return std::nullopt;
        out.push_back(AugmentedScript::of(static_cast<std::uint16_t>(code)));
        switch (code) {
            case USCRIPT_HAN:
                out.push_back(AugmentedScript::combined(Kind::Jpan));
                out.push_back(AugmentedScript::combined(Kind::Kore));
                out.push_back(AugmentedScript::combined(Kind::Hanb));
                break;
            case USCRIPT_HIRAGANA:
            case USCRIPT_KATAKANA: out.push_back(AugmentedScript::combined(Kind::Jpan)); break;
            case USCRIPT_HANGUL: out.push_back(AugmentedScript::combined(Kind::Kore)); break;
            case USCRIPT_BOPOMOFO: out.push_back(AugmentedScript::combined(Kind::Hanb)); break;
            default: break;
        }
    }
    return out;
}

std::optional<ScriptSet> next_augmented_scripts(std::u32string_view text, std::size_t& pos) {
    while (pos < text.size())
        if (auto set = augmented_scripts(text[pos++])) return set;
    return std::nullopt;
}

std::optional<ScriptSet> resolved_scripts(std::string_view text) { return resolve(text, std::nullopt); }

std::optional<ScriptSet> resolved_scripts_without(std::string_view text, AugmentedScript skip) {
    return resolve(text, skip);
}

bool label_is_highly_restrictive(std::string_view label) {
    const auto resolved = resolved_scripts(label);
    if (!resolved || !resolved->empty()) return true;
    // Latin may join Han with Hiragana and Katakana, Han with Hangul, or Han with Bopomofo.
    const auto without_latin = resolved_scripts_without(label, AugmentedScript::of(AugmentedScript::kLatin));
    return without_latin && std::any_of(without_latin->begin(), without_latin->end(),
                                        [](AugmentedScript s) { return s.kind != Kind::Script; });
}

bool host_mixes_scripts(std::string_view ascii_host) {
    const UnicodeDomain unicode = domain_to_unicode(ascii_host);
    if (unicode.errors) return true;
    const auto unicode_labels = split_at_dots(unicode.text);
    return !std::all_of(unicode_labels.begin(), unicode_labels.end(), label_is_highly_restrictive);
}

std::optional<std::string_view> web_authority(std::string_view address) {
    const auto parts = split_at_colon(address);
    if (!parts) return std::nullopt;
    if (!equals_ignoring_ascii_case(parts->before, "http") && !equals_ignoring_ascii_case(parts->before, "https"))
        return std::nullopt;
    if (!parts->after.starts_with("//")) return std::nullopt;
    const std::string_view rest = parts->after.substr(2);
    return rest.substr(0, rest.find_first_of("/?#\\"));
}

std::optional<std::string_view> raw_link_host(std::string_view address) {
    const auto authority = web_authority(address);
    if (!authority) return std::nullopt;
    const auto at = authority->rfind('@');
    std::string_view host = at == std::string_view::npos ? *authority : authority->substr(at + 1);
    if (host.starts_with('[')) {
        const auto close = host.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = host.substr(0, close + 1);
    } else {
        host = host.substr(0, host.find(':'));
    }
    if (host.empty()) return std::nullopt;
    return host;
}

std::optional<LinkHost> describe_link_host(std::string_view address) {
    if (!raw_link_host(address)) return std::nullopt;
    const auto url = parse_url(address);
    if (!url || !url->host) return std::nullopt;
    LinkHost out{url->host->text};
    const auto ascii_labels = split_at_dots(out.host);
    out.international = std::any_of(ascii_labels.begin(), ascii_labels.end(),
                                    [](std::string_view label) { return label.starts_with("xn--"); });
    if (!out.international) return out;
    out.mixed_scripts = host_mixes_scripts(out.host);
    return out;
}

}  // namespace zantorel::engine
