// The XDG desktop portal's FileChooser over D-Bus (sd-bus). Each dialog opens its own
// connection to the session bus on its thread, subscribes to the answer of its request
// before asking, and waits for it. The dialog ends as a failure when the portal leaves
// the bus or the connection drops; there is no time limit while the dialog is open.
#include <systemd/sd-bus.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <span>

#include "zantorel/base/log.hpp"
#include "zantorel/base/utf8.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/gui/pickers/backend.hpp"

namespace zantorel::gui::pickers {

namespace {

constexpr std::string_view log_target = "zantorel_gui::pickers";
constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* chooser_interface = "org.freedesktop.portal.FileChooser";
constexpr std::uint64_t probe_timeout_usec = 3'000'000;

std::string errno_text(int r) { return std::strerror(r < 0 ? -r : r); }

struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;
struct MessageDeleter {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using Message = std::unique_ptr<sd_bus_message, MessageDeleter>;
struct SlotDeleter {
    void operator()(sd_bus_slot* s) const { sd_bus_slot_unref(s); }
};
using Slot = std::unique_ptr<sd_bus_slot, SlotDeleter>;

class Error {
public:
    Error() = default;
    Error(const Error&) = delete;
    Error& operator=(const Error&) = delete;
    ~Error() { sd_bus_error_free(&e_); }
    sd_bus_error* get() { return &e_; }
    std::string text(int r) const {
        if (e_.message) return e_.message;
        if (e_.name) return e_.name;
        return errno_text(r);
    }

private:
    sd_bus_error e_ = SD_BUS_ERROR_NULL;
};

std::expected<Bus, std::string> open_session_bus() {
    sd_bus* bus = nullptr;
    const int r = sd_bus_open_user(&bus);
    if (r < 0) return std::unexpected("the session bus can't be reached: " + errno_text(r));
    return Bus(bus);
}

// What arrives while the dialog is open.
struct Waiting {
    bool answered = false;
    std::uint32_t response = 2;
    std::vector<std::string> uris;
    std::string read_error;
    std::vector<std::string> owners_lost;  // unique names that left the portal's name
};

int read_uris(sd_bus_message* m, Waiting& w) {
    int r = sd_bus_message_enter_container(m, 'a', "{sv}");
    if (r < 0) return r;
    while ((r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        if ((r = sd_bus_message_read(m, "s", &key)) < 0) return r;
        if (std::strcmp(key, "uris") == 0) {
            if ((r = sd_bus_message_enter_container(m, 'v', "as")) < 0) return r;
            char** list = nullptr;
            if ((r = sd_bus_message_read_strv(m, &list)) < 0) return r;
            for (char** s = list; s && *s; ++s) {
                w.uris.emplace_back(*s);
                std::free(*s);
            }
            std::free(list);
            if ((r = sd_bus_message_exit_container(m)) < 0) return r;
        } else if ((r = sd_bus_message_skip(m, "v")) < 0) {
            return r;
        }
        if ((r = sd_bus_message_exit_container(m)) < 0) return r;
    }
    if (r < 0) return r;
    return sd_bus_message_exit_container(m);
}

int on_response(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& w = *static_cast<Waiting*>(userdata);
    w.answered = true;
    int r = sd_bus_message_read(m, "u", &w.response);
    if (r >= 0) r = read_uris(m, w);
    if (r < 0) w.read_error = "the portal's answer can't be read: " + errno_text(r);
    return 0;
}

int on_owner_changed(sd_bus_message* m, void* userdata, sd_bus_error*) {
    auto& w = *static_cast<Waiting*>(userdata);
    const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
    if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) >= 0 && old_owner && *old_owner)
        w.owners_lost.emplace_back(old_owner);
    return 0;
}

std::string request_token() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint32_t random = 0;
    (void)base::system_random(std::span(reinterpret_cast<std::uint8_t*>(&random), sizeof random));
    return "zantorel_" + std::to_string(counter.fetch_add(1) + 1) + "_" + std::to_string(random);
}

// The object path of a request, as the portal makes it from our unique name and token.
std::string request_path(std::string_view unique_name, std::string_view token) {
    std::string sender(unique_name.starts_with(':') ? unique_name.substr(1) : unique_name);
    for (char& c : sender)
        if (c == '.') c = '_';
    return "/org/freedesktop/portal/desktop/request/" + sender + "/" + std::string(token);
}

// D-Bus strings are UTF-8: a name taken from a file name that is not becomes readable
// text instead of a refused request.
std::string bus_text(std::string_view text) { return base::utf8_lossy(base::as_bytes(text)); }

int append_filter(sd_bus_message* m, const FileFilter& filter) {
    int r = sd_bus_message_open_container(m, 'r', "sa(us)");
    if (r >= 0) r = sd_bus_message_append(m, "s", bus_text(filter.name).c_str());
    if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(us)");
    for (const std::string& e : filter.extensions)
        if (r >= 0) r = sd_bus_message_append(m, "(us)", 0u, extension_glob(e).c_str());
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

// The folder the dialog opens in: a byte array ending in a zero byte.
int append_current_folder(sd_bus_message* m, const std::filesystem::path& folder) {
    const std::string& bytes = folder.native();
    int r = sd_bus_message_open_container(m, 'e', "sv");
    if (r >= 0) r = sd_bus_message_append(m, "s", "current_folder");
    if (r >= 0) r = sd_bus_message_open_container(m, 'v', "ay");
    if (r >= 0) r = sd_bus_message_append_array(m, 'y', bytes.c_str(), bytes.size() + 1);
    if (r >= 0) r = sd_bus_message_close_container(m);
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

int append_options(sd_bus_message* m, DialogKind kind, const DialogDescription& d, const std::string& token) {
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    if (r >= 0) r = sd_bus_message_append(m, "{sv}", "handle_token", "s", token.c_str());
    if (r >= 0 && kind == DialogKind::OpenFiles) r = sd_bus_message_append(m, "{sv}", "multiple", "b", 1);
    if (r >= 0 && kind == DialogKind::PickFolder) r = sd_bus_message_append(m, "{sv}", "directory", "b", 1);
    if (r >= 0 && kind == DialogKind::SaveFile && d.file_name)
        r = sd_bus_message_append(m, "{sv}", "current_name", "s", bus_text(*d.file_name).c_str());
    if (r >= 0 && d.start_folder) r = append_current_folder(m, *d.start_folder);
    if (r >= 0 && !d.filters.empty()) {
        r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(m, "s", "filters");
        if (r >= 0) r = sd_bus_message_open_container(m, 'v', "a(sa(us))");
        if (r >= 0) r = sd_bus_message_open_container(m, 'a', "(sa(us))");
        for (const FileFilter& f : d.filters)
            if (r >= 0) r = append_filter(m, f);
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_open_container(m, 'e', "sv");
        if (r >= 0) r = sd_bus_message_append(m, "s", "current_filter");
        if (r >= 0) r = sd_bus_message_open_container(m, 'v', "(sa(us))");
        if (r >= 0) r = append_filter(m, d.filters.front());
        if (r >= 0) r = sd_bus_message_close_container(m);
        if (r >= 0) r = sd_bus_message_close_container(m);
    }
    if (r >= 0) r = sd_bus_message_close_container(m);
    return r;
}

Slot match_response(sd_bus* bus, const std::string& path, Waiting& w, int& r) {
    sd_bus_slot* slot = nullptr;
    r = sd_bus_match_signal(bus, &slot, nullptr, path.c_str(), "org.freedesktop.portal.Request", "Response",
                            on_response, &w);
    return Slot(slot);
}

class PortalBackend final : public FileDialogBackend {
public:
    std::string_view name() const override { return "portal"; }

    DialogOutcome run(DialogKind kind, const DialogDescription& description) override {
        auto bus = open_session_bus();
        if (!bus) return fail(bus.error());
        const char* unique = nullptr;
        int r = sd_bus_get_unique_name(bus->get(), &unique);
        if (r < 0) return fail("the session bus gave no name: " + errno_text(r));

        Waiting w;
        sd_bus_slot* owner_slot_raw = nullptr;
        const std::string owner_match = std::string("type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/"
                                                    "DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
                                                    "arg0='") + portal_name + "'";
        r = sd_bus_add_match(bus->get(), &owner_slot_raw, owner_match.c_str(), on_owner_changed, &w);
        Slot owner_slot(owner_slot_raw);
        if (r < 0) return fail("the session bus refused a subscription: " + errno_text(r));

        const std::string token = request_token();
        std::string path = request_path(unique, token);
        Slot response_slot = match_response(bus->get(), path, w, r);
        if (r < 0) return fail("the session bus refused a subscription: " + errno_text(r));

        sd_bus_message* call_raw = nullptr;
        r = sd_bus_message_new_method_call(bus->get(), &call_raw, portal_name, portal_path, chooser_interface,
                                           kind == DialogKind::SaveFile ? "SaveFile" : "OpenFile");
        Message call(call_raw);
        const std::string title = bus_text(description.title.value_or(""));
        if (r >= 0) r = sd_bus_message_append(call.get(), "ss", "", title.c_str());
        if (r >= 0) r = append_options(call.get(), kind, description, token);
        if (r < 0) return fail("the portal request can't be built: " + errno_text(r));

        Error error;
        sd_bus_message* reply_raw = nullptr;
        r = sd_bus_call(bus->get(), call.get(), 0, error.get(), &reply_raw);
        Message reply(reply_raw);
        if (r < 0) return fail("the desktop portal refused the file dialog: " + error.text(r));
        const char* handle = nullptr;
        if (sd_bus_message_read(reply.get(), "o", &handle) < 0 || !handle)
            return fail("the desktop portal's reply can't be read");
        const char* portal_owner = sd_bus_message_get_sender(reply.get());
        const std::string owner = portal_owner ? portal_owner : "";
        if (handle != path) {
            // An older portal names the request itself.
            path = handle;
            response_slot = match_response(bus->get(), path, w, r);
            if (r < 0) return fail("the session bus refused a subscription: " + errno_text(r));
        }

        while (!w.answered) {
            for (const std::string& lost : w.owners_lost)
                if (lost == owner) return fail("the desktop portal left the session bus while the dialog was open");
            r = sd_bus_process(bus->get(), nullptr);
            if (r < 0) return fail("the connection to the desktop portal was lost: " + errno_text(r));
            if (r > 0) continue;
            r = sd_bus_wait(bus->get(), UINT64_MAX);
            if (r < 0 && r != -EINTR) return fail("the connection to the desktop portal was lost: " + errno_text(r));
        }
        if (!w.read_error.empty()) return fail(w.read_error);
        if (w.response == 1) return std::vector<std::filesystem::path>{};
        if (w.response != 0) return fail("the desktop portal ended the dialog (response " + std::to_string(w.response) + ")");
        std::vector<std::filesystem::path> paths;
        for (const std::string& uri : w.uris) {
            if (auto p = path_from_file_uri(uri))
                paths.push_back(std::move(*p));
            else
                base::log_warn(log_target, "the desktop portal answered “" + uri + "”, which is not a local file; it is left out");
        }
        return paths;
    }

private:
    static DialogOutcome fail(std::string reason) { return std::unexpected(DialogFailure{std::move(reason)}); }
};

}  // namespace

bool portal_file_chooser_answers() {
    auto bus = open_session_bus();
    if (!bus) return false;
    sd_bus_set_method_call_timeout(bus->get(), probe_timeout_usec);
    Error error;
    std::uint32_t version = 0;
    const int r = sd_bus_get_property_trivial(bus->get(), portal_name, portal_path, chooser_interface, "version",
                                              error.get(), 'u', &version);
    if (r < 0) {
        base::log_info(log_target, "no desktop portal file chooser: " + error.text(r));
        return false;
    }
    return version >= 1;
}

std::shared_ptr<FileDialogBackend> make_portal_backend() { return std::make_shared<PortalBackend>(); }

}  // namespace zantorel::gui::pickers
