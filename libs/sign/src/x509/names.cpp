#include "zantorel/base/utf8.hpp"
#include "zantorel/sign/x509.hpp"

namespace zantorel::sign {

namespace {

std::optional<std::string> first_value(const DistinguishedName& name, std::string_view oid) {
    for (const auto& [attribute, value] : name.attributes)
        if (attribute == oid) return value;
    return std::nullopt;
}

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void add_string_attribute(NameBuilder& name, std::string_view oid, Byte string_tag, std::string_view value) {
    const ByteVec element = der_tlv(string_tag, base::as_bytes(value));
    add_name_attribute(name, oid, element, std::string(value));
}

}  // namespace

SignResult<DistinguishedName> DistinguishedName::from_der(const DerElement& element) {
    if (auto checked = expect_tag(element, der_tag::kSequence, "Name"); !checked)
        return std::unexpected(checked.error());
    auto rdns = read_children(element);
    if (!rdns) return std::unexpected(rdns.error());
    DistinguishedName name;
    for (const DerElement& rdn : *rdns) {
        auto attributes = read_children(rdn);
        if (!attributes) return std::unexpected(attributes.error());
        for (const DerElement& attribute : *attributes) {
            auto pair = read_children(attribute);
            if (!pair) return std::unexpected(pair.error());
            if (pair->size() != 2) continue;
            auto oid = read_der_oid((*pair)[0]);
            if (!oid) return std::unexpected(oid.error());
            name.attributes.emplace_back(std::move(*oid), read_der_string((*pair)[1]).value_or(std::string()));
        }
    }
    name.der.assign(element.raw.begin(), element.raw.end());
    return name;
}

std::string DistinguishedName::full_text() const {
    std::string out;
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        if (i > 0) out += ", ";
        out += attributes[i].second;
    }
    return out;
}

std::optional<std::string> DistinguishedName::email() const { return first_value(*this, kEmailOid); }
std::optional<std::string> DistinguishedName::common_name() const { return first_value(*this, kCommonNameOid); }
std::optional<std::string> DistinguishedName::organization() const { return first_value(*this, kOrganizationOid); }

std::string DistinguishedName::display_name() const {
    if (auto cn = common_name()) return *cn;
    if (auto o = organization()) return *o;
    return full_text();
}

void add_name_attribute(NameBuilder& name, std::string_view oid, ByteView value_element, std::string value_text) {
    const ByteVec id = der_oid(oid);
    const ByteVec pair = der_sequence({ByteView(id), value_element});
    name.rdns.push_back(der_set(std::span<const ByteVec>(&pair, 1)));
    name.attributes.emplace_back(std::string(oid), std::move(value_text));
}

DistinguishedName NameBuilder::finish() const {
    DistinguishedName name;
    name.attributes = attributes;
    name.der = der_sequence(std::span<const ByteVec>(rdns));
    return name;
}

DistinguishedName DistinguishedName::for_new_identity(std::string_view common_name, std::string_view organization,
                                                      std::string_view organizational_unit, std::string_view country,
                                                      std::string_view email) {
    NameBuilder name;
    // A PrintableString country holds two letters; anything else is left out.
    std::string c(base::trim_white_space(country));
    for (char& ch : c)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    if (c.size() == 2 && is_ascii_letter(c[0]) && is_ascii_letter(c[1]))
        add_string_attribute(name, kCountryOid, der_tag::kPrintableString, c);
    const std::pair<std::string_view, std::string_view> utf8_fields[] = {
        {kOrganizationOid, organization},
        {kOrganizationalUnitOid, organizational_unit},
        {kCommonNameOid, common_name},
    };
    for (const auto& [oid, value] : utf8_fields)
        if (const std::string_view v = base::trim_white_space(value); !v.empty())
            add_string_attribute(name, oid, der_tag::kUtf8String, v);
    if (const std::string_view v = base::trim_white_space(email); !v.empty())
        add_string_attribute(name, kEmailOid, der_tag::kIa5String, v);
    return name.finish();
}

}  // namespace zantorel::sign
