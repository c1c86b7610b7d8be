// The standard security handler at the object level: reading an /Encrypt
// dictionary, opening a handler with a password, and encrypting or decrypting the
// strings and streams of objects.
//
// How the document code uses this module
// --------------------------------------
// Opening (the loader's encryption step), with `dict` the /Encrypt dictionary read
// without decryption, and `password` the caller's optional UTF-8 password:
//
//     auto handler = open_document_security(dict, first_id_of_trailer(trailer), password,
//                                           [&](const Object& o) { return doc.resolve(o); });
//     // CosResult<SecurityHandlerRef>: PasswordRequired / WrongPassword /
//     // UnsupportedSecurity already mapped; store *handler as the document's handler.
//
// (or, step by step: read_encrypt_dictionary, then crypt::open_security_handler, then
// security_error_for_open to map the CryptError.)
//
// Loading an object N G read from the file (never the /Encrypt object itself):
//
//     Object plain = decrypt_object(object, *handler, N, G);
//
// Writing an object under number N and generation G (an object stream as one stream;
// never the new /Encrypt object):
//
//     Object stored = encrypt_object(object, *save_handler, N, G);
//
// Owner upgrade of an open document (Document::authenticate_owner):
//
//     CosResult<SecurityHandlerRef> r = upgrade_to_owner(*handler, trailer, password);
//     // WrongPassword or UnsupportedSecurity(text); on success replace the handler.
//
// Protecting anew (Document::apply_security):
//
//     ByteVec first_id = ensure_document_id(trailer, options.seed);   // may set /ID
//     SecurityHandlerRef h = crypt::build_security_handler(options, first_id);
//     Dictionary enc = encryption_dictionary(*h);                      // add as a new object
//
// Handlers are immutable and shared (SecurityHandlerRef); every function here is a
// pure function of its arguments and may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "zantorel/cos/object.hpp"
#include "zantorel/crypt/handler.hpp"
#include "zantorel/crypt/password.hpp"
#include "zantorel/crypt/protect.hpp"
#include "zantorel/crypt/records.hpp"

namespace zantorel::cos {

using crypt::CryptError;
using crypt::CryptFilterEntry;
using crypt::CryptMethod;
using crypt::CryptTarget;
using crypt::Direction;
using crypt::EncryptionMethod;
using crypt::EncryptParams;
using crypt::Permissions;
using crypt::SecurityHandler;
using crypt::SecurityHandlerRef;
using crypt::SecurityOptions;

// Follows a Reference to the object it names (null when it cannot be loaded); any
// other object answers itself. Document::resolve has this shape.
using ObjectResolver = std::function<ObjectRef(const Object&)>;

// Reads an encryption dictionary. Never fails: bad or missing values take their
// defaults. References in resolved entries go through `resolve` (which may be empty:
// then every Reference counts as absent).
EncryptParams read_encrypt_dictionary(const Dictionary& dict, const ObjectResolver& resolve);

// The bytes of the first element of the trailer's /ID when /ID is an array stored
// in the trailer and that element is a String; else empty.
base::ByteVec first_id_of_trailer(const Dictionary& trailer);

// CryptError of opening to CosError: WrongPassword becomes PasswordRequired when no
// password was given and WrongPassword otherwise (even for an empty one); the rest
// becomes UnsupportedSecurity with the error's message.
CosError security_error_for_open(const CryptError& error, bool password_given);

// read_encrypt_dictionary + crypt::open_security_handler + security_error_for_open.
CosResult<SecurityHandlerRef> open_document_security(const Dictionary& encrypt_dict, base::ByteView first_id,
                                                     const std::optional<std::string>& password,
                                                     const ObjectResolver& resolve);

// Owner upgrade: the handler itself when it already grants owner access; otherwise
// the handler reopened with the password and the trailer's first /ID. Errors:
// WrongPassword ("the password is incorrect") or UnsupportedSecurity carrying the
// handler's message.
CosResult<SecurityHandlerRef> upgrade_to_owner(const SecurityHandlerRef& handler, const Dictionary& trailer,
                                               std::string_view password);

// ---------------------------------------------------------------------------
// Object encryption

// A string with its bytes crypted. Encrypted strings are always hex strings;
// decrypted ones keep their form.
PdfString crypt_string(const PdfString& string, Direction direction, const SecurityHandler& handler,
                       std::uint32_t number, std::uint16_t generation);

using StringCallback = std::function<PdfString(const PdfString&)>;

// A new object with every string passed through the callback and every stream's
// data crypted (except cross-reference streams, metadata when the handler leaves it
// clear, and signature /Contents). Keys, /Length and /Filter are left as they are.
Object crypt_object_tree(const Object& object, const StringCallback& string_callback,
                         const SecurityHandler& handler, std::uint32_t number, std::uint16_t generation,
                         Direction direction);

// crypt_object_tree with crypt_string, in each direction.
Object decrypt_object(const Object& object, const SecurityHandler& handler, std::uint32_t number,
                      std::uint16_t generation);
Object encrypt_object(const Object& object, const SecurityHandler& handler, std::uint32_t number,
                      std::uint16_t generation);

// The crypt target of a stream: the first /Crypt filter's /Name (Identity when it
// names none), else EmbeddedFile or Stream by /Type.
CryptTarget stream_crypt_target(const Dictionary& stream_dict);

// ---------------------------------------------------------------------------
// New security

// The /Encrypt dictionary of a handler made for new security
// (crypt::build_security_handler), entries in their fixed order.
Dictionary encryption_dictionary(const SecurityHandler& handler);

// Keeps a trailer /ID that is a direct array of exactly two elements (first_id is
// its first element's bytes when that is a String, else empty); otherwise sets /ID
// to two equal hex strings of a new 16-byte identifier made from the seed and
// returns that identifier.
base::ByteVec ensure_document_id(Dictionary& trailer, base::ByteView seed);

}  // namespace zantorel::cos
