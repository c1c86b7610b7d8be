#include "service/cups_names.hpp"

#include <array>
#include <utility>

namespace tavrin::print::cups_names {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 34> kMediaKeywords{{
    {"na_letter_8.5x11in", "NorthAmericaLetter"},
    {"na_legal_8.5x14in", "NorthAmericaLegal"},
    {"na_ledger_11x17in", "NorthAmericaTabloid"},
    {"na_executive_7.25x10.5in", "NorthAmericaExecutive"},
    {"na_invoice_5.5x8.5in", "NorthAmericaStatement"},
    {"na_foolscap_8.5x13in", "NorthAmericaGermanLegalFanfold"},
    {"na_index-4x6_4x6in", "NorthAmerica4x6"},
    {"na_5x7_5x7in", "NorthAmerica5x7"},
    {"na_index-5x8_5x8in", "NorthAmericaIndex5x8"},
    {"na_number-10_4.125x9.5in", "NorthAmericaNumber10Envelope"},
    {"na_monarch_3.875x7.5in", "NorthAmericaMonarchEnvelope"},
    {"na_arch-a_9x12in", "NorthAmericaArchitectureASheet"},
    {"na_arch-b_12x18in", "NorthAmericaArchitectureBSheet"},
    {"na_arch-c_18x24in", "NorthAmericaArchitectureCSheet"},
    {"na_arch-d_24x36in", "NorthAmericaArchitectureDSheet"},
    {"na_arch-e_36x48in", "NorthAmericaArchitectureESheet"},
    {"na_c_17x22in", "NorthAmericaCSheet"},
    {"na_d_22x34in", "NorthAmericaDSheet"},
    {"na_e_34x44in", "NorthAmericaESheet"},
    {"iso_a0_841x1189mm", "ISOA0"},
    {"iso_a1_594x841mm", "ISOA1"},
    {"iso_a2_420x594mm", "ISOA2"},
    {"iso_a3_297x420mm", "ISOA3"},
    {"iso_a4_210x297mm", "ISOA4"},
    {"iso_a5_148x210mm", "ISOA5"},
    {"iso_a6_105x148mm", "ISOA6"},
    {"iso_b4_250x353mm", "ISOB4"},
    {"jis_b4_257x364mm", "JISB4"},
    {"jis_b5_182x257mm", "JISB5"},
    {"iso_c4_229x324mm", "ISOC4Envelope"},
    {"iso_c5_162x229mm", "ISOC5Envelope"},
    {"iso_c6_114x162mm", "ISOC6Envelope"},
    {"iso_dl_110x220mm", "ISODLEnvelope"},
    {"jpn_hagaki_100x148mm", "JapanHagakiPostcard"},
}};

constexpr std::string_view kBorderless = "_borderless";

}  // namespace

std::string_view media_keyword(std::string_view pwg_name) {
    if (pwg_name.ends_with(kBorderless)) pwg_name.remove_suffix(kBorderless.size());
    for (const auto& [pwg, keyword] : kMediaKeywords)
        if (pwg == pwg_name) return keyword;
    return {};
}

std::string media_option_name(std::string_view pwg_name) {
    const std::string_view keyword = media_keyword(pwg_name);
    if (!keyword.empty()) return "psk:" + std::string(keyword);
    return "cups:" + std::string(pwg_name);
}

}  // namespace tavrin::print::cups_names
