// links: zt_xfa zt_cos zt_base
// The fill write-back of an XFA form as one process: the document read, one value for
// each AcroForm field that carries a SOM path written into the datasets packet, and the
// document saved. Prints the fields, the warnings and the time of the write alone.
//
//   bench_xfa_data IN.pdf OUT.pdf
#include <chrono>
#include <cstdio>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/xfa/data_store.hpp"
#include "zantorel/xfa/script_view.hpp"

using namespace zantorel;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: bench_xfa_data IN.pdf OUT.pdf\n", stderr);
        return 2;
    }
    auto bytes = base::read_file(argv[1]);
    if (!bytes) return std::fprintf(stderr, "cannot read %s\n", argv[1]), 1;
    auto document = cos::Document::open_without_password(base::SharedBytes(std::move(*bytes)));
    if (!document) return std::fprintf(stderr, "%s\n", document.error().message().c_str()), 1;
    const auto acroform = xfa::read_acroform(*document);
    if (!acroform || !acroform->dictionary.get_array("Fields")) return std::fputs("no fields\n", stderr), 1;
    std::vector<xfa::XfaFieldState> states;
    for (const cos::Object& entry : *acroform->dictionary.get_array("Fields")) {
        const auto dict = document->resolved_dictionary(entry);
        if (!dict || !entry.as_reference()) continue;
        const std::string name = cos::dictionary_text(*document, *dict, "T").value_or("");
        states.push_back({name, xfa::XfaFieldState::Kind::Text, false, "filled " + name, *entry.as_reference()});
    }
    const auto start = std::chrono::steady_clock::now();
    auto written = xfa::write_field_values_to_data(*document, nullptr, states, std::nullopt);
    const auto end = std::chrono::steady_clock::now();
    if (!written) return std::fprintf(stderr, "%s\n", written.error().message().c_str()), 1;
    auto saved = document->save(cos::SaveOptions::defaults());
    if (!saved) return std::fprintf(stderr, "%s\n", saved.error().message().c_str()), 1;
    if (auto out = base::write_file_atomic(argv[2], *saved); !out) return std::fprintf(stderr, "%s\n", out.error().c_str()), 1;
    std::printf("fields %zu, changed %d, warnings %zu, write %.1f ms\n", states.size(), written->changed ? 1 : 0,
                written->warnings.size(), std::chrono::duration<double, std::milli>(end - start).count());
    for (const std::string& warning : written->warnings) std::printf("  %s\n", warning.c_str());
    return 0;
}
