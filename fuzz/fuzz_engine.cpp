// links: zt_engine
// Opens arbitrary bytes through the engine, changes the Info dictionary, saves,
// undoes and redoes: no input may crash the engine or break its invariants.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "zantorel/engine/engine.hpp"

using namespace zantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20) return 0;
    engine::Engine eng;
    auto id = eng.open(engine::OpenRequest::file_bytes("fuzz.pdf", std::nullopt, base::SharedBytes::copy_of(base::ByteView(data, size)),
                               std::nullopt));
    if (!id) return 0;
    const engine::OpenDocument* doc = eng.document(*id);
    (void)doc->display_title();
    (void)doc->security_summary();
    (void)doc->is_signed();
    const std::uint64_t before = doc->revision();
    auto edited = eng.apply_edit(*id, engine::edits::SetDocumentInfo{"Title", "fuzzed \xC3\xA9"});
    if (edited) {
        if (eng.document(*id)->revision() != before + 1) std::abort();
        (void)eng.save_bytes(*id, engine::SaveMode::FullIfNeeded);
        if (!eng.undo(*id)) return 0;
        (void)eng.redo(*id);
    } else if (eng.document(*id)->revision() != before) {
        std::abort();
    }
    return 0;
}
