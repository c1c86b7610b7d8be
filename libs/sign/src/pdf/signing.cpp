// sign_pdf: the checks, the objects of the signature on a working copy, one save,
// and the byte range and the CMS patched into the saved bytes.
#include "zantorel/sign/signing.hpp"

#include <algorithm>
#include <cmath>

#include "zantorel/annot/pages.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/crypt/records.hpp"
#include "zantorel/sign/cms.hpp"
#include "zantorel/sign/pdf_lookups.hpp"
#include "zantorel/sign/signature_fields.hpp"
#include "zantorel/sign/signing_entries.hpp"

#include "written_signature.hpp"

namespace zantorel::sign {

namespace {

constexpr std::int64_t kPrintAndLocked = 132;
constexpr std::uint8_t kLowestPermission = 1;
constexpr std::uint8_t kHighestPermission = 3;

SignError refusal(std::string text) { return SignError::document(std::move(text)); }

std::string permission_refusal(std::string_view what) {
    return "the document's security settings don't allow " + std::string(what) +
           "; open it with the permissions password, or sign an existing signature field";
}

// --- checks before anything is built ---------------------------------------------------------

SignResult<void> check_security(const cos::Document& document, const SignOptions& options) {
    if (document.security_changed())
        return std::unexpected(refusal("save the document's new security settings before signing it"));
    const auto permissions = document.permissions();
    if (!permissions) return {};
    if (options.field_name) {
        if (!permissions->can_fill_forms())
            return std::unexpected(refusal(
                "the document's security settings don't allow filling in form fields or signing; open it with the "
                "permissions password to sign it"));
    } else if (!permissions->can_annotate() || !permissions->can_modify()) {
        return std::unexpected(refusal(permission_refusal("adding new signature fields")));
    }
    if (options.certify && !permissions->can_modify())
        return std::unexpected(refusal(permission_refusal("certifying it")));
    return {};
}

// A document that holds signatures keeps them only in an update: a certification
// after them, or a file that can only be written in full, would break them.
SignResult<void> check_existing_signatures(const cos::Document& document, const std::vector<SignatureField>& fields,
                                           const SignOptions& options) {
    if (!has_signed_field(document, fields)) return {};
    if (options.certify)
        return std::unexpected(refusal("the document is already signed; only its first signature can certify it"));
    if (document.saves_in_full())
        return std::unexpected(
            refusal("the document can't take an update, and writing it in full would invalidate its signatures"));
    return {};
}

// --- the signature dictionary ----------------------------------------------------------------

std::size_t reserved_size(const SigningIdentity& identity) {
    std::size_t reserve = identity.certificate.der.size() + kReserveMargin;
    for (const Certificate& certificate : identity.chain) reserve += certificate.der.size();
    return reserve;
}

DigestAlgorithm signing_digest(const SigningIdentity& identity) {
    return identity.key.public_key().kind() == KeyAlgorithm::Kind::EcP384 ? DigestAlgorithm::Sha384
                                                                          : DigestAlgorithm::Sha256;
}

cos::Object byte_range_placeholder() {
    return cos::Object::array({cos::Object::from_i64(0), cos::Object::from_i64(1111111111),
                               cos::Object::from_i64(2222222222), cos::Object::from_i64(3333333333)});
}

void set_trimmed_text(cos::Dictionary& dictionary, std::string key, const std::optional<std::string>& text) {
    if (!text) return;
    const std::string_view trimmed = base::trim_white_space(*text);
    if (trimmed.empty()) return;
    dictionary.set(std::move(key), cos::Object::string(cos::encode_text_string(trimmed)));
}

cos::Dictionary name_dictionary(std::string_view name) {
    cos::Dictionary dictionary;
    dictionary.set("Name", cos::Object::name(name));
    return dictionary;
}

cos::Object docmdp_reference(std::uint8_t permission) {
    cos::Dictionary parameters;
    parameters.set("Type", cos::Object::name("TransformParams"));
    parameters.set("P", cos::Object::from_i64(std::clamp(permission, kLowestPermission, kHighestPermission)));
    parameters.set("V", cos::Object::name("1.2"));
    cos::Dictionary reference;
    reference.set("Type", cos::Object::name("SigRef"));
    reference.set("TransformMethod", cos::Object::name("DocMDP"));
    reference.set("TransformParams", cos::Object::from_dictionary(std::move(parameters)));
    return cos::Object::array({cos::Object::from_dictionary(std::move(reference))});
}

cos::Dictionary signature_dictionary(const SignOptions& options, std::string_view signer_name, std::size_t reserve) {
    cos::Dictionary dictionary;
    dictionary.set("Type", cos::Object::name("Sig"));
    dictionary.set("Filter", cos::Object::name("Adobe.PPKLite"));
    dictionary.set("SubFilter", cos::Object::name("ETSI.CAdES.detached"));
    dictionary.set("ByteRange", byte_range_placeholder());
    dictionary.set("Contents", cos::Object::string(cos::PdfString(std::string(reserve, '\0'), true)));
    dictionary.set("M", cos::Object::string(cos::PdfString::literal(options.signing_time)));
    dictionary.set("Name", cos::Object::string(cos::encode_text_string(signer_name)));
    set_trimmed_text(dictionary, "Reason", options.reason);
    set_trimmed_text(dictionary, "Location", options.location);
    set_trimmed_text(dictionary, "ContactInfo", options.contact_info);
    cos::Dictionary build;
    build.set("App", cos::Object::from_dictionary(name_dictionary("Zantorel")));
    dictionary.set("Prop_Build", cos::Object::from_dictionary(std::move(build)));
    if (options.certify) dictionary.set("Reference", docmdp_reference(options.permission));
    return dictionary;
}

SignResult<cos::ObjectId> add_new_object(cos::Document& document, cos::Object object) {
    if (auto id = document.add_object(std::move(object))) return *id;
    return std::unexpected(refusal("the document has no free object number left"));
}

// --- the field and its widget ----------------------------------------------------------------

// The widget that gets the appearance, and the appearance's box.
struct SignatureTarget {
    cos::ObjectId widget;
    geom::Rect box;
};

double smaller(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::min(a, b); }
double larger(double a, double b) { return std::isnan(a) ? b : std::isnan(b) ? a : std::max(a, b); }

geom::Rect normalized_rect(double a0, double a1, double a2, double a3) {
    return {smaller(a0, a2), smaller(a1, a3), larger(a0, a2), larger(a1, a3)};
}

geom::Rect widget_box(const cos::Document& document, const SignatureWidget& widget) {
    const auto numbers = dict_numbers(document, widget.dictionary, "Rect");
    if (!numbers || numbers->size() != 4) return {};
    return normalized_rect((*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]);
}

// /SigFlags 3 in the form dictionary, direct or an object of its own.
SignResult<void> set_form_sig_flags(cos::Document& document, cos::ObjectId catalog) {
    if (auto set = set_acroform_sig_flags(document, catalog); !set) return set;
    const cos::ObjectRef catalog_object = document.get_object(catalog.number);
    const cos::Dictionary* catalog_dict = catalog_object->as_dictionary();
    const auto form = catalog_dict ? catalog_dict->get_reference("AcroForm") : std::nullopt;
    if (!form) return {};
    return set_entry_sig_flags(document, *form);
}

SignResult<SignatureTarget> sign_existing_field(cos::Document& document, const std::vector<SignatureField>& fields,
                                                const std::string& name, cos::ObjectId catalog,
                                                cos::ObjectId signature) {
    const auto field = std::ranges::find(fields, name, &SignatureField::name);
    if (field == fields.end()) return std::unexpected(refusal("there is no signature field " + name));
    if (field_signature_dictionary(document, *field) || unreadable_signature(document, *field))
        return std::unexpected(refusal("the field " + name + " is already signed"));
    if (field_value_is_not_signature(document, *field))
        return std::unexpected(refusal("the value of the field " + name + " is not a signature"));
    if (!field->id) return std::unexpected(refusal("the field is not an indirect object"));
    if (field->widgets.empty()) return std::unexpected(refusal("the field has no widget"));
    if (auto set = set_entry_v(document, *field->id, signature); !set) return std::unexpected(set.error());
    const SignatureWidget& widget = field->widgets.front();
    const SignatureTarget target{widget.id.value_or(*field->id), widget_box(document, widget)};
    if (auto flags = set_form_sig_flags(document, catalog); !flags) return std::unexpected(flags.error());
    return target;
}

SignResult<cos::ObjectId> page_object_at(const std::vector<cos::ObjectId>& pages, std::uint64_t index) {
    if (index >= pages.size()) return std::unexpected(refusal("page " + std::to_string(index + 1) + " does not exist"));
    return pages[index];
}

// The asked-for name unless any field of the form has it; else the first free
// "Signature{n}" among the names of every field.
SignResult<std::string> choose_new_field_name(const cos::Document& document,
                                              const std::optional<std::string>& requested) {
    const auto taken = form_field_names(document);
    if (!requested) return next_free_signature_name(taken, 1);
    if (taken.contains(*requested)) return std::unexpected(refusal("a field named " + *requested + " already exists"));
    return *requested;
}

cos::Dictionary new_field_dictionary(const std::string& name, const geom::Rect& rect, cos::ObjectId page,
                                     cos::ObjectId signature) {
    cos::Dictionary field;
    field.set("Type", cos::Object::name("Annot"));
    field.set("Subtype", cos::Object::name("Widget"));
    field.set("FT", cos::Object::name("Sig"));
    field.set("T", cos::Object::string(cos::encode_text_string(name)));
    field.set("V", cos::Object::reference(signature));
    field.set("Rect", cos::Object::array({cos::Object::real(rect.x0), cos::Object::real(rect.y0),
                                          cos::Object::real(rect.x1), cos::Object::real(rect.y1)}));
    field.set("P", cos::Object::reference(page));
    field.set("F", cos::Object::from_i64(kPrintAndLocked));
    return field;
}

// The array stored under a reference, or a direct one; empty for anything else.
cos::Array array_of(const cos::Document& document, const cos::Object* entry) {
    if (!entry) return {};
    const cos::ObjectRef value = document.resolve(*entry);
    const cos::Array* array = value ? value->as_array() : nullptr;
    return array ? *array : cos::Array{};
}

SignResult<void> add_to_page_annots(cos::Document& document, cos::ObjectId page, cos::ObjectId field) {
    const cos::ObjectRef page_object = document.get_object(page.number);
    const cos::Dictionary* page_dict = page_object->as_dictionary();
    if (!page_dict) return std::unexpected(SignError(cos::CosError::not_dictionary(page)));
    const cos::Object* annots = page_dict->get("Annots");
    cos::Array array = array_of(document, annots);
    array.push_back(cos::Object::reference(field));
    if (const auto shared = annots ? annots->as_reference() : std::nullopt) {
        document.set_object(shared->number, document.generation(shared->number), cos::Object::array(std::move(array)));
        return {};
    }
    return set_entry_annots(document, page, std::move(array));
}

SignResult<void> add_to_form(cos::Document& document, cos::ObjectId catalog, cos::ObjectId field) {
    const cos::ObjectRef catalog_object = document.get_object(catalog.number);
    const cos::Dictionary* catalog_dict = catalog_object->as_dictionary();
    if (!catalog_dict) return std::unexpected(SignError(cos::CosError::not_dictionary(catalog)));
    const cos::Object* form_entry = catalog_dict->get("AcroForm");
    const auto form_id = form_entry ? form_entry->as_reference() : std::nullopt;
    cos::Dictionary form;
    if (form_entry && (form_id || form_entry->kind() == cos::ObjectKind::Dictionary))
        form = document.resolved_dictionary(*form_entry).value_or(cos::Dictionary{});
    cos::Array fields = array_of(document, form.get("Fields"));
    fields.push_back(cos::Object::reference(field));
    form.set("Fields", cos::Object::array(std::move(fields)));
    form.set("SigFlags", cos::Object::from_i64(3));
    if (form_id) {
        document.set_object(form_id->number, form_id->generation, cos::Object::from_dictionary(std::move(form)));
        return {};
    }
    return set_entry_acroform(document, catalog, std::move(form));
}

SignResult<SignatureTarget> create_field(cos::Document& document, const std::vector<cos::ObjectId>& pages,
                                         const SignOptions& options, cos::ObjectId catalog, cos::ObjectId signature) {
    auto page = page_object_at(pages, options.page);
    if (!page) return std::unexpected(page.error());
    auto name = choose_new_field_name(document, options.new_field_name);
    if (!name) return std::unexpected(name.error());
    // A box given corner for corner in another order is the same box.
    const geom::Rect rect = options.rect ? normalized_rect(options.rect->x0, options.rect->y0, options.rect->x1,
                                                           options.rect->y1)
                                         : geom::Rect{};
    auto field = add_new_object(document, cos::Object::from_dictionary(new_field_dictionary(*name, rect, *page, signature)));
    if (!field) return std::unexpected(field.error());
    if (auto added = add_to_page_annots(document, *page, *field); !added) return std::unexpected(added.error());
    if (auto added = add_to_form(document, catalog, *field); !added) return std::unexpected(added.error());
    return SignatureTarget{*field, rect};
}

// --- patching the saved bytes ----------------------------------------------------------------

SignResult<void> write_byte_range(base::ByteVec& file, const PlaceholderPositions& at) {
    std::string text = byte_range_text(at.contents_start, at.contents_end, file.size() - at.contents_end);
    if (text.size() > kByteRangePlaceholder.size()) return std::unexpected(refusal("the document is too large to sign"));
    text.resize(kByteRangePlaceholder.size(), ' ');
    std::ranges::copy(text, file.begin() + static_cast<std::ptrdiff_t>(at.byte_range));
    return {};
}

void write_contents(base::ByteVec& file, const PlaceholderPositions& at, base::ByteView cms) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::size_t out = at.contents_start + 1;
    for (const base::Byte b : cms) {
        file[out++] = static_cast<base::Byte>(kDigits[b >> 4]);
        file[out++] = static_cast<base::Byte>(kDigits[b & 0x0F]);
    }
}

cos::SaveOptions signing_save_options(const SignOptions& options) {
    cos::SaveOptions save;
    if (!options.signing_time.empty()) save.mod_date = options.signing_time;
    save.object_streams = false;
    return save;
}

}  // namespace

SignResult<base::ByteVec> sign_pdf(const cos::Document& document, const SigningIdentity& identity,
                                   const SignOptions& options) {
    if (auto checked = check_security(document, options); !checked) return std::unexpected(checked.error());
    cos::Document work = document;
    const auto catalog = work.catalog_id();
    if (!catalog) return std::unexpected(refusal("the document has no catalog"));
    const std::vector<SignatureField> fields = signature_fields(work);
    if (auto checked = check_existing_signatures(work, fields, options); !checked)
        return std::unexpected(checked.error());

    const std::size_t reserve = reserved_size(identity);
    const DigestAlgorithm digest_algorithm = signing_digest(identity);
    const std::string signer_name = identity.certificate.subject.display_name();
    auto signature = add_new_object(work, cos::Object::from_dictionary(signature_dictionary(options, signer_name, reserve)));
    if (!signature) return std::unexpected(signature.error());
    if (options.certify) {
        cos::Dictionary perms;
        perms.set("DocMDP", cos::Object::reference(*signature));
        if (auto set = set_entry_perms(work, *catalog, std::move(perms)); !set) return std::unexpected(set.error());
    }
    auto pages = annot::annot_page_ids(work);
    if (!pages) return std::unexpected(refusal(pages.error().message()));
    auto target = options.field_name ? sign_existing_field(work, fields, *options.field_name, *catalog, *signature)
                                     : create_field(work, *pages, options, *catalog, *signature);
    if (!target) return std::unexpected(target.error());

    auto appearance = build_signature_appearance(work, target->box, signer_name, identity.certificate, options);
    if (!appearance) return std::unexpected(appearance.error());
    auto appearance_id = add_new_object(work, cos::Object::stream(std::move(*appearance)));
    if (!appearance_id) return std::unexpected(appearance_id.error());
    cos::Dictionary ap;
    ap.set("N", cos::Object::reference(*appearance_id));
    if (auto set = set_entry_ap(work, target->widget, std::move(ap)); !set) return std::unexpected(set.error());

    auto saved = work.save(signing_save_options(options));
    if (!saved) return std::unexpected(SignError(saved.error()));
    base::ByteVec& file = *saved;
    auto at = locate_signature_placeholders(file, reserve);
    if (!at) return std::unexpected(at.error());
    if (auto written = write_byte_range(file, *at); !written) return std::unexpected(written.error());
    const base::ByteView bytes(file);
    const base::ByteVec digest =
        digest_algorithm.digest({bytes.first(at->contents_start), bytes.subspan(at->contents_end)});
    auto cms = build_signed_data(identity.key, identity.certificate, identity.chain, digest_algorithm, kDataOid,
                                 std::nullopt, digest);
    if (!cms) return std::unexpected(cms.error());
    if (cms->size() > reserve) return std::unexpected(refusal("the signature does not fit its placeholder"));
    write_contents(file, *at, *cms);
    return std::move(file);
}

}  // namespace zantorel::sign
