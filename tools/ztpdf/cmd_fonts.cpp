// ztpdf fonts FILE PAGE [--password P]
//
// Lists every font resource of one page (pages count from 1) as the page-font reader
// sees it, then every text string of the page's content (and of the form XObjects it
// draws) decoded to Unicode, one line per text-showing operation:
//   font /F1 (7 0 R): Type1 "ABCDEF+CMR10" 1-byte subset tounicode
//   text /F1 Tj: Hello
// A TJ array's strings are joined; a gap wider than 0.2 em between two of them is
// shown as one space. Strings with a font that cannot be found are decoded with the
// fallback font.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "args.hpp"
#include "cmd_common_open.hpp"
#include "command.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"
#include "zantorel/fonts/pdf_font.hpp"

namespace {

using namespace zantorel;

constexpr int kMaxFormDepth = 8;

int usage() {
    std::fprintf(stderr, "usage: ztpdf fonts FILE PAGE [--password P]\n");
    return 2;
}

const char* code_space_text(const fonts::PdfFont& f) {
    switch (f.code_space.kind) {
        case fonts::CodeSpace::Kind::OneByte: return "1-byte";
        case fonts::CodeSpace::Kind::TwoByte: return "2-byte";
        case fonts::CodeSpace::Kind::Ranges: return "cmap-ranges";
    }
    return "";
}

struct Walker {
    const cos::Document& doc;
    std::set<std::uint32_t> forms_seen;

    std::optional<cos::Dictionary> fonts_of(const cos::Dictionary& resources) const {
        const cos::Object* fonts = resources.get("Font");
        return fonts ? doc.resolved_dictionary(*fonts) : std::nullopt;
    }

    void list_fonts(const cos::Dictionary& resources) const {
        auto fonts = fonts_of(resources);
        if (!fonts) return;
        for (const auto& [key, value] : *fonts) {
            std::string id = value.as_reference() ? " (" + value.as_reference()->to_string() + ")" : "";
            auto dict = doc.resolved_dictionary(value);
            if (!dict) {
                std::printf("font /%s%s: not a dictionary\n", key.c_str(), id.c_str());
                continue;
            }
            const auto f = fonts::PdfFont::load(doc, *dict);
            std::string subtype = "Type1";
            if (const cos::Object* v = dict->get("Subtype")) {
                const cos::ObjectRef resolved = doc.resolve(*v);
                if (auto n = resolved->as_name()) subtype = std::string(*n);
            }
            std::printf("font /%s%s: %s \"%s\" %s%s%s%s%s%s\n", key.c_str(), id.c_str(),
                        subtype.c_str(), f.name.c_str(), code_space_text(f),
                        f.subset ? " subset" : "", f.bold ? " bold" : "", f.italic ? " italic" : "",
                        dict->contains_key("ToUnicode") ? " tounicode" : "", f.legacy_indic ? " legacy-indic" : "");
        }
    }

    void show_text(const cos::Dictionary& resources, base::ByteView bytes, int depth) {
        auto parsed = content::parse_content(bytes);
        auto fonts = fonts_of(resources);
        std::map<std::string, fonts::PdfFont> cache;
        std::vector<std::string> stack;
        std::string current;
        auto font_for = [&](const std::string& name) -> const fonts::PdfFont& {
            auto it = cache.find(name);
            if (it != cache.end()) return it->second;
            std::optional<cos::Dictionary> dict;
            if (fonts)
                if (const cos::Object* v = fonts->get(name)) dict = doc.resolved_dictionary(*v);
            return cache.emplace(name, dict ? fonts::PdfFont::load(doc, *dict) : fonts::PdfFont::helvetica())
                .first->second;
        };
        for (const auto& op : parsed.operations) {
            if (op.is("q")) {
                stack.push_back(current);
            } else if (op.is("Q")) {
                if (!stack.empty()) current = stack.back(), stack.pop_back();
            } else if (op.is("Tf")) {
                if (auto n = op.name_operand(0)) current = std::string(*n);
            } else if (op.is("Tj") || op.is("'") || op.is("\"")) {
                if (op.operands.empty()) continue;
                const cos::PdfString* s = op.operands.back().as_string();
                if (!s) continue;
                std::printf("text /%s %s: %s\n", current.c_str(), op.op.c_str(), font_for(current).decode_text(s->view()).c_str());
            } else if (op.is("TJ")) {
                if (op.operands.empty() || !op.operands.back().as_array()) continue;
                const auto& f = font_for(current);
                std::string line;
                for (const auto& element : *op.operands.back().as_array()) {
                    if (const cos::PdfString* s = element.as_string()) line += f.decode_text(s->view());
                    else if (auto gap = element.as_f64(); gap && *gap < -200 && !line.empty() && line.back() != ' ')
                        line += ' ';
                }
                std::printf("text /%s TJ: %s\n", current.c_str(), line.c_str());
            } else if (op.is("Do") && depth < kMaxFormDepth) {
                auto name = op.name_operand(0);
                if (!name) continue;
                const cos::Object* xobjects = resources.get("XObject");
                auto dict = xobjects ? doc.resolved_dictionary(*xobjects) : std::nullopt;
                const cos::Object* entry = dict ? dict->get(*name) : nullptr;
                if (!entry) continue;
                if (auto ref = entry->as_reference()) {
                    if (!forms_seen.insert(ref->number).second) continue;
                }
                auto form = doc.resolve(*entry);
                const cos::Stream* stream = form->as_stream();
                if (!stream || stream->dict.get_name("Subtype") != std::optional<std::string_view>("Form")) continue;
                auto data = stream->decoded_data_limited(doc.decode_limit());
                if (!data) continue;
                const cos::Object* own = stream->dict.get("Resources");
                auto form_resources = own ? doc.resolved_dictionary(*own) : std::nullopt;
                show_text(form_resources ? *form_resources : resources, *data, depth + 1);
            }
        }
    }
};

int run(std::span<const std::string> args) {
    auto a = ztpdf::parse_open_args(args);
    if (!a || a->positional.size() != 1 || !a->flags.empty()) return usage();
    const std::optional<std::uint64_t> index = zantorel::tools::parse_position(a->positional[0]);
    if (!index) return usage();

    auto doc = ztpdf::open_document(*a, cos::kReadOnlyDecodeLimit);
    if (!doc) return 1;
    const auto pages = content::list_pages(*doc);
    if (*index >= pages.size()) {
        std::fprintf(stderr, "ztpdf: page %llu does not exist (the document has %zu pages)\n",
                     static_cast<unsigned long long>(*index + 1), pages.size());
        return 1;
    }
    const content::PageRef& page = pages[*index];
    const cos::Object* res = page.dict.get("Resources");
    const cos::Dictionary resources = res ? doc->resolved_dictionary(*res).value_or(cos::Dictionary{}) : cos::Dictionary{};

    Walker walker{*doc, {}};
    walker.list_fonts(resources);
    auto joined = content::load_page_content(*doc, page.dict);
    if (!joined) {
        std::fprintf(stderr, "ztpdf: %s\n", joined.error().message().c_str());
        return 1;
    }
    walker.show_text(resources, joined->bytes, 0);
    return 0;
}

ztpdf::Registration reg({"fonts", "FILE PAGE [--password P]", run});

}  // namespace
