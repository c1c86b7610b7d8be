// ztpdf content FILE PAGE [--password P] [--roundtrip --out OUT.pdf]
//
// Parses the content of one page (pages count from 1) and prints the operations as
// they are written back, then a summary line on stderr. With --roundtrip the page's
// content is replaced by the written operations and the document is saved to OUT.
#include <cstdio>
#include <cstdlib>

#include "args.hpp"
#include "cmd_common_open.hpp"
#include "cmd_common_save.hpp"
#include "command.hpp"
#include "zantorel/content/content.hpp"
#include "zantorel/content/page.hpp"

namespace {

using namespace zantorel;

int usage() {
    std::fprintf(stderr, "usage: ztpdf content FILE PAGE [--password P] [--roundtrip --out OUT.pdf]\n");
    return 2;
}

int run(std::span<const std::string> raw) {
    // --out takes a value; pull it out before the common parsing.
    std::vector<std::string> args;
    std::string out_path;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == "--out") {
            if (i + 1 >= raw.size()) return usage();
            out_path = raw[++i];
        } else {
            args.push_back(raw[i]);
        }
    }
    auto a = ztpdf::parse_open_args(args);
    if (!a || a->positional.size() != 1) return usage();
    bool roundtrip = false;
    for (const std::string& f : a->flags) {
        if (f == "--roundtrip") roundtrip = true;
        else return usage();
    }
    if (roundtrip != !out_path.empty()) return usage();
    const std::optional<std::uint64_t> index = zantorel::tools::parse_position(a->positional[0]);
    if (!index) return usage();

    auto doc = ztpdf::open_document(*a, roundtrip ? cos::kMaxDecodeLimit : cos::kReadOnlyDecodeLimit);
    if (!doc) return 1;
    const auto pages = content::list_pages(*doc);
    if (*index >= pages.size()) {
        std::fprintf(stderr, "ztpdf: page %llu does not exist (the document has %zu pages)\n",
                     static_cast<unsigned long long>(*index + 1), pages.size());
        return 1;
    }
    const content::PageRef& page = pages[*index];
    auto joined = content::load_page_content(*doc, page.dict);
    if (!joined) {
        std::fprintf(stderr, "ztpdf: %s\n", joined.error().message().c_str());
        return 1;
    }
    const content::ParsedContent parsed = content::parse_content_from_vec(joined->bytes);
    const base::ByteVec written = content::write_content(parsed.operations);

    if (!roundtrip) {
        std::fwrite(written.data(), 1, written.size(), stdout);
    }
    std::fprintf(stderr, "streams: %zu, bytes: %zu, operations: %zu, skipped: %zu\n", joined->stream_count(),
                 joined->bytes.size(), parsed.operations.size(), parsed.skipped);
    if (parsed.limit_message) std::fprintf(stderr, "ztpdf: %s\n", parsed.limit_message->c_str());
    if (!roundtrip) return 0;

    // The written operations must read back as the same list.
    const content::ParsedContent again = content::parse_content(written);
    if (again.skipped != 0 || again.operations.size() != parsed.operations.size()) {
        std::fprintf(stderr, "ztpdf: the written content does not read back the same (%zu operations, %zu skipped)\n",
                     again.operations.size(), again.skipped);
        return 1;
    }
    // Replace the page's own /Contents (not the copy with inherited entries) by one new stream.
    const cos::ObjectRef own = doc->get_object(page.id.number);
    const cos::Dictionary* own_dict = own ? own->as_dictionary() : nullptr;
    if (!own_dict) {
        std::fprintf(stderr, "ztpdf: page object %s is not a dictionary\n", page.id.to_string().c_str());
        return 1;
    }
    auto stream_id = doc->add_object(cos::Object::stream(cos::Stream::new_flate(cos::Dictionary(), written)));
    if (!stream_id) {
        std::fprintf(stderr, "ztpdf: no object number left\n");
        return 1;
    }
    cos::Dictionary updated = *own_dict;
    updated.set("Contents", cos::Object::reference(*stream_id));
    doc->set_object(page.id.number, page.id.generation, cos::Object::from_dictionary(std::move(updated)));

    return ztpdf::save_document_to(*doc, out_path, "content") ? 0 : 1;
}

ztpdf::Registration reg({"content", "FILE PAGE [--password P] [--roundtrip --out OUT.pdf]", run});

}  // namespace
