// ztpdf save IN OUT: opens a file and saves it again, as an incremental update or a
// full rewrite, optionally with a small edit or new password protection.
//
//   --password P            password to open IN with
//   --incremental | --full  force the kind of save (default: whatever the document allows)
//   --no-objstm             full rewrites without object streams
//   --set-info KEY=VALUE    set a text entry of the Info dictionary (repeatable)
//   --mod-date now|TEXT     stamp /ModDate (now: the current time)
//   --protect METHOD        rc4-40, rc4-128, aes128 or aes256, with
//        -u USER -o OWNER --allow LIST   (LIST: comma-separated print, modify, copy,
//        annotate, forms, accessibility, assemble, print-hq, all, none)
//        --clear-metadata      leave metadata streams unencrypted (AES methods)
//   --remove-security       write the file without encryption
#include <chrono>
#include <cstdio>
#include <sstream>

#include "command.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/cos/document.hpp"
#include "zantorel/cos/save.hpp"

#if __has_include("zantorel/cos/security.hpp")
#include "zantorel/crypt/protect.hpp"
#define ZTPDF_HAVE_PROTECT 1
#endif

namespace {

using namespace zantorel;

constexpr const char* kUsage =
    "IN OUT [--password P] [--incremental|--full] [--no-objstm] [--set-info KEY=VALUE]... [--mod-date now|TEXT] "
    "[--protect rc4-40|rc4-128|aes128|aes256 -u USER -o OWNER --allow LIST [--clear-metadata]] "
    "[--remove-security]";

int usage_error(const std::string& message) {
    if (!message.empty()) std::fprintf(stderr, "ztpdf save: %s\n", message.c_str());
    std::fprintf(stderr, "usage: ztpdf save %s\n", kUsage);
    return 2;
}

struct Args {
    std::string in, out;
    std::optional<std::string> password;
    bool incremental = false, full = false, no_objstm = false, remove_security = false, clear_metadata = false;
    std::vector<std::pair<std::string, std::string>> info;
    std::optional<std::string> mod_date;
    std::optional<std::string> protect, user, owner, allow;
};

std::optional<std::int32_t> permission_bits(const std::string& list) {
    static const std::pair<const char*, std::int32_t> kNames[] = {
        {"print", 4},          {"modify", 8},       {"copy", 16},        {"annotate", 32}, {"forms", 256},
        {"accessibility", 512}, {"assemble", 1024}, {"print-hq", 2048}, {"all", 0xF3C},  {"none", 0}};
    std::int32_t bits = 0;
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ',')) {
        if (item.empty()) continue;
        bool found = false;
        for (const auto& [name, value] : kNames)
            if (item == name) bits |= value, found = true;
        if (!found) return std::nullopt;
    }
    return bits;
}

// Sets a text entry of the Info dictionary, making one when there is none.
void set_info(cos::Document& doc, const std::string& key, const std::string& value) {
    const cos::Object text = cos::Object::string(cos::encode_text_string(value));
    const cos::Object* info = doc.trailer().get("Info");
    if (info) {
        if (auto id = info->as_reference()) {
            cos::ObjectRef current = doc.get_object(id->number);
            if (current->as_dictionary()) {
                cos::Object changed = *current;
                changed.as_dictionary_mut()->set(key, text);
                doc.set_object(id->number, doc.generation(id->number), std::move(changed));
                return;
            }
        } else if (info->kind() == cos::ObjectKind::Dictionary) {
            doc.trailer_mut().get_mut("Info")->as_dictionary_mut()->set(key, text);
            return;
        }
    }
    cos::Dictionary fresh;
    fresh.set(key, text);
    if (auto id = doc.add_dictionary(std::move(fresh))) doc.trailer_mut().set("Info", cos::Object::reference(*id));
}

int run(std::span<const std::string> argv) {
    Args a;
    std::vector<std::string> positional;
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& s = argv[i];
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= argv.size()) return false;
            into = argv[++i];
            return true;
        };
        if (s == "--password") {
            if (!value(a.password)) return usage_error("--password needs a value");
        } else if (s == "--incremental") {
            a.incremental = true;
        } else if (s == "--full") {
            a.full = true;
        } else if (s == "--no-objstm") {
            a.no_objstm = true;
        } else if (s == "--remove-security") {
            a.remove_security = true;
        } else if (s == "--clear-metadata") {
            a.clear_metadata = true;
        } else if (s == "--set-info") {
            std::optional<std::string> kv;
            if (!value(kv) || kv->find('=') == std::string::npos || kv->front() == '=')
                return usage_error("--set-info needs KEY=VALUE");
            const auto eq = kv->find('=');
            a.info.emplace_back(kv->substr(0, eq), kv->substr(eq + 1));
        } else if (s == "--mod-date") {
            if (!value(a.mod_date)) return usage_error("--mod-date needs a value");
        } else if (s == "--protect") {
            if (!value(a.protect)) return usage_error("--protect needs a method");
        } else if (s == "-u") {
            if (!value(a.user)) return usage_error("-u needs a password");
        } else if (s == "-o") {
            if (!value(a.owner)) return usage_error("-o needs a password");
        } else if (s == "--allow") {
            if (!value(a.allow)) return usage_error("--allow needs a list");
        } else if (s.starts_with("-") && s.size() > 1) {
            return usage_error("unknown option " + s);
        } else {
            positional.push_back(s);
        }
    }
    if (positional.size() != 2) return usage_error("");
    a.in = positional[0];
    a.out = positional[1];
    if (a.incremental && a.full) return usage_error("--incremental and --full exclude each other");
    if ((a.user || a.owner || a.allow || a.clear_metadata) && !a.protect)
        return usage_error("-u, -o, --allow and --clear-metadata go with --protect");
    if (a.protect && a.remove_security) return usage_error("--protect and --remove-security exclude each other");

    auto bytes = base::read_file(a.in);
    if (!bytes) {
        std::fprintf(stderr, "ztpdf: %s\n", bytes.error().c_str());
        return 1;
    }
    auto opened = cos::Document::open(base::SharedBytes(std::move(*bytes)), a.password);
    if (!opened) {
        std::fprintf(stderr, "ztpdf: %s: %s\n", a.in.c_str(), opened.error().message().c_str());
        return 1;
    }
    cos::Document doc = std::move(*opened);
    // What opening repaired is said, so that a copy of a damaged file is no surprise.
    for (const std::string& warning : doc.warnings())
        std::fprintf(stderr, "ztpdf: %s: %s\n", a.in.c_str(), warning.c_str());

    for (const auto& [k, v] : a.info) set_info(doc, k, v);
    if (a.remove_security) doc.remove_encryption();
    if (a.protect) {
#ifdef ZTPDF_HAVE_PROTECT
        crypt::SecurityOptions so;
        if (*a.protect == "rc4-40") so.method = crypt::EncryptionMethod::Rc4_40;
        else if (*a.protect == "rc4-128") so.method = crypt::EncryptionMethod::Rc4_128;
        else if (*a.protect == "aes128") so.method = crypt::EncryptionMethod::Aes128;
        else if (*a.protect == "aes256") so.method = crypt::EncryptionMethod::Aes256;
        else return usage_error("unknown protection method " + *a.protect);
        auto bits = permission_bits(a.allow.value_or("none"));
        if (!bits) return usage_error("unknown permission in --allow " + *a.allow);
        so.seed = crypt::fresh_seed();
        so.user_password = a.user.value_or("");
        so.owner_password = a.owner.value_or("");
        so.permissions = *bits;
        so.encrypt_metadata = !a.clear_metadata;
        doc.apply_security(so);
#else
        std::fprintf(stderr, "ztpdf save: protection is not available in this build\n");
        return 1;
#endif
    }

    cos::SaveOptions options;
    options.object_streams = !a.no_objstm;
    if (a.mod_date) {
        if (*a.mod_date == "now") {
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            options.mod_date = cos::format_pdf_date(std::chrono::duration_cast<std::chrono::seconds>(now).count());
        } else {
            options.mod_date = *a.mod_date;
        }
    }

    const bool can_append = !doc.xref_sections().empty() && !doc.needs_full_rewrite();
    if (a.incremental && !can_append) {
        std::fprintf(stderr, "ztpdf save: %s: an incremental update is not possible (%s)\n", a.in.c_str(),
                     doc.xref_sections().empty() ? "the cross-reference data was rebuilt"
                                                 : "the security changed");
        return 1;
    }
    auto saved = a.full ? cos::write_full(doc, options) : doc.save(options);
    if (!saved) {
        std::fprintf(stderr, "ztpdf save: %s: %s\n", a.in.c_str(), saved.error().message().c_str());
        return 1;
    }
    if (auto w = base::write_file_atomic(a.out, *saved); !w) {
        std::fprintf(stderr, "ztpdf: %s\n", w.error().c_str());
        return 1;
    }
    std::printf("%s: %zu bytes, %s\n", a.out.c_str(), saved->size(),
                a.full || !can_append ? "full rewrite" : "incremental update");
    return 0;
}

const ztpdf::Registration reg{{"save", kUsage, run}};

}  // namespace
