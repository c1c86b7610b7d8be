// The navigation commands of ztorganize: page labels, page boxes, the initial view
// and bookmarks. Without an edit each lists what the document has.
#include <cstdio>
#include <string>

#include "cli.hpp"
#include "page_list.hpp"
#include "zantorel/organize/boxes.hpp"
#include "zantorel/organize/labels.hpp"
#include "zantorel/organize/outline.hpp"
#include "zantorel/organize/view.hpp"

using namespace zantorel;
using namespace zantorel::organize;

namespace ztorganize {

namespace {

std::optional<LabelStyle> style_named(const std::string& name) {
    if (name == "none") return LabelStyle::NoNumber;
    if (name.size() == 1 && std::string("DRrAa").find(name) != std::string::npos) return label_style_from_name(name);
    return std::nullopt;
}

std::optional<PageBoxKind> box_kind_named(const std::string& name) {
    const char* names[] = {"media", "crop", "bleed", "trim", "art"};
    for (std::uint8_t i = 0; i < 5; ++i)
        if (name == names[i]) return page_box_kind_from_mode(i);
    return std::nullopt;
}

// "2.1" (1-based) as a 0-based path; "-" is the root.
std::optional<BookmarkPath> path_named(const std::string& text) {
    BookmarkPath path;
    if (text == "-") return path;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        auto n = parse_value<std::uint64_t>(text.substr(start, dot - start));
        if (!n || *n == 0) return std::nullopt;
        path.push_back(*n - 1);
        start = dot + 1;
    }
    return path;
}

std::string path_text(const BookmarkPath& path) {
    if (path.empty()) return "-";
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) out += (i ? "." : "") + std::to_string(path[i] + 1);
    return out;
}

// A 1-based number argument as a 0-based index (0 stays 0).
std::optional<std::uint64_t> index_named(const std::string& text) {
    auto n = parse_value<std::uint64_t>(text);
    if (!n) return std::nullopt;
    return *n == 0 ? 0 : *n - 1;
}

std::string rect_text(const geom::Rect& r) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%g %g %g %g", r.x0, r.y0, r.x1, r.y1);
    return buf;
}

bool apply_view_options(const Args& args, InitialView& view) {
    if (auto mode = args.option("mode")) {
        const char* modes[] = {"none", "outlines", "thumbs", "attachments", "oc"};
        view.full_screen = *mode == "fullscreen";
        bool known = view.full_screen;
        for (std::uint8_t i = 0; i < 5; ++i)
            if (*mode == modes[i]) {
                view.page_mode = static_cast<PageMode>(i);
                known = true;
            }
        if (!known) return false;
    }
    if (auto layout = args.option("layout")) {
        const char* layouts[] = {"unset", "SinglePage", "OneColumn", "TwoPageLeft", "TwoColumnLeft", "TwoPageRight",
                                 "TwoColumnRight"};
        bool known = false;
        for (std::uint8_t i = 0; i < 7; ++i)
            if (*layout == layouts[i]) {
                view.page_layout = static_cast<PageLayout>(i);
                known = true;
            }
        if (!known) return false;
    }
    if (auto page = args.option("page")) {
        auto index = index_named(*page);
        if (!index) return false;
        view.open_page = *index;
    }
    if (auto zoom = args.option("zoom")) {
        const std::pair<const char*, OpenZoom::Kind> zooms[] = {
            {"default", OpenZoom::Kind::Default}, {"actual", OpenZoom::Kind::ActualSize},
            {"fit", OpenZoom::Kind::FitPage},     {"width", OpenZoom::Kind::FitWidth},
            {"height", OpenZoom::Kind::FitHeight}, {"visible", OpenZoom::Kind::FitVisible}};
        bool known = false;
        for (const auto& [name, kind] : zooms)
            if (*zoom == name) {
                view.open_zoom = OpenZoom{kind, 100};
                known = true;
            }
        if (!known) {
            auto percent = parse_numbers(*zoom);
            if (!percent || percent->size() != 1) return false;
            view.open_zoom = OpenZoom{OpenZoom::Kind::Percent, percent->front()};
        }
    }
    if (auto lang = args.option("lang")) view.lang = *lang;
    if (auto flags = args.option("flags")) {
        const std::pair<const char*, bool InitialView::*> names[] = {
            {"fit-window", &InitialView::fit_window},       {"center-window", &InitialView::center_window},
            {"display-title", &InitialView::display_doc_title}, {"hide-menubar", &InitialView::hide_menubar},
            {"hide-toolbar", &InitialView::hide_toolbar},   {"hide-ui", &InitialView::hide_window_ui},
            {"rtl", &InitialView::right_to_left}};
        for (const auto& [name, field] : names) view.*field = false;
        std::string_view list = *flags;
        while (!list.empty()) {
            const std::string_view flag = list.substr(0, list.find(','));
            list = flag.size() < list.size() ? list.substr(flag.size() + 1) : std::string_view();
            bool known = false;
            for (const auto& [name, field] : names)
                if (flag == name) {
                    view.*field = true;
                    known = true;
                }
            if (!known && !flag.empty()) return false;
        }
    }
    return true;
}

void print_view(const InitialView& v) {
    const char* modes[] = {"none", "outlines", "thumbs", "attachments", "oc"};
    const char* layouts[] = {"unset", "SinglePage", "OneColumn", "TwoPageLeft", "TwoColumnLeft", "TwoPageRight",
                             "TwoColumnRight"};
    const char* zooms[] = {"default", "actual", "fit", "width", "height", "visible", "percent"};
    std::printf("mode: %s\nlayout: %s\nlang: %s\nopen page: %llu\nzoom: %s",
                v.full_screen ? "fullscreen" : modes[static_cast<int>(v.page_mode)],
                layouts[static_cast<int>(v.page_layout)], v.lang.value_or("-").c_str(),
                static_cast<unsigned long long>(v.open_page + 1), zooms[static_cast<int>(v.open_zoom.kind)]);
    if (v.open_zoom.kind == OpenZoom::Kind::Percent) std::printf(" %g", v.open_zoom.percent);
    std::printf("\nflags:%s%s%s%s%s%s%s\n", v.fit_window ? " fit-window" : "", v.center_window ? " center-window" : "",
                v.display_doc_title ? " display-title" : "", v.hide_menubar ? " hide-menubar" : "",
                v.hide_toolbar ? " hide-toolbar" : "", v.hide_window_ui ? " hide-ui" : "", v.right_to_left ? " rtl" : "");
}

}  // namespace

int run_labels(const Args& args) {
    const auto& p = args.positional;
    if (p.size() != 1 && p.size() != 4) return usage();
    if (p.size() == 1) {
        auto doc = open_pdf(p[0], args.option("password"));
        if (!doc) return kFailed;
        auto labels = page_label_texts(*doc);
        if (!labels) return fail(labels.error().message());
        for (std::size_t i = 0; i < labels->size(); ++i) std::printf("%zu\t%s\n", i + 1, (*labels)[i].c_str());
        return 0;
    }
    const std::size_t dash = p[1].find('-');
    auto first = index_named(p[1].substr(0, dash));
    auto last = dash == std::string::npos ? first : index_named(p[1].substr(dash + 1));
    auto style = style_named(p[2]);
    auto start = zantorel::tools::parse_value<std::uint32_t>(args.option("start").value_or("1"));
    if (!first || !last || !style || !start) return usage();
    auto doc = open_pdf(p[0], args.option("password"));
    if (!doc) return kFailed;
    if (auto set = set_page_labels(*doc, *first, *last, *style, args.option("prefix").value_or(""), *start); !set)
        return fail(set.error().message());
    return save_pdf(*doc, p[3]) ? 0 : kFailed;
}

int run_boxes(const Args& args) {
    const auto& p = args.positional;
    if (p.size() != 1 && p.size() != 5 && p.size() != 6) return usage();
    if (p.size() > 1 && !is_page_list(p[1])) return usage();
    auto doc = open_pdf(p[0], args.option("password"));
    if (!doc) return kFailed;
    if (p.size() == 1) {
        auto boxes = page_boxes(*doc);
        if (!boxes) return fail(boxes.error().message());
        for (std::size_t i = 0; i < boxes->size(); ++i) {
            const PageBoxes& b = (*boxes)[i];
            std::printf("%zu\tmedia %s\tcrop %s\tbleed %s\ttrim %s\tart %s\n", i + 1, rect_text(b.media).c_str(),
                        rect_text(b.crop).c_str(), rect_text(b.bleed).c_str(), rect_text(b.trim).c_str(),
                        rect_text(b.art).c_str());
        }
        return 0;
    }
    auto pages = pages_of(*doc, p[1]);
    if (!pages) return kFailed;
    auto kind = box_kind_named(p[2]);
    if (!kind) return usage();
    BoxChange change = BoxRemove{};
    if (p[3] != "remove") {
        auto values = p.size() == 6 ? parse_numbers(p[4]) : std::nullopt;
        if (!values || values->size() != 4 || (p[3] != "rect" && p[3] != "margins")) return usage();
        const auto& v = *values;
        change = box_change_from_selector(p[3] == "rect" ? 1 : 2, v[0], v[1], v[2], v[3]);
    } else if (p.size() != 5) {
        return usage();
    }
    if (auto set = set_page_boxes(*doc, *pages, *kind, change); !set) return fail(set.error().message());
    return save_pdf(*doc, p.back()) ? 0 : kFailed;
}

int run_view(const Args& args) {
    const auto& p = args.positional;
    if (p.size() != 1 && p.size() != 2) return usage();
    // The options are read once over a blank view before the file is opened.
    InitialView blank;
    if (p.size() == 2 && !apply_view_options(args, blank)) return usage();
    auto doc = open_pdf(p[0], args.option("password"));
    if (!doc) return kFailed;
    InitialView view = read_initial_view(*doc);
    if (p.size() == 1) {
        print_view(view);
        return 0;
    }
    if (!apply_view_options(args, view)) return usage();
    if (auto written = write_initial_view(*doc, view); !written) return fail(written.error().message());
    return save_pdf(*doc, p[1]) ? 0 : kFailed;
}

int run_bookmarks(const Args& args) {
    const auto& p = args.positional;
    if (p.empty()) return usage();
    const auto depth = parse_value<std::uint64_t>(args.option("depth").value_or("32"));
    if (!depth) return usage();
    auto doc = open_pdf(p[0], args.option("password"));
    if (!doc) return kFailed;
    if (p.size() == 1) {
        for (const Bookmark& b : read_bookmarks(*doc, *depth, 0, kNoLimit).items)
            std::printf("%s\t%s\t%s%s\n", path_text(b.path).c_str(),
                        b.page ? std::to_string(*b.page + 1).c_str() : "-", b.open ? "+" : "", b.title.c_str());
        return 0;
    }
    const std::string& edit = p[1];
    OutlineResult<void> done;
    auto needs = [&](std::size_t n) { return p.size() == n; };
    if (edit == "add" && needs(7)) {
        auto parent = path_named(p[2]);
        auto position = index_named(p[3]);
        auto page = index_named(p[5]);
        if (!parent || !position || !page) return usage();
        auto added = add_bookmark(*doc, *parent, *position, p[4], *page);
        if (!added) return fail(added.error().message());
        std::printf("%s\n", path_text(*added).c_str());
    } else if (edit == "rename" && needs(5)) {
        auto path = path_named(p[2]);
        if (!path) return usage();
        done = rename_bookmark(*doc, *path, p[3]);
    } else if (edit == "delete" && needs(4)) {
        auto path = path_named(p[2]);
        if (!path) return usage();
        done = delete_bookmark(*doc, *path);
    } else if (edit == "move" && needs(6)) {
        auto path = path_named(p[2]);
        auto parent = path_named(p[3]);
        auto position = index_named(p[4]);
        if (!path || !parent || !position) return usage();
        auto moved = move_bookmark(*doc, *path, *parent, *position);
        if (!moved) return fail(moved.error().message());
        std::printf("%s\n", path_text(*moved).c_str());
    } else if (edit == "dest" && needs(5)) {
        auto path = path_named(p[2]);
        auto page = index_named(p[3]);
        if (!path || !page) return usage();
        done = set_bookmark_destination(*doc, *path, *page);
    } else {
        return usage();
    }
    if (!done) return fail(done.error().message());
    return save_pdf(*doc, p.back()) ? 0 : kFailed;
}

}  // namespace ztorganize
