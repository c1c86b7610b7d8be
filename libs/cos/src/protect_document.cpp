// Document::apply_security: new password protection that the next save applies.
#include <algorithm>

#include "save_internal.hpp"

#ifdef ZT_SAVE_HAVE_SECURITY
#include "zantorel/crypt/protect.hpp"

namespace zantorel::cos {

void Document::apply_security(const crypt::SecurityOptions& request) {
    crypt::SecurityOptions options = request;
    // Every random value of the new security comes from the seed. A caller that
    // left it unset would give every protected file the same keys and salts.
    if (std::all_of(options.seed.begin(), options.seed.end(), [](auto b) { return b == 0; }))
        options.seed = crypt::fresh_seed();

    const base::ByteVec first_id = ensure_document_id(trailer_, options.seed);
    crypt::SecurityHandlerRef handler = crypt::build_security_handler(options, first_id);
    Dictionary dict = encryption_dictionary(*handler);

    if (const Object* old = trailer_.get("Encrypt")) {
        if (auto id = old->as_reference()) remove_object(id->number, id->generation);
    }
    std::optional<std::uint32_t> number;
    if (auto id = add_dictionary(dict)) {
        trailer_.set("Encrypt", Object::reference(*id));
        number = id->number;
    } else {
        trailer_.set("Encrypt", Object::from_dictionary(std::move(dict)));
    }
    set_new_security(std::move(handler), number);
}

}  // namespace zantorel::cos
#endif
