// links: zt_sign zt_cos
// Signature validation of a signed file in one process, as the engine runs it: the first
// run with a fresh cache, then, for each round, the text field "Name" filled in the
// object tree, the tree saved to the bytes it now stands for, and every signature
// checked again through the same cache. Prints the first run and the best round in
// milliseconds: "FIRST_MS WARM_MS".
//
// usage: bench_validate FILE.pdf [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"
#include "zantorel/sign/validation.hpp"

using namespace zantorel;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "bench_validate: %s\n", message.c_str());
    std::exit(1);
}

// The field's object: the first entry of the form's /Fields named "Name".
cos::ObjectId name_field(const cos::Document& document) {
    const cos::ObjectRef catalog = document.get_object(document.catalog_id().value().number);
    const cos::ObjectRef form = document.resolve(*catalog->as_dictionary()->get("AcroForm"));
    const cos::ObjectRef fields = document.resolve(*form->as_dictionary()->get("Fields"));
    for (const cos::Object& entry : *fields->as_array()) {
        const cos::ObjectRef field = document.resolve(entry);
        const cos::Dictionary* dictionary = field ? field->as_dictionary() : nullptr;
        const cos::Object* title = dictionary ? dictionary->get("T") : nullptr;
        if (title && title->as_string() && title->as_string()->bytes == "Name" && entry.as_reference())
            return *entry.as_reference();
    }
    fail("the file has no text field Name");
}

std::size_t valid_count(const std::vector<sign::SignatureReport>& reports) {
    return static_cast<std::size_t>(std::count_if(reports.begin(), reports.end(), [](const sign::SignatureReport& r) {
        return r.status != sign::SignatureStatus::Invalid;
    }));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) fail("usage: bench_validate FILE.pdf [ROUNDS]");
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    auto read = base::read_file(argv[1]);
    if (!read) fail(read.error());
    const base::SharedBytes bytes(std::move(*read));
    auto opened = cos::Document::open(bytes, std::nullopt);
    if (!opened) fail(opened.error().message());
    sign::ValidationCache cache;

    const auto first_start = Clock::now();
    const auto first = sign::validate_signatures(*opened, bytes, {}, cache);
    const double first_ms = ms_since(first_start);
    const cos::ObjectId field = name_field(*opened);

    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        cos::Document tree = *opened;
        const std::string value = "Filled " + std::to_string(round);
        const auto edited = tree.edit_in_place(field, [&](cos::Dictionary& d) {
            d.set("V", cos::Object::string(cos::PdfString::literal(std::string_view(value))));
        });
        if (!edited) fail(edited.error().message());
        const auto start = Clock::now();
        auto saved = tree.save(cos::SaveOptions{});
        if (!saved) fail(saved.error().message());
        const base::SharedBytes now(std::move(*saved));
        const auto again = sign::validate_signatures(tree, now, {}, cache);
        best = std::min(best, ms_since(start));
        if (again.size() != first.size() || valid_count(again) != valid_count(first))
            fail("filling the field changed the verdicts");
    }
    const auto counts = cache.counts();
    std::fprintf(stderr, "bench_validate: %zu signatures, %zu not invalid; cache: %zu digests, %zu versions opened, %zu fingerprints\n",
                 first.size(), valid_count(first), counts.digests_computed, counts.versions_opened,
                 counts.fingerprints_computed);
    std::printf("%.3f %.3f\n", first_ms, best);
    return 0;
}
