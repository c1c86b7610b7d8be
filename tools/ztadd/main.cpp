// ztadd: lists, adds, edits, reorders and deletes the text and image items added to
// pages, and removes page decorations. Pages and items count from 1. A change is
// saved (as an incremental update where the file allows) only when it succeeded;
// --check then reads the saved file back and confirms the change is there.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "args.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/edit/added.hpp"
#include "zantorel/edit/marked.hpp"

namespace {

namespace edit = zantorel::edit;
namespace cos = zantorel::cos;
namespace base = zantorel::base;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage() {
    std::fputs(
        "usage: ztadd list FILE\n"
        "       ztadd text FILE PAGE X0,Y0,X1,Y1 TEXT OUT [--font FACE] [--size PT] [--colour R,G,B] [--align 0-3]\n"
        "       ztadd image FILE PAGE X0,Y0,X1,Y1 OBJ OUT [--crop L,B,R,T] [--turns N] [--flip h|v|hv]\n"
        "       ztadd edit FILE PAGE ITEM OUT [--rect X0,Y0,X1,Y1] [--text TEXT] [the options of text or image]\n"
        "       ztadd front|back|delete FILE PAGE ITEM OUT\n"
        "       ztadd unmark FILE header-footer|watermark|background OUT\n"
        "every change takes --check (read the saved file back and confirm the change)\n",
        stderr);
    return kUsage;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "ztadd: %s\n", message.c_str());
    return kFailed;
}

// A word of the command line that is not what its place takes: why, then the usage.
int refuse(const std::string& why) {
    std::fprintf(stderr, "ztadd: %s\n", why.c_str());
    return usage();
}

constexpr std::string_view kOptions[] = {"font", "size", "colour", "align", "crop", "turns", "flip", "rect", "text"};
constexpr std::string_view kFlags[] = {"check"};

using zantorel::tools::Args;
using zantorel::tools::parse_numbers;
using zantorel::tools::parse_position;
using zantorel::tools::parse_value;

std::optional<zantorel::geom::Rect> parse_rect(std::string_view text) {
    auto v = parse_numbers(text, 4);
    if (!v) return std::nullopt;
    return zantorel::geom::Rect{(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
}

std::optional<cos::Document> open_pdf(const std::string& path) {
    auto bytes = base::read_file(path);
    if (!bytes) {
        fail(bytes.error());
        return std::nullopt;
    }
    auto doc = cos::Document::open(base::SharedBytes(std::move(*bytes)), std::nullopt);
    if (!doc) {
        fail(path + ": " + doc.error().message());
        return std::nullopt;
    }
    return std::move(*doc);
}

bool save_pdf(const cos::Document& doc, const std::string& path) {
    auto bytes = doc.save(cos::SaveOptions::defaults());
    if (!bytes) return fail(path + ": " + bytes.error().message()), false;
    if (auto written = base::write_file_atomic(path, *bytes); !written) return fail(written.error()), false;
    return true;
}

std::string quoted_text(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\n') out += "\\n";
        else if (c == '"' || c == '\\') (out += '\\') += c;
        else out += c;
    }
    return out + "\"";
}

std::string describe(const edit::ListedAddedItem& listed) {
    const auto n = [](double x) { return edit::format_number(x); };
    const zantorel::geom::Rect r = listed.item.rect();
    std::string out = "rect " + n(r.x0) + " " + n(r.y0) + " " + n(r.x1) + " " + n(r.y1);
    if (const edit::AddedText* t = listed.item.text()) {
        out = "text " + quoted_text(t->text) + " " + out + " size " + n(t->size) + " " +
              std::string(edit::standard_font_name(t->family, t->bold, t->italic)) + " colour " + n(t->color[0]) +
              "," + n(t->color[1]) + "," + n(t->color[2]) + " align " + std::to_string(t->align);
    } else {
        const edit::AddedImage& i = *listed.item.image();
        out = "image " + std::to_string(i.image.number) + " " + std::to_string(i.image.generation) + " " + out;
        if (i.quarter_turns) out += " turns " + std::to_string(i.quarter_turns);
        if (i.flip_h || i.flip_v) out += std::string(" flip ") + (i.flip_h ? "h" : "") + (i.flip_v ? "v" : "");
        if (std::ranges::any_of(i.crop, [](double v) { return v != 0; }))
            out += " crop " + n(i.crop[0]) + "," + n(i.crop[1]) + "," + n(i.crop[2]) + "," + n(i.crop[3]);
    }
    out += " stream " + std::to_string(listed.stream.number) + " " + std::to_string(listed.stream.generation);
    if (listed.behind) out += " behind";
    return out;
}

int run_list(const Args& args) {
    if (args.positional.size() != 1) return usage();
    auto doc = open_pdf(args.positional[0]);
    if (!doc) return kFailed;
    const edit::PageAdditions found = edit::collect_added_items(*doc);
    std::string decorations;
    for (edit::DecorationKind kind : found.decorations)
        decorations += (decorations.empty() ? "" : ", ") + std::string(edit::decoration_mark_name(kind));
    std::printf("decorations: %s\n", decorations.empty() ? "none" : decorations.c_str());
    std::uint64_t page = UINT64_MAX, index = 0;
    for (const edit::ListedAddedItem& item : found.items) {
        index = item.page == page ? index + 1 : 0;
        page = item.page;
        std::printf("page %llu item %llu: %s\n", static_cast<unsigned long long>(page + 1),
                    static_cast<unsigned long long>(index + 1), describe(item).c_str());
    }
    return 0;
}

// Applies the text options to a text item; false (after the usage) on a bad value.
bool apply_text_options(const Args& args, edit::AddedText& t) {
    if (auto face = args.option("font")) {
        const edit::StandardFace parsed = edit::parse_standard_font_name(*face);
        t.family = parsed.family;
        t.bold = parsed.bold;
        t.italic = parsed.italic;
    }
    if (auto size = args.option("size")) {
        auto v = parse_value<double>(*size);
        if (!v || !(*v > 0)) {
            refuse("not a font size: " + *size);
            return false;
        }
        t.size = *v;
    }
    if (auto colour = args.option("colour")) {
        auto v = parse_numbers(*colour, 3);
        if (!v) {
            refuse("not a colour R,G,B: " + *colour);
            return false;
        }
        t.color = {(*v)[0], (*v)[1], (*v)[2]};
    }
    if (auto align = args.option("align")) {
        auto v = parse_value<unsigned>(*align);
        if (!v || *v > 3) {
            refuse("not an alignment 0 to 3: " + *align);
            return false;
        }
        t.align = static_cast<std::uint8_t>(*v);
    }
    if (auto text = args.option("text")) t.text = *text;
    return true;
}

bool apply_image_options(const Args& args, edit::AddedImage& i) {
    if (auto crop = args.option("crop")) {
        auto v = parse_numbers(*crop, 4);
        if (!v) {
            refuse("not a crop L,B,R,T: " + *crop);
            return false;
        }
        i.crop = {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    }
    if (auto turns = args.option("turns")) {
        auto v = parse_value<unsigned>(*turns);
        if (!v) {
            refuse("not a number of quarter turns: " + *turns);
            return false;
        }
        i.quarter_turns = static_cast<std::uint8_t>(*v % 4);
    }
    if (auto flip = args.option("flip")) {
        if (*flip != "h" && *flip != "v" && *flip != "hv" && *flip != "none")
            {
            refuse("--flip takes h, v, hv or none");
            return false;
        }
        i.flip_h = flip->find('h') != std::string::npos;
        i.flip_v = flip->find('v') != std::string::npos;
    }
    return true;
}

// A change of one document: opened, changed, saved only on success, and with
// --check read back and confirmed by `confirm`.
int change(const Args& args, const std::string& in, const std::string& out,
           const std::function<edit::EditResult<void>(cos::Document&)>& apply,
           const std::function<std::optional<std::string>(const cos::Document&)>& confirm) {
    auto doc = open_pdf(in);
    if (!doc) return kFailed;
    if (auto applied = apply(*doc); !applied) return fail(applied.error().message());
    if (!save_pdf(*doc, out)) return kFailed;
    if (!args.flag("check")) return 0;
    auto reread = open_pdf(out);
    if (!reread) return kFailed;
    if (auto problem = confirm(*reread)) return fail("check: " + *problem);
    std::puts("check: ok");
    return 0;
}

std::optional<std::string> item_is(const cos::Document& doc, std::uint64_t page, std::uint64_t index,
                                   const edit::AddedItem& wanted) {
    auto found = edit::find_added_item(doc, page, index);
    if (!found) return found.error().message();
    const bool same_kind = found->item.is_text() == wanted.is_text();
    if (!same_kind) return "the item's kind differs";
    if (wanted.text() && found->item.text()->text != wanted.text()->text) return "the item's text differs";
    if (wanted.image() && found->item.image()->image != wanted.image()->image) return "the item's image differs";
    return std::nullopt;
}

int run_add(const Args& args, bool text) {
    if (args.positional.size() != 5) return usage();
    const auto page = parse_position(args.positional[1]);
    const auto rect = parse_rect(args.positional[2]);
    if (!page) return refuse("not a page number: " + args.positional[1]);
    if (!rect) return refuse("not a rectangle X0,Y0,X1,Y1: " + args.positional[2]);
    std::optional<edit::AddedItem> item;
    if (text) {
        edit::AddedText t;
        t.text = args.positional[3];
        t.rect = *rect;
        if (!apply_text_options(args, t)) return kUsage;
        item = t;
    } else {
        const auto object = parse_value<std::uint32_t>(args.positional[3]);
        if (!object) return refuse("not an object number: " + args.positional[3]);
        edit::AddedImage i = edit::AddedImage::make(*rect, {*object, 0});
        if (!apply_image_options(args, i)) return kUsage;
        item = i;
    }
    std::uint64_t index = 0;
    return change(
        args, args.positional[0], args.positional[4],
        [&](cos::Document& doc) -> edit::EditResult<void> {
            if (item->image()) item->image()->image.generation = doc.generation(item->image()->image.number);
            auto added = edit::add_added_item(doc, *page, *item);
            if (!added) return std::unexpected(added.error());
            index = *added;
            std::printf("page %llu item %llu added\n", static_cast<unsigned long long>(*page + 1),
                        static_cast<unsigned long long>(index + 1));
            return {};
        },
        [&](const cos::Document& doc) { return item_is(doc, *page, index, *item); });
}

int run_edit(const Args& args) {
    if (args.positional.size() != 4) return usage();
    const auto page = parse_position(args.positional[1]);
    const auto index = parse_position(args.positional[2]);
    if (!page || !index) return refuse("pages and items count from 1");
    // The options are read over blank items before the file is opened.
    edit::AddedText blank_text;
    edit::AddedImage blank_image;
    if (const auto rect = args.option("rect"); rect && !parse_rect(*rect))
        return refuse("not a rectangle X0,Y0,X1,Y1: " + *rect);
    if (!apply_text_options(args, blank_text) || !apply_image_options(args, blank_image)) return kUsage;
    std::optional<edit::AddedItem> item;
    return change(
        args, args.positional[0], args.positional[3],
        [&](cos::Document& doc) -> edit::EditResult<void> {
            auto found = edit::find_added_item(doc, *page, *index);
            if (!found) return std::unexpected(found.error());
            item = found->item;
            if (auto rect = args.option("rect")) {
                auto r = parse_rect(*rect);
                if (!r) return edit::edit_failure("not a rectangle X0,Y0,X1,Y1: " + *rect);
                item = item->with_rect(*r);
            }
            const bool applied = item->text() ? apply_text_options(args, *item->text())
                                              : apply_image_options(args, *item->image());
            if (!applied) return edit::edit_failure("the options were not applied");
            return edit::update_added_item(doc, *page, *index, *item);
        },
        [&](const cos::Document& doc) { return item_is(doc, *page, *index, *item); });
}

int run_arrange(const Args& args, const std::string& command) {
    if (args.positional.size() != 4) return usage();
    const auto page = parse_position(args.positional[1]);
    const auto index = parse_position(args.positional[2]);
    if (!page || !index) return refuse("pages and items count from 1");
    std::size_t before = 0;
    cos::ObjectId moved;
    return change(
        args, args.positional[0], args.positional[3],
        [&](cos::Document& doc) -> edit::EditResult<void> {
            auto found = edit::find_added_item(doc, *page, *index);
            if (!found) return std::unexpected(found.error());
            before = edit::items_on_page(edit::list_added_items(doc), *page).size();
            moved = found->stream;
            if (command == "delete") return edit::delete_added_item(doc, *page, *index);
            return edit::set_added_item_behind(doc, *page, *index, command == "back");
        },
        [&](const cos::Document& doc) -> std::optional<std::string> {
            const auto items = edit::items_on_page(edit::list_added_items(doc), *page);
            if (command == "delete")
                return items.size() + 1 == before ? std::nullopt : std::optional<std::string>("the item is still listed");
            if (items.size() != before) return "the page lists another number of items";
            const edit::ListedAddedItem& end = command == "back" ? items.front() : items.back();
            if (end.behind != (command == "back") || end.stream == moved) return "the item did not move";
            return std::nullopt;
        });
}

int run_unmark(const Args& args) {
    if (args.positional.size() != 3) return usage();
    const std::map<std::string, edit::DecorationKind> kinds{{"header-footer", edit::DecorationKind::HeaderFooter},
                                                            {"watermark", edit::DecorationKind::Watermark},
                                                            {"background", edit::DecorationKind::Background}};
    auto kind = kinds.find(args.positional[1]);
    if (kind == kinds.end()) return usage();
    return change(
        args, args.positional[0], args.positional[2],
        [&](cos::Document& doc) -> edit::EditResult<void> {
            std::vector<std::uint64_t> pages(zantorel::content::list_pages(doc).size());
            for (std::size_t i = 0; i < pages.size(); ++i) pages[i] = i;
            auto removed = edit::remove_decorations(doc, pages, kind->second);
            if (!removed) return std::unexpected(removed.error());
            if (*removed == 0) return edit::edit_failure("there is nothing to remove");
            std::printf("%llu removed\n", static_cast<unsigned long long>(*removed));
            return {};
        },
        [&](const cos::Document& doc) -> std::optional<std::string> {
            const auto left = edit::collect_added_items(doc).decorations;
            if (std::ranges::find(left, kind->second) != left.end()) return "a decoration of that kind is left";
            return std::nullopt;
        });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    auto args = zantorel::tools::parse_args(argc, argv, 2, kOptions, kFlags);
    if (!args) return usage();
    if (command == "list") return run_list(*args);
    if (command == "text") return run_add(*args, true);
    if (command == "image") return run_add(*args, false);
    if (command == "edit") return run_edit(*args);
    if (command == "front" || command == "back" || command == "delete") return run_arrange(*args, command);
    if (command == "unmark") return run_unmark(*args);
    return usage();
}
