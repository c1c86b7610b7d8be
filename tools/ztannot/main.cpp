// ztannot appearance IN.pdf PAGE INDEX
//   The appearance the comment generator draws for the comment at 0-based position
//   INDEX of page PAGE's Annots (pages count from 1): the form's dictionary and its
//   decoded content, or "no appearance" and why.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/error.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/writer.hpp"

namespace {

namespace annot = zantorel::annot;
namespace cos = zantorel::cos;

constexpr int kDrawn = 0;
constexpr int kNotDrawn = 1;
constexpr int kUsage = 2;
constexpr int kFailed = 3;

int usage() {
    std::fputs(
        "usage: ztannot appearance IN.pdf PAGE INDEX\n"
        "  the generated appearance of the comment at position INDEX (from 0) of page PAGE's Annots (from 1)\n"
        "  exit status: 0 drawn, 1 no appearance, 2 usage, 3 failure\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztannot: %s\n", message.c_str());
    return kFailed;
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The dictionary at a position of the page's Annots, or the comment layer's refusal.
annot::AnnotResult<cos::Dictionary> comment_at(const cos::Document& doc, std::uint64_t page, std::uint64_t index) {
    const auto pages = annot::annot_page_ids(doc);
    if (!pages) return std::unexpected(pages.error());
    if (page >= pages->size()) return std::unexpected(annot::AnnotError::page_missing(page));
    const cos::Dictionary page_dict = annot::dictionary_of(doc, (*pages)[page].number);
    const cos::Object* annots = page_dict.get("Annots");
    const cos::ObjectRef resolved = annots ? doc.resolve(*annots) : cos::make_ref(cos::Object());
    const cos::Array* items = resolved->as_array();
    if (!items || index >= items->size()) return std::unexpected(annot::AnnotError::no_comment(page, index));
    const cos::ObjectRef item = doc.resolve((*items)[index]);
    const cos::Dictionary* dict = item->as_dictionary();
    if (!dict) return std::unexpected(annot::AnnotError::message_text("the Annots entry is not a dictionary"));
    return *dict;
}

int run_appearance(const std::string& path, std::string_view page_text, std::string_view index_text) {
    const auto page = parse_number(page_text);
    const auto index = parse_number(index_text);
    if (!page || *page == 0 || !index) return usage();
    auto bytes = zantorel::base::read_file(path);
    if (!bytes) return fail(bytes.error());
    const auto doc = cos::Document::open(zantorel::base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return fail(path + ": " + doc.error().message());
    const auto dict = comment_at(*doc, *page - 1, *index);
    if (!dict) return fail(dict.error().message());

    const auto stream = annot::try_build_appearance(*dict);
    if (!stream) {
        std::printf("no appearance: %s\n", stream.error().reason.c_str());
        return kNotDrawn;
    }
    std::printf("%s\n", cos::serialize_object_text(cos::Object::from_dictionary(stream->dict)).c_str());
    const auto content = stream->decoded_data();
    if (!content) return fail(content.error().message());
    std::fwrite(content->data(), 1, content->size(), stdout);
    return kDrawn;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string_view(argv[1]) == "appearance") return run_appearance(argv[2], argv[3], argv[4]);
    return usage();
}
