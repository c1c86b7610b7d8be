// ztannot appearance IN.pdf PAGE INDEX
//   The appearance the comment generator draws for the comment at 0-based position
//   INDEX of page PAGE's Annots (pages count from 1): the form's dictionary and its
//   decoded content, or "no appearance" and why.
// ztannot list IN.pdf
//   The comment list in reading order, one tab-separated line per comment.
// ztannot links IN.pdf
//   The links of every page with their targets and looks, one line per link.
// ztannot display IN.pdf OUT.pdf
//   The copy of the document the display draws (generated appearances for comments
//   without one), saved in full; or "nothing to change".
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "args.hpp"
#include "zantorel/annot/appearance.hpp"
#include "zantorel/annot/links.hpp"
#include "zantorel/annot/list.hpp"
#include "zantorel/annot/redraw.hpp"
#include "zantorel/annot/error.hpp"
#include "zantorel/annot/pages.hpp"
#include "zantorel/annot/readers.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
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
        "  exit status: 0 drawn, 1 no appearance, 2 usage, 3 failure\n"
        "       ztannot list IN.pdf\n"
        "  the comments in reading order: page, index, object, subtype, rect, author, date, state, contents\n"
        "       ztannot links IN.pdf\n"
        "  the links: page, index, object, rect, target, border width, colour\n"
        "       ztannot display IN.pdf OUT.pdf\n"
        "  the copy the display draws, with appearances for the comments that lack one\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztannot: %s\n", message.c_str());
    return kFailed;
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
    const auto page = zantorel::tools::parse_position(page_text);
    const auto index = zantorel::tools::parse_value<std::uint64_t>(index_text);
    if (!page || !index) return usage();
    auto bytes = zantorel::base::read_file(path);
    if (!bytes) return fail(bytes.error());
    const auto doc = cos::Document::open(zantorel::base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return fail(path + ": " + doc.error().message());
    const auto dict = comment_at(*doc, *page, *index);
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

std::expected<cos::Document, std::string> open_document(const std::string& path) {
    auto bytes = zantorel::base::read_file(path);
    if (!bytes) return std::unexpected(bytes.error());
    auto doc = cos::Document::open(zantorel::base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) return std::unexpected(path + ": " + doc.error().message());
    return std::move(*doc);
}

// Tabs and line breaks of a text written as \t, \n and \r, so that one record stays one line.
std::string field(const std::optional<std::string>& text) {
    std::string out;
    for (char c : text.value_or("")) {
        if (c == '\t') out += "\\t";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\\') out += "\\\\";
        else out += c;
    }
    return out;
}

std::string object_text(const std::optional<cos::ObjectId>& id) {
    return id ? std::to_string(id->number) + " " + std::to_string(id->generation) : std::string("inline");
}

std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

int run_list(const std::string& path) {
    auto doc = open_document(path);
    if (!doc) return fail(doc.error());
    for (const annot::CommentListEntry& e : annot::list_comments(*doc)) {
        std::printf("%zu\t%zu\t%s\t%s\t%s %s %s %s\t%s\t%s\t%s\t%s\n", e.page + 1, e.index, object_text(e.id).c_str(),
                    e.subtype.c_str(), number(e.rect[0]).c_str(), number(e.rect[1]).c_str(), number(e.rect[2]).c_str(),
                    number(e.rect[3]).c_str(), field(e.author).c_str(), field(e.modified).c_str(),
                    field(e.state).c_str(), field(e.contents).c_str());
    }
    return 0;
}

std::string target_text(const annot::LinkTarget& target) {
    if (const auto* page = std::get_if<annot::LinkTarget::Page>(&target.value)) return "page " + std::to_string(page->page + 1);
    if (const auto* web = std::get_if<annot::LinkTarget::Web>(&target.value)) return "uri " + field(web->address);
    return "other " + field(std::get<annot::LinkTarget::Other>(target.value).description);
}

int run_links(const std::string& path) {
    auto doc = open_document(path);
    if (!doc) return fail(doc.error());
    for (const annot::LinkInfo& l : annot::list_links(*doc)) {
        std::printf("%zu\t%zu\t%s\t%s %s %s %s\t%s\t%s\t%s %s %s\n", l.page + 1, l.index, object_text(l.id).c_str(),
                    number(l.rect.x0).c_str(), number(l.rect.y0).c_str(), number(l.rect.x1).c_str(),
                    number(l.rect.y1).c_str(), target_text(l.target).c_str(),
                    l.style.border ? number(l.style.width).c_str() : "0", number(l.style.colour.r).c_str(),
                    number(l.style.colour.g).c_str(), number(l.style.colour.b).c_str());
    }
    return 0;
}

int run_display(const std::string& in, const std::string& out) {
    auto doc = open_document(in);
    if (!doc) return fail(doc.error());
    annot::AppearanceCache cache;
    const auto copy = annot::display_copy(*doc, cache);
    if (!copy) {
        std::puts("nothing to change");
        return 0;
    }
    auto bytes = cos::write_full(*copy, cos::SaveOptions{});
    if (!bytes) return fail(bytes.error().message());
    if (auto written = zantorel::base::write_file_atomic(out, *bytes); !written) return fail(written.error());
    std::printf("%llu appearances generated\n", static_cast<unsigned long long>(cache.misses));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (argc == 5 && command == "appearance") return run_appearance(argv[2], argv[3], argv[4]);
    if (argc == 3 && command == "list") return run_list(argv[2]);
    if (argc == 3 && command == "links") return run_links(argv[2]);
    if (argc == 4 && command == "display") return run_display(argv[2], argv[3]);
    return usage();
}
