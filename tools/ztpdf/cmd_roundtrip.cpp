// ztpdf roundtrip FILE: parses every indirect object found in the file, writes it,
// parses the written text again and checks that the values agree and that writing
// again gives the same bytes. Exits 1 on any mismatch.
#include <cstdio>
#include <string>

#include "cmd_common_scan.hpp"
#include "command.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/parser.hpp"
#include "zantorel/cos/writer.hpp"

namespace {

using namespace zantorel;

int run_roundtrip(std::span<const std::string> args) {
    auto scanned = ztpdf::scan_file(args, "ztpdf roundtrip FILE");
    if (!scanned) return 2;
    const base::SharedBytes& file = scanned->file;
    const auto& headers = scanned->headers;
    const cos::LengthResolver resolve = scanned->length_resolver();

    std::size_t checked = 0, skipped = 0, mismatches = 0;
    for (const auto& h : headers) {
        auto first = cos::parse_indirect_object(file.view(), h.offset, &file, resolve);
        if (!first) {
            ++skipped;
            continue;
        }
        ++checked;
        const std::string header = std::to_string(first->id.number) + " " + std::to_string(first->id.generation) + " obj\n";
        base::ByteVec written(header.begin(), header.end());
        cos::write_object(first->object, written);
        const std::string_view trailer = "\nendobj\n";
        written.insert(written.end(), trailer.begin(), trailer.end());

        auto second = cos::parse_indirect_object(written, 0, nullptr, {});
        std::string problem;
        if (!second) {
            problem = "written text does not parse: " + second.error().message();
        } else if (!(second->id == first->id)) {
            problem = "id changed to " + second->id.to_string();
        } else if (!cos::equivalent_after_write(first->object, second->object)) {
            problem = "value changed";
        } else {
            base::ByteVec again(header.begin(), header.end());
            cos::write_object(second->object, again);
            again.insert(again.end(), trailer.begin(), trailer.end());
            if (again != written) problem = "writing again gives other bytes";
        }
        if (!problem.empty()) {
            ++mismatches;
            std::printf("object %s at byte %zu: %s\n", h.id.to_string().c_str(), h.offset, problem.c_str());
        }
    }
    std::printf("%zu objects checked, %zu not parsed, %zu mismatches\n", checked, skipped, mismatches);
    return mismatches == 0 ? 0 : 1;
}

const ztpdf::Registration reg{{"roundtrip", "FILE", run_roundtrip}};

}  // namespace
