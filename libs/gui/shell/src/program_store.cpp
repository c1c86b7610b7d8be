#include "program_store.hpp"

#include <cstring>
#include <fstream>
#include <system_error>

#include <unistd.h>

#include <SDL.h>
#include <SDL_opengl.h>
#include <imgui_impl_opengl3.h>

#include "zantorel/base/log.hpp"
#include "zantorel/base/regular_file.hpp"
#include "zantorel/base/util.hpp"
#include "zantorel/gui/shell/shell.hpp"

namespace zantorel::gui::shell {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kMagic = "zantorel toolkit program 1\n";
// A program binary is a few kilobytes; anything far larger is not ours.
constexpr std::size_t kLargestBinary = 16u << 20;
// The stored file: the binary, the key (the driver's names and both shader sources) and a header.
constexpr std::size_t kLargestStoredFile = kLargestBinary + (1u << 20);

constexpr GLenum kProgramBinaryRetrievableHint = 0x8257;
constexpr GLenum kProgramBinaryLength = 0x8741;
constexpr GLenum kNumProgramBinaryFormats = 0x87FE;

void put_u32(base::ByteVec& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<base::Byte>(v >> (8 * i)));
}

std::optional<std::uint32_t> take_u32(base::ByteView& in) {
    if (in.size() < 4) return std::nullopt;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(in[i]) << (8 * i);
    in = in.subspan(4);
    return v;
}

// The driver's program binary calls, where it has them (OpenGL 4.1 or
// GL_ARB_get_program_binary) and can store at least one format.
struct BinaryCalls {
    using GetProgramBinary = void (*)(GLuint, GLsizei, GLsizei*, GLenum*, void*);
    using ProgramBinary = void (*)(GLuint, GLenum, const void*, GLsizei);
    using ProgramParameteri = void (*)(GLuint, GLenum, GLint);
    using GetProgramiv = void (*)(GLuint, GLenum, GLint*);
    using CreateProgram = GLuint (*)();
    using DeleteProgram = void (*)(GLuint);
    GetProgramBinary get_program_binary = nullptr;
    ProgramBinary program_binary = nullptr;
    ProgramParameteri program_parameteri = nullptr;
    GetProgramiv get_programiv = nullptr;
    CreateProgram create_program = nullptr;
    DeleteProgram delete_program = nullptr;
};

template <class F>
F gl_call(const char* name) {
    return reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

std::optional<BinaryCalls> binary_calls() {
    int major = 0, minor = 0;
    glGetIntegerv(GL_MAJOR_VERSION, &major);
    glGetIntegerv(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 41 && !SDL_GL_ExtensionSupported("GL_ARB_get_program_binary")) return std::nullopt;
    GLint formats = 0;
    glGetIntegerv(kNumProgramBinaryFormats, &formats);
    if (formats <= 0) return std::nullopt;
    BinaryCalls calls;
    calls.get_program_binary = gl_call<BinaryCalls::GetProgramBinary>("glGetProgramBinary");
    calls.program_binary = gl_call<BinaryCalls::ProgramBinary>("glProgramBinary");
    calls.program_parameteri = gl_call<BinaryCalls::ProgramParameteri>("glProgramParameteri");
    calls.get_programiv = gl_call<BinaryCalls::GetProgramiv>("glGetProgramiv");
    calls.create_program = gl_call<BinaryCalls::CreateProgram>("glCreateProgram");
    calls.delete_program = gl_call<BinaryCalls::DeleteProgram>("glDeleteProgram");
    if (!calls.get_program_binary || !calls.program_binary || !calls.program_parameteri || !calls.get_programiv ||
        !calls.create_program || !calls.delete_program)
        return std::nullopt;
    return calls;
}

std::string gl_text(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text ? text : "";
}

void drain_gl_errors() {
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

struct Store {
    fs::path file;
    BinaryCalls calls;
    std::string driver;
};

// One store for the one toolkit renderer of the process.
Store g_store;
ImGui_ImplOpenGL3_ProgramStore g_hooks{};

unsigned int load_program(const char* vertex_source, const char* fragment_source, void*) {
    auto bytes = base::read_regular_file(g_store.file, kLargestStoredFile);
    if (!bytes) return 0;
    auto stored = decode_stored_program(*bytes, program_key(g_store.driver, vertex_source, fragment_source));
    if (!stored) return 0;
    const BinaryCalls& gl = g_store.calls;
    GLuint program = gl.create_program();
    gl.program_binary(program, stored->format, stored->binary.data(), static_cast<GLsizei>(stored->binary.size()));
    GLint linked = GL_FALSE;
    gl.get_programiv(program, GL_LINK_STATUS, &linked);
    drain_gl_errors();
    if (linked == GL_TRUE) return program;
    gl.delete_program(program);
    base::log(base::LogLevel::Info, "zantorel::shell", "the stored toolkit program was not taken; compiling it");
    return 0;
}

void before_link(unsigned int program, void*) {
    g_store.calls.program_parameteri(program, kProgramBinaryRetrievableHint, GL_TRUE);
}

// Written without a flush to disk: a file cut short by a crash is only not taken.
void write_program(const fs::path& file, const base::ByteVec& bytes) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    fs::path temp = file;
    temp += "." + std::to_string(getpid()) + ".new";  // two starts at once each write their own
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            fs::remove(temp, ec);
            return;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) fs::remove(temp, ec);
}

void program_linked(unsigned int program, const char* vertex_source, const char* fragment_source, void*) {
    const BinaryCalls& gl = g_store.calls;
    GLint length = 0;
    gl.get_programiv(program, kProgramBinaryLength, &length);
    if (length <= 0 || static_cast<std::size_t>(length) > kLargestBinary) return drain_gl_errors();
    StoredProgram stored;
    stored.binary.resize(static_cast<std::size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    gl.get_program_binary(program, length, &written, &format, stored.binary.data());
    drain_gl_errors();
    if (written <= 0) return;
    stored.binary.resize(static_cast<std::size_t>(written));
    stored.format = format;
    write_program(g_store.file,
                  encode_stored_program(program_key(g_store.driver, vertex_source, fragment_source), stored));
}

bool absolute(const char* value) { return value && value[0] == '/'; }

}  // namespace

std::optional<fs::path> user_cache_folder(const char* xdg_cache_home, const char* home) {
    if (absolute(xdg_cache_home)) return fs::path(xdg_cache_home) / "zantorel";
    if (absolute(home)) return fs::path(home) / ".cache" / "zantorel";
    return std::nullopt;
}

std::optional<fs::path> program_store_file(const char* xdg_cache_home, const char* home) {
    std::optional<fs::path> folder = user_cache_folder(xdg_cache_home, home);
    if (folder) *folder /= "toolkit-program";
    return folder;
}

std::string program_key(std::string_view driver, std::string_view vertex_source, std::string_view fragment_source) {
    std::string key;
    key.reserve(driver.size() + vertex_source.size() + fragment_source.size() + 2);
    key.append(driver).push_back('\0');
    key.append(vertex_source).push_back('\0');
    key.append(fragment_source);
    return key;
}

base::ByteVec encode_stored_program(std::string_view key, const StoredProgram& program) {
    base::ByteVec out(kMagic.begin(), kMagic.end());
    put_u32(out, static_cast<std::uint32_t>(key.size()));
    out.insert(out.end(), key.begin(), key.end());
    put_u32(out, program.format);
    put_u32(out, static_cast<std::uint32_t>(program.binary.size()));
    out.insert(out.end(), program.binary.begin(), program.binary.end());
    return out;
}

std::optional<StoredProgram> decode_stored_program(base::ByteView in, std::string_view key) {
    if (in.size() < kMagic.size() || std::memcmp(in.data(), kMagic.data(), kMagic.size()) != 0) return std::nullopt;
    in = in.subspan(kMagic.size());
    auto key_size = take_u32(in);
    if (!key_size || *key_size != key.size() || in.size() < key.size() ||
        std::memcmp(in.data(), key.data(), key.size()) != 0)
        return std::nullopt;
    in = in.subspan(key.size());
    auto format = take_u32(in);
    auto size = take_u32(in);
    if (!format || !size || *size == 0 || *size != in.size() || *size > kLargestBinary) return std::nullopt;
    return StoredProgram{*format, base::ByteVec(in.begin(), in.end())};
}

void use_program_store(std::optional<fs::path> file) {
    std::optional<BinaryCalls> calls = file ? binary_calls() : std::nullopt;
    drain_gl_errors();
    if (!calls) {
        ImGui_ImplOpenGL3_SetProgramStore(nullptr);
        return;
    }
    g_store = Store{std::move(*file), *calls,
                    gl_text(GL_VENDOR) + '\n' + gl_text(GL_RENDERER) + '\n' + gl_text(GL_VERSION)};
    g_hooks = ImGui_ImplOpenGL3_ProgramStore{load_program, before_link, program_linked, nullptr};
    ImGui_ImplOpenGL3_SetProgramStore(&g_hooks);
}

}  // namespace zantorel::gui::shell
