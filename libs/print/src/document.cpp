#include "zantorel/print/document.hpp"

#include <unordered_map>

#include "zantorel/content/page.hpp"
#include "zantorel/cos/save.hpp"

namespace zantorel::print {

namespace {

using cos::Array;
using cos::Dictionary;
using cos::Object;
using cos::ObjectId;

// Content text: numbers and operators separated by single spaces.
class ContentText {
public:
    ContentText& numbers(std::initializer_list<double> values) {
        for (double v : values) word(format_pdf_number(v));
        return *this;
    }
    ContentText& matrix(const geom::Matrix& m) { return numbers({m.a, m.b, m.c, m.d, m.e, m.f}); }
    ContentText& word(std::string_view w) {
        if (!line_start_) text_.push_back(' ');
        text_.append(w);
        line_start_ = false;
        return *this;
    }
    ContentText& end_line() {
        text_.push_back('\n');
        line_start_ = true;
        return *this;
    }
    bool empty() const { return text_.empty(); }
    base::ByteView bytes() const { return base::as_bytes(text_); }
    std::string& text() { return text_; }

private:
    std::string text_;
    bool line_start_ = true;
};

Object reals(std::initializer_list<double> values) {
    Array out;
    for (double v : values) out.push_back(Object::real(v));
    return Object::array(std::move(out));
}

Object name(std::string_view n) { return Object::name(n); }

// The dictionary a value resolves to (not a stream's), or none.
std::optional<Dictionary> resolved_dictionary(const cos::Document& doc, const Object* value) {
    if (!value) return std::nullopt;
    const cos::ObjectRef resolved = doc.resolve(*value);
    if (resolved->kind() != cos::ObjectKind::Dictionary) return std::nullopt;
    return *resolved->as_dictionary();
}

// The integer and real elements of an array, taken as they stand.
std::vector<double> direct_numbers(const Array& array) {
    std::vector<double> out;
    for (const Object& e : array)
        if (e.kind() == cos::ObjectKind::Integer || e.kind() == cos::ObjectKind::Real) out.push_back(*e.as_f64());
    return out;
}

// Whether the annotation's flags and subtype let it print with these options.
bool annotation_prints(const Dictionary& annotation, const cos::Document& doc, CommentsAndForms annotations) {
    constexpr std::int64_t kHidden = 2, kPrint = 4;
    const Object* flags_value = annotation.get("F");
    const auto flags = flags_value ? doc.resolve(*flags_value)->as_integer() : std::nullopt;
    if (!flags || (*flags & kPrint) == 0 || (*flags & kHidden) != 0) return false;
    const std::string_view subtype = annotation.get_name("Subtype").value_or("");
    if (subtype == "Link" || subtype == "Popup") return false;
    if (subtype == "Widget") return true;
    if (subtype == "Stamp")
        return annotations == CommentsAndForms::DocumentAndMarkups ||
               annotations == CommentsAndForms::DocumentAndStamps;
    return annotations == CommentsAndForms::DocumentAndMarkups;
}

// The reference to the annotation's normal appearance stream: /AP /N itself, or the
// entry of /N that /AS names when /N is a dictionary of states.
std::optional<ObjectId> normal_appearance(const Dictionary& annotation, const cos::Document& doc) {
    const auto ap = resolved_dictionary(doc, annotation.get("AP"));
    const Object* n = ap ? ap->get("N") : nullptr;
    if (!n) return std::nullopt;
    if (const auto states = resolved_dictionary(doc, n)) {
        const auto state = annotation.get_name("AS");
        const Object* chosen = state ? states->get(*state) : nullptr;
        return chosen ? chosen->as_reference() : std::nullopt;
    }
    return n->as_reference();
}

// One annotation drawn in a page form: its appearance and where it goes.
struct DrawnAnnotation {
    ObjectId appearance;
    geom::Matrix placement;  // the appearance box onto the annotation rectangle
};

std::optional<DrawnAnnotation> drawn_annotation(const Object& element, const cos::Document& doc,
                                                CommentsAndForms annotations) {
    const auto annotation = resolved_dictionary(doc, &element);
    if (!annotation || !annotation_prints(*annotation, doc, annotations)) return std::nullopt;
    const Object* rect_value = annotation->get("Rect");
    const cos::ObjectRef rect_object = rect_value ? doc.resolve(*rect_value) : nullptr;
    const Array* rect_array = rect_object ? rect_object->as_array() : nullptr;
    if (!rect_array) return std::nullopt;
    const std::vector<double> rect = direct_numbers(*rect_array);
    if (rect.size() != 4) return std::nullopt;
    const auto appearance = normal_appearance(*annotation, doc);
    if (!appearance) return std::nullopt;

    const cos::ObjectRef stream = doc.get_object(appearance->number);
    const Dictionary* form = stream->as_dictionary();
    if (!form) return std::nullopt;
    const auto bbox = read_number_array(*form, "BBox", doc);
    if (!bbox || bbox->size() != 4) return std::nullopt;
    geom::Matrix matrix;
    if (const auto m = read_number_array(*form, "Matrix", doc); m && m->size() == 6)
        matrix = {(*m)[0], (*m)[1], (*m)[2], (*m)[3], (*m)[4], (*m)[5]};
    const geom::Rect box = geom::Rect{(*bbox)[0], (*bbox)[1], (*bbox)[2], (*bbox)[3]}.transform(matrix);
    if (!(box.width() > 0) || !(box.height() > 0)) return std::nullopt;

    const double rx0 = std::min(rect[0], rect[2]), rx1 = std::max(rect[0], rect[2]);
    const double ry0 = std::min(rect[1], rect[3]), ry1 = std::max(rect[1], rect[3]);
    const double sx = (rx1 - rx0) / box.width(), sy = (ry1 - ry0) / box.height();
    return DrawnAnnotation{*appearance, {sx, 0, 0, sy, rx0 - box.x0 * sx, ry0 - box.y0 * sy}};
}

// The page's content streams decoded (leniently, as the page view shows them) and
// joined, each followed by a line feed; streams that do not decode are left out.
void append_page_content(std::string& out, const Dictionary& page, const cos::Document& doc) {
    const Object* contents = page.get("Contents");
    if (!contents) return;
    const cos::ObjectRef resolved = doc.resolve(*contents);
    auto append = [&](const Object& element) {
        const cos::ObjectRef object = doc.resolve(element);
        const cos::Stream* stream = object->as_stream();
        if (!stream) return;
        auto decoded = stream->decoded_data();
        if (!decoded) return;
        out.append(base::as_chars(*decoded));
        out.push_back('\n');
    };
    if (const Array* streams = resolved->as_array())
        for (const Object& element : *streams) append(element);
    else
        append(*resolved);
}

// Builds the print-ready PDF on a copy of the document.
class PrintDocumentBuilder {
public:
    PrintDocumentBuilder(const cos::Document& source, std::vector<content::PageRef> pages, const PrintOptions& options)
        : copy_(source), pages_(std::move(pages)), options_(options) {}

    PrintResult<base::ByteVec> build(const std::vector<PrintSheet>& sheets) {
        const auto tree = copy_.add_object(Object::null());
        if (!tree) return no_number_left();
        Array kids;
        kids.reserve(sheets.size());
        for (const PrintSheet& sheet : sheets) {
            auto page = add_sheet(sheet, *tree);
            if (!page) return std::unexpected(page.error());
            kids.push_back(Object::reference(*page));
        }
        Dictionary node;
        node.append_unchecked("Type", name("Pages"));
        node.append_unchecked("Count", Object::from_i64(static_cast<std::int64_t>(kids.size())));
        node.append_unchecked("Kids", Object::array(std::move(kids)));
        copy_.set_object(tree->number, tree->generation, Object::from_dictionary(std::move(node)));
        if (auto root = set_new_catalog(*tree); !root) return std::unexpected(root.error());
        auto bytes = cos::write_full(copy_, cos::SaveOptions::defaults());
        if (!bytes) return std::unexpected(PageRangeError::pdf(bytes.error()));
        return std::move(*bytes);
    }

private:
    static std::unexpected<PageRangeError> no_number_left() {
        return std::unexpected(PageRangeError::planning("the document has no free object number left"));
    }

    PrintResult<ObjectId> add(Object object) {
        const auto id = copy_.add_object(std::move(object));
        if (!id) return no_number_left();
        return *id;
    }

    // The matrix from the page's user space to its upright space, in points.
    geom::Matrix upright_matrix(std::uint64_t index) const {
        return content::page_upright_matrix(pages_[index].dict, copy_).inverse().value_or(geom::Matrix::identity());
    }

    PrintResult<ObjectId> add_sheet(const PrintSheet& sheet, ObjectId tree) {
        ContentText text;
        Dictionary xobjects;
        for (std::size_t k = 0; k < sheet.placements.size(); ++k) {
            const PagePlacement& p = sheet.placements[k];
            auto form = page_form(p.page_index);
            if (!form) return std::unexpected(form.error());
            const std::string form_name = "P" + std::to_string(k);
            text.word("q").matrix(p.matrix).word("cm");
            text.numbers({p.clip.x0, p.clip.y0, p.clip.x1 - p.clip.x0, p.clip.y1 - p.clip.y0}).word("re W n");
            text.matrix(upright_matrix(p.page_index)).word("cm").word("/" + form_name).word("Do Q").end_line();
            xobjects.set(form_name, Object::reference(*form));
        }
        if (!sheet.borders.empty() || !sheet.marks.empty()) {
            text.word("q 0 G 0.5 w").end_line();
            for (const geom::Rect& r : sheet.borders)
                text.numbers({r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}).word("re S").end_line();
            for (const MarkSegment& m : sheet.marks)
                text.numbers({m.x1, m.y1}).word("m").numbers({m.x2, m.y2}).word("l S").end_line();
            text.word("Q").end_line();
        }
        auto contents = add(Object::stream(cos::Stream::new_flate(Dictionary(), text.bytes())));
        if (!contents) return contents;

        Dictionary resources;
        resources.append_unchecked("XObject", Object::from_dictionary(std::move(xobjects)));
        Dictionary page;
        page.append_unchecked("Type", name("Page"));
        page.append_unchecked("Parent", Object::reference(tree));
        page.append_unchecked("MediaBox", reals({0, 0, sheet.width, sheet.height}));
        page.append_unchecked("Resources", Object::from_dictionary(std::move(resources)));
        page.append_unchecked("Contents", Object::reference(*contents));
        return add(Object::from_dictionary(std::move(page)));
    }

    // The page's form, built the first time a sheet shows the page.
    PrintResult<ObjectId> page_form(std::uint64_t index) {
        if (const auto it = page_form_cache_.find(index); it != page_form_cache_.end()) return it->second;
        auto form = add(build_page_form(pages_[index].dict));
        if (form) page_form_cache_.emplace(index, *form);
        return form;
    }

    Object build_page_form(const Dictionary& page) const {
        const geom::Rect box = content::page_crop_box(page, copy_);
        Dictionary resources = resolved_dictionary(copy_, page.get("Resources")).value_or(Dictionary());
        Dictionary xobjects = resolved_dictionary(copy_, resources.get("XObject")).value_or(Dictionary());

        ContentText text;
        if (options_.annotations != CommentsAndForms::FormFieldsOnly) {
            std::string& content = text.text();
            content = "q\n";
            append_page_content(content, page, copy_);
            if (content.size() == 2) content.clear();
            else content.append("\nQ\n");
        }
        std::size_t k = 0;
        const cos::ObjectRef annots = page.get("Annots") ? copy_.resolve(*page.get("Annots")) : nullptr;
        if (const Array* elements = annots ? annots->as_array() : nullptr) {
            for (const Object& element : *elements) {
                const auto drawn = drawn_annotation(element, copy_, options_.annotations);
                if (!drawn) continue;
                const std::string xobject_name = "ZTPrA" + std::to_string(k++);
                text.word("q").matrix(drawn->placement).word("cm").word("/" + xobject_name).word("Do Q").end_line();
                xobjects.set(xobject_name, Object::reference(drawn->appearance));
            }
        }
        if (!xobjects.empty()) resources.set("XObject", Object::from_dictionary(std::move(xobjects)));

        Dictionary form;
        form.append_unchecked("Type", name("XObject"));
        form.append_unchecked("Subtype", name("Form"));
        form.append_unchecked("BBox", reals({box.x0, box.y0, box.x1, box.y1}));
        form.append_unchecked("Resources", Object::from_dictionary(std::move(resources)));
        if (const Object* group = page.get("Group")) form.append_unchecked("Group", *group);
        // The decoded content is dropped as soon as it is compressed.
        return Object::stream(cos::Stream::new_flate(std::move(form), text.bytes()));
    }

    // A catalog of /Type, /Pages and the source's /OCProperties, so that the document's
    // hidden layers stay hidden on paper; no /Info, no encryption.
    PrintResult<ObjectId> set_new_catalog(ObjectId tree) {
        Dictionary catalog;
        catalog.append_unchecked("Type", name("Catalog"));
        catalog.append_unchecked("Pages", Object::reference(tree));
        if (const auto old = copy_.catalog_id()) {
            const cos::ObjectRef old_catalog = copy_.get_object(old->number);
            if (const Dictionary* d = old_catalog->as_dictionary())
                if (const Object* layers = d->get("OCProperties")) catalog.append_unchecked("OCProperties", *layers);
        }
        auto root = add(Object::from_dictionary(std::move(catalog)));
        if (!root) return root;
        copy_.trailer_mut().set("Root", Object::reference(*root));
        copy_.trailer_mut().remove("Info");
        if (copy_.trailer().contains_key("Encrypt")) copy_.remove_encryption();
        return root;
    }

    cos::Document copy_;
    std::vector<content::PageRef> pages_;
    const PrintOptions& options_;
    std::unordered_map<std::uint64_t, ObjectId> page_form_cache_;
};

}  // namespace

std::optional<std::vector<double>> read_number_array(const Dictionary& dictionary, std::string_view key,
                                                     const cos::Document& document) {
    const Object* value = dictionary.get(key);
    if (!value) return std::nullopt;
    const cos::ObjectRef resolved = document.resolve(*value);
    const Array* array = resolved->as_array();
    if (!array) return std::nullopt;
    std::vector<double> out;
    for (const Object& element : *array) {
        const cos::ObjectRef e = document.resolve(element);
        if (e->kind() == cos::ObjectKind::Integer || e->kind() == cos::ObjectKind::Real) out.push_back(*e->as_f64());
    }
    return out;
}

PrintResult<base::ByteVec> build_print_document(const cos::Document& document, const PrintOptions& options) {
    std::vector<content::PageRef> pages = content::list_pages(document);
    std::vector<content::Size> sizes;
    sizes.reserve(pages.size());
    for (const content::PageRef& page : pages) sizes.push_back(content::page_display_size(page.dict, document));
    auto sheets = plan_print_sheets(sizes, options);
    if (!sheets) return std::unexpected(sheets.error());
    return PrintDocumentBuilder(document, std::move(pages), options).build(*sheets);
}

}  // namespace zantorel::print
