/*
 * Runs RaiseOtherWindow against a real X server that is started for each test and ended after it.
 * The fixture's own connection acts as the window manager: it creates windows, publishes the
 * stacking list on the root window and listens for activation requests. The function under test
 * gets only a display name and a process id, so the two sides meet in the server, through
 * properties and client messages. A test must check Started() first, because root_ and the
 * connection are unusable without a server.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "companion/WindowRaise.h"
#include "support/RequiredService.h"

extern char** environ;

namespace lumora::companion {
namespace {

using namespace std::chrono_literals;

constexpr pid_t kPlayer = 4242;
constexpr pid_t kApp = 4343;

// A private X server (Xvfb on a free display) and a connection to it that plays the window
// manager: it owns the redirection of the root window's children and keeps the stacking list.
class WindowRaiseTest : public ::testing::Test {
protected:
    WindowRaiseTest() {
        for (int attempt = 0; attempt < 20 && !Started(); ++attempt) {
            // The number lies between 200 and 899 and depends on the process id, so that test
            // processes running side by side tend to try different displays. With process id 1000
            // the first attempt gives 200 + 7000 % 700 = 200 and the second 200 + 7013 % 700 =
            // 213.
            const int number = 200 + static_cast<int>((::getpid() * 7 + attempt * 13) % 700);
            if (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) continue;
            StartServer(":" + std::to_string(number));
        }
        if (!Started()) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(manager_)).data->root;
        // The server delivers a client message sent to the root window with these masks to the
        // client that selected them, which is how ActivationRequest gets to see one. Only one
        // client at a time can hold the redirection.
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(manager_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(manager_);
    }
    // Starts Xvfb on the display and connects once it answers; nothing when it ends first.
    void StartServer(const std::string& display) {
        std::vector<std::string> words{"Xvfb", display, "-nolisten", "tcp", "-screen", "0", "320x240x24"};
        std::vector<char*> arguments;
        // The pointers lead into the strings of words, so words must stay unchanged until the
        // spawn has returned.
        for (std::string& word : words) arguments.push_back(word.data());
        arguments.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t server = 0;
        const int error = ::posix_spawnp(&server, "Xvfb", &actions, nullptr, arguments.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) return;
        for (int wait = 0; wait < 500; ++wait) {
            int status = 0;
            // This call also reaps a server that ended early, and server_ stays 0, so the
            // destructor signals no stale process id.
            if (::waitpid(server, &status, WNOHANG) == server) return;
            xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
            if (!xcb_connection_has_error(connection)) {
                server_ = server;
                display_ = display;
                manager_ = connection;
                return;
            }
            // xcb_connect returns an object even on failure, and it has to be released before the
            // next try. 500 tries with 10 ms between them give the server about five seconds.
            xcb_disconnect(connection);
            std::this_thread::sleep_for(10ms);
        }
        ::kill(server, SIGKILL);
        ::waitpid(server, nullptr, 0);
    }
    ~WindowRaiseTest() override {
        if (manager_) xcb_disconnect(manager_);
        if (server_ > 0) {
            ::kill(server_, SIGTERM);
            // The next test in this process starts its search at the same display number, so the
            // server is waited for and can give up its display first.
            int status = 0;
            ::waitpid(server_, &status, 0);
        }
    }

    bool Started() const { return manager_ != nullptr && !xcb_connection_has_error(manager_); }

    xcb_atom_t Atom(const char* name) {
        const auto cookie = xcb_intern_atom(manager_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
        const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(manager_, cookie, nullptr), &std::free);
        return reply->atom;
    }
    void SetProperty(xcb_window_t window, const char* name, xcb_atom_t type, const std::vector<std::uint32_t>& values) {
        xcb_change_property(manager_, XCB_PROP_MODE_REPLACE, window, Atom(name), type, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
        // Without the flush the change could stay in this connection's buffer, where
        // RaiseOtherWindow, on another connection, would not find it.
        xcb_flush(manager_);
    }
    xcb_window_t Window(std::uint32_t pid, const char* type = nullptr) {
        const xcb_window_t window = xcb_generate_id(manager_);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(manager_)).data;
        xcb_create_window(manager_, XCB_COPY_FROM_PARENT, window, root_, 0, 0, 100, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        SetProperty(window, "_NET_WM_PID", XCB_ATOM_CARDINAL, {pid});
        if (type) SetProperty(window, "_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, {Atom(type)});
        return window;
    }
    // The window a request to activate a window names, when one arrives within a few seconds.
    std::optional<xcb_window_t> ActivationRequest() {
        const xcb_atom_t active = Atom("_NET_ACTIVE_WINDOW");
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> event(xcb_poll_for_event(manager_),
                                                                                   &std::free);
            if (!event) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            // The top bit marks an event sent by another client: a client message, type 33, then
            // arrives as 161, and the mask gives 33 again.
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) continue;
            const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event.get());
            // In a _NET_ACTIVE_WINDOW message the first value is the source of the request, and 2
            // stands for a direct user action, as from a pager.
            if (message->type == active && message->data.data32[0] == 2) return message->window;
        }
        return std::nullopt;
    }

    pid_t server_ = 0;
    std::string display_;
    xcb_connection_t* manager_ = nullptr;
    xcb_window_t root_ = 0;
};

TEST_F(WindowRaiseTest, TheTopmostWindowThatIsNotThePlayersIsActivated) {
    LUMORA_REQUIRE_SERVICE(Started(), "Xvfb did not start");
    const xcb_window_t older = Window(kApp);
    const xcb_window_t app = Window(kApp + 1);
    const xcb_window_t dock = Window(kApp + 2, "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_window_t player = Window(kPlayer);
    // The list runs from bottom to top. Read from the top, player drops out by its process id and
    // dock by its type, so app is chosen although older belongs to another process too.
    SetProperty(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {older, app, dock, player});

    ASSERT_TRUE(RaiseOtherWindow(display_, kPlayer));
    EXPECT_EQ(ActivationRequest(), app);
}

TEST_F(WindowRaiseTest, WithoutAWindowListOrAnotherWindowNothingIsAsked) {
    LUMORA_REQUIRE_SERVICE(Started(), "Xvfb did not start");
    EXPECT_FALSE(RaiseOtherWindow(display_, kPlayer));
    // The window is created while the argument is evaluated, so the list now exists but holds
    // nothing except the player.
    SetProperty(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW, {Window(kPlayer)});
    EXPECT_FALSE(RaiseOtherWindow(display_, kPlayer));
    EXPECT_FALSE(RaiseOtherWindow(":99999", kPlayer));
}

}  // namespace
}  // namespace lumora::companion
