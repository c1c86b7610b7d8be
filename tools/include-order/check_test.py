#!/usr/bin/env python3
"""Tests of check.py on small trees of rooms written for each case: a tree whose rooms
include each other downwards passes; an include that climbs fails; so does a room that
reaches a higher room's functions through app.hpp, which includes that room's header,
directly or through a header of records; a header listed as known that no longer
declares functions; and a call of an App member that climbs to the room defining it.

Usage: check_test.py
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("check.py")
HEADERS = pathlib.Path("libs/gui/app/include/zantorel/gui/app")
SOURCES = pathlib.Path("libs/gui/app/src")

APP_HPP = """// The App.
//   frame/
//   hosts/
//   jobs/
#pragma once
{includes}
namespace zantorel::gui::app {{
class App {{
public:
    void frame();
    void run();
    void say(int n);
}};
}}
"""


def write(root, rel, text):
    path = root / rel
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(text)


def tree(root, app_includes=(), files=None):
    """A tree of three rooms: app.hpp including `app_includes`, and `files` by path."""
    includes = "".join(f'#include "zantorel/gui/app/{h}"\n' for h in app_includes)
    write(root, HEADERS / "app.hpp", APP_HPP.format(includes=includes))
    write(root, SOURCES / "app.cpp", '#include "zantorel/gui/app/app.hpp"\n')
    base = {
        HEADERS / "hosts/records.hpp": "#pragma once\nnamespace zantorel::gui::app {\n"
                                       "struct HostRecord {\n    int shown = 0;\n    bool empty() const { return shown == 0; }\n};\n}\n",
        HEADERS / "hosts/hosting.hpp": '#pragma once\n#include "zantorel/gui/app/hosts/records.hpp"\n'
                                       "namespace zantorel::gui::app {\nclass App;\n// Shows the host.\nvoid show_host(App& app);\n}\n",
        SOURCES / "hosts/hosting.cpp": '#include "zantorel/gui/app/hosts/hosting.hpp"\n#include "zantorel/gui/app/app.hpp"\n'
                                       '#include "zantorel/gui/app/jobs/jobs.hpp"\n',
        HEADERS / "jobs/jobs.hpp": "#pragma once\nnamespace zantorel::gui::app {\nclass App;\nvoid run_jobs(App& app);\n}\n",
        SOURCES / "jobs/jobs.cpp": '#include "zantorel/gui/app/jobs/jobs.hpp"\n#include "zantorel/gui/app/app.hpp"\n',
        HEADERS / "frame/frame.hpp": "#pragma once\nnamespace zantorel::gui::app {\nclass App;\nvoid draw_frame(App& app);\n}\n",
        SOURCES / "frame/frame.cpp": '#include "zantorel/gui/app/frame/frame.hpp"\n#include "zantorel/gui/app/hosts/hosting.hpp"\n',
    }
    base.update(files or {})
    for rel, text in base.items():
        write(root, rel, text)


def run(root, known=""):
    known_file = root / "known.txt"
    known_file.write_text(known)
    done = subprocess.run([sys.executable, str(CHECK), str(root), str(known_file)], capture_output=True, text=True)
    return done.returncode, done.stdout


class IncludeOrderCheck(unittest.TestCase):
    def case(self, app_includes=(), files=None, known=""):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            tree(root, app_includes, files)
            return run(root, known)

    def test_rooms_including_downwards_and_records_through_app_hpp_pass(self):
        code, out = self.case(app_includes=["hosts/records.hpp", "jobs/jobs.hpp"])
        self.assertEqual(code, 0, out)
        self.assertIn("0 failures", out)

    def test_an_include_that_climbs_fails(self):
        code, out = self.case(files={SOURCES / "jobs/climb.cpp": '#include "zantorel/gui/app/hosts/hosting.hpp"\n'})
        self.assertEqual(code, 1, out)
        self.assertIn("jobs/climb.cpp (jobs/) includes hosts/hosting.hpp, a room above it", out)

    def test_a_climb_through_app_hpp_fails(self):
        # jobs/ calls show_host with no include of hosts/: app.hpp hands it over.
        climbing = {SOURCES / "jobs/climb.cpp": '#include "zantorel/gui/app/app.hpp"\n'
                                                 "void zantorel::gui::app::run_jobs(App& app) { show_host(app); }\n"}
        code, out = self.case(app_includes=["hosts/hosting.hpp"], files=climbing)
        self.assertEqual(code, 1, out)
        self.assertIn("app.hpp reaches hosts/hosting.hpp, a header of hosts/ that declares functions", out)
        self.assertIn("void show_host(App& app)", out)

    def test_functions_reached_through_a_records_header_fail(self):
        leaky = {HEADERS / "hosts/records.hpp": '#pragma once\n#include "zantorel/gui/app/frame/frame.hpp"\n'
                                                "namespace zantorel::gui::app {\nstruct HostRecord {};\n}\n"}
        code, out = self.case(app_includes=["hosts/records.hpp"], files=leaky)
        self.assertEqual(code, 1, out)
        self.assertIn("app.hpp reaches frame/frame.hpp", out)

    def test_known_headers_pass_until_they_are_split(self):
        code, out = self.case(app_includes=["hosts/hosting.hpp"], known="hosts/hosting.hpp\n")
        self.assertEqual(code, 0, out)
        code, out = self.case(app_includes=["hosts/records.hpp"], known="# not split yet\nhosts/hosting.hpp\n")
        self.assertEqual(code, 1, out)
        self.assertIn("hosts/hosting.hpp no longer declares functions that app.hpp reaches", out)

    def test_calls_of_the_app_members_follow_the_order(self):
        # App::frame() is defined in frame/; App::run() in jobs/, App::say() in app.cpp.
        members = {SOURCES / "frame/frame.cpp": '#include "zantorel/gui/app/frame/frame.hpp"\n'
                                                "void zantorel::gui::app::App::frame() {}\n",
                   SOURCES / "jobs/jobs.cpp": '#include "zantorel/gui/app/app.hpp"\n'
                                              "void zantorel::gui::app::App::run() {}\n",
                   SOURCES / "app.cpp": '#include "zantorel/gui/app/app.hpp"\n'
                                        "void zantorel::gui::app::App::say(int) {}\n"}
        downwards = {SOURCES / "hosts/calls.cpp": '#include "zantorel/gui/app/app.hpp"\n'
                                                  "void host(App& app) { app.run(); app.say(1); }\n"
                                                  "// app.frame(); in a comment\n"
                                                  'const char* text = "app.frame()";\n'}
        code, out = self.case(files={**members, **downwards})
        self.assertEqual(code, 0, out)
        self.assertIn("2 calls of the App's members", out)
        climbing = {
            "through a reference": "void hosts(App& app) { app.frame(); }\n",
            "through a pointer held by a header's record": '#include "zantorel/gui/app/jobs/holder.hpp"\n'
                                                           "void Holder::go() { app_->frame(); }\n",
            "bare in another member's body": "void App::run() {\n    if (true) frame();\n}\n",
        }
        holder = {HEADERS / "jobs/holder.hpp": "#pragma once\nnamespace zantorel::gui::app {\nclass App;\n"
                                               "struct Holder {\n    App* app_ = nullptr;\n    void go();\n};\n}\n"}
        for case, body in climbing.items():
            with self.subTest(case):
                climb = {SOURCES / "jobs/jobs.cpp": '#include "zantorel/gui/app/app.hpp"\n' + body}
                code, out = self.case(files={**members, **holder, **climb})
                self.assertEqual(code, 1, out)
                self.assertIn("jobs/jobs.cpp (jobs/) calls App::frame, which libs/gui/app/src/frame/frame.cpp "
                              "defines in frame/, a room above it", out)

    def test_what_counts_as_a_member_function(self):
        sys.path.insert(0, str(CHECK.parent))
        import check
        header = """
class App final : public shell::Application {
public:
    App();
    void app_ui(Context& ctx) override;
    std::chrono::seconds auto_save_interval() const override { return std::chrono::seconds(30); }
    bool persist_toolkit_memory() const override { return true; }
    std::expected<void, std::string> submit(std::string name, std::optional<std::string> password);
    std::shared_ptr<Relay> relay = std::make_shared<Relay>();
    settings::CommentStyles styles = settings::default_styles();
    std::function<void(App&, const std::string& path)> override_open;
    struct Picture {
        std::size_t index = 0;
        bool shown() const;
    };
    App& operator=(const App&) = delete;
private:
    void update_look(Context& ctx);
};
"""
        self.assertEqual(check.member_functions(header),
                         {"app_ui", "auto_save_interval", "persist_toolkit_memory", "submit", "update_look"})

    def test_what_counts_as_a_function(self):
        sys.path.insert(0, str(CHECK.parent))
        import check
        header = """
namespace zantorel::gui::app {
class App;
using Callback = std::function<void(App&)>;   // not a function
inline constexpr int kLimit{3};
struct Record {
    void member(App& app);                    // a member: records may have them
    int value() const { return 1; }
};
enum class Kind : int { A, B };
// void commented(App& app);
template <class T>
T made(App& app, T value) { return value; }
std::optional<int> found(const App& app, std::string_view name);
}
"""
        self.assertEqual(check.declares_functions(header),
                         ["template <class T> T made(App& app, T value)",
                          "std::optional<int> found(const App& app, std::string_view name)"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
