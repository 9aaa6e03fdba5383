/*
 * Asks the X window manager to activate the topmost window that belongs to another process than
 * the player. One short-lived connection is opened for the call; the window manager's stacking
 * list is read from the root window and walked from the top, and the first suitable window gets an
 * activation request. The request goes to the window manager, which decides what happens, so true
 * means asked and not raised. Failures before that point are logged and return false.
 */
#include "companion/WindowRaise.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "companion/CompanionLog.h"

namespace lumora::companion {

namespace {

// The source indication of EWMH: 2 marks a request made on behalf of the user, which window
// managers tend to grant where they would hold back an application's own.
constexpr std::uint32_t kSourcePager = 2;

// Also used for a connection that failed: xcb_connect returns an object in that case too, and it
// has to be released by xcb_disconnect.
struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
using Connection = std::unique_ptr<xcb_connection_t, ConnectionCloser>;

// The atom is created when the server does not know the name yet, so an unknown name is not an
// error; it just matches no property. NONE stands for a request that got no reply.
xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit values of the window's property of that type; none when it is missing.
std::optional<std::vector<std::uint32_t>> Property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                                                   xcb_atom_t type) {
    // The length counts 32-bit units, so up to 4096 values are read, for the stacking list that
    // many windows.
    const auto cookie = xcb_get_property(connection, 0, window, name, type, 0, 4096);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    // A missing property comes back as a reply with format 0 and no type, not as an error, so the
    // format and type tests catch it as well.
    if (!reply || reply->format != 32 || reply->type != type) return std::nullopt;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The length is in bytes: 12 bytes give 3 values. They are copied because the reply is freed
    // on return.
    return std::vector<std::uint32_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

bool HasValue(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Logs the reason and returns false, so that a caller can give up in one statement.
bool Fails(const char* why) {
    CompanionLog(std::string("the third-party app's window cannot be raised: ") + why);
    return false;
}

}  // namespace

bool RaiseOtherWindow(const std::string& display, pid_t player) {
    // An explicit display name skips this test, and the environment is then not consulted.
    if (display.empty() && !HasValue("DISPLAY"))
        return Fails(HasValue("WAYLAND_DISPLAY")
                         ? "under Wayland only the app itself can take the focus"
                         : "there is no X display");
    int screenNumber = 0;
    const Connection connection(xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber));
    if (xcb_connection_has_error(connection.get())) return Fails("the X display cannot be reached");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // The screen number comes from the display name, so ":0.1" gives 1 and one step forward. If
    // the list ends first, rem is 0 and the next line refuses.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    if (screens.rem == 0) return Fails("the X display has no such screen");
    const xcb_window_t root = screens.data->root;

    xcb_connection_t* x = connection.get();
    const xcb_atom_t stackingAtom = Atom(x, "_NET_CLIENT_LIST_STACKING");
    const xcb_atom_t pidAtom = Atom(x, "_NET_WM_PID");
    const xcb_atom_t typeAtom = Atom(x, "_NET_WM_WINDOW_TYPE");
    const xcb_atom_t dockAtom = Atom(x, "_NET_WM_WINDOW_TYPE_DOCK");
    const xcb_atom_t desktopAtom = Atom(x, "_NET_WM_WINDOW_TYPE_DESKTOP");
    const xcb_atom_t activeAtom = Atom(x, "_NET_ACTIVE_WINDOW");
    const auto stacking = Property(x, root, stackingAtom, XCB_ATOM_WINDOW);
    if (!stacking) return Fails("the window manager lists no windows");

    // The stacking list runs from the bottom to the top.
    for (auto window = stacking->rbegin(); window != stacking->rend(); ++window) {
        const auto pid = Property(x, *window, pidAtom, XCB_ATOM_CARDINAL);
        // A window without a pid property cannot be told to be the player's, so it stays a
        // candidate.
        if (pid && !pid->empty() && static_cast<pid_t>(pid->front()) == player) continue;
        const auto types = Property(x, *window, typeAtom, XCB_ATOM_ATOM);
        // Looks at the first type, the one the window prefers. A window that states no type is
        // taken as an ordinary one.
        if (types && !types->empty() && (types->front() == dockAtom || types->front() == desktopAtom)) continue;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = *window;
        message.type = activeAtom;
        message.data.data32[0] = kSourcePager;
        message.data.data32[1] = XCB_CURRENT_TIME;
        // The event is sent to the root window with the two substructure masks, because that is
        // where a window manager listens for such requests; the window itself is named inside the
        // message.
        xcb_send_event(x, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        // A round trip: the server has taken the request before the connection closes.
        std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
        return true;
    }
    return Fails("no window but the player's is open");
}

}  // namespace lumora::companion
