#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Gives a test process a temporary folder and a runtime folder of its own, below the system's temporary
// folder, so that what the tests and the libraries they load leave there (test folders, sockets) goes
// with it, and a home in the build for what they keep in the user's home (caches, settings). Processes
// the test starts inherit all of it. A watcher removes the folder once the test process has ended,
// however it ends.
class TestProcessEnvironment {
public:
    TestProcessEnvironment() {
        // Every name a test changes in its own process is there from the start, empty where the
        // machine gives it no value, and is never removed (see support/ScopedEnvironmentValue.h).
        for (const char* name : kChangedByTests) ::setenv(name, "", 0);
        if (std::getenv(kMarker) != nullptr) return;
        const std::filesystem::path home = LUMORA_TEST_HOME;
        std::error_code ignored;
        std::filesystem::create_directories(home, ignored);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home / ".local" / "share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
        // Desktop settings stay in memory: no settings service writes them.
        ::setenv("GSETTINGS_BACKEND", "memory", 1);

        std::string pattern = (std::filesystem::temp_directory_path() / "lumora-tests-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        const std::filesystem::path folder = pattern;
        const std::filesystem::path runtime = folder / "runtime";
        ::mkdir(runtime.c_str(), 0700);
        ::setenv("TMPDIR", folder.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv(kMarker, folder.c_str(), 1);
        RemoveWhenThisProcessEnds(folder);
    }

private:
    static constexpr const char* kMarker = "LUMORA_TEST_PROCESS_FOLDER";
    // What the tests and the code they run change: the web engine's preparation, the drawing path, and
    // the web engine itself once it starts drawing.
    static constexpr const char* kChangedByTests[] = {
        "LUMORA_HOME",     "LUMORA_ASSETS", "LUMORA_COMPANION", "LUMORA_SOFFICE",        "LUMORA_FAKE_PLAYER_RECORD",
        "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM", "DISPLAY",        "WAYLAND_DISPLAY",       "QT_XCB_GL_INTEGRATION",
        "QT_QUICK_BACKEND", "QTWEBENGINE_CHROMIUM_FLAGS", "force_s3tc_enable"};

    // The watcher holds the read end of a pipe whose write end only this process has: the end of the
    // file comes when this process is gone.
    static void RemoveWhenThisProcessEnds(const std::filesystem::path& folder) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        const pid_t watcher = ::fork();
        if (watcher == 0) {
            // Out of the test's process group: a test that ends its group does not end the watcher.
            ::setsid();
            ::close(ends[1]);
            const int nothing = ::open("/dev/null", O_RDWR);
            for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(nothing, stream);
            char byte = 0;
            while (::read(ends[0], &byte, 1) != 0) {
            }
            // Again for a few seconds, for what the test's last children wrote as they ended.
            for (int pass = 0; pass < 5; ++pass) {
                if (pass > 0) ::sleep(1);
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            }
            ::_exit(0);
        }
        ::close(ends[0]);
        if (watcher < 0) ::close(ends[1]);
    }
};

const TestProcessEnvironment environment;

}  // namespace
