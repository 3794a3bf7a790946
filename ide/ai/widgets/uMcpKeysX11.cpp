/*
 * Adapts the free functions of the capture code to the IMcpWindowSystem interface and adds key
 * events. SendKey turns a keysym into a keycode of the current keyboard mapping, then sends one
 * press or release to the given window on the IDE's own X11 connection. A full keystroke therefore
 * takes two calls, with down true and then false.
 */
#include "ai/widgets/uMcpKeysX11.h"

#include "ai/widgets/uMcpCapture.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// The keycode that gives the keysym without modifiers; 0 when none does.
xcb_keycode_t Keycode(xcb_connection_t* c, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Both ends count: keycodes 8 to 255 are 248 keys.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    std::unique_ptr<xcb_get_keyboard_mapping_reply_t, FreeReply> map(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<std::uint8_t>(count)), nullptr));
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int per = map->keysyms_per_keycode;
    // The table holds `per` symbols for each key, and the outer loop goes through it column by
    // column. A key with the symbol in its first column thus wins over a lower keycode that has it
    // in the second, where Shift is needed.
    for (int pass = 0; pass < per; ++pass)
        for (int k = 0; k < count; ++k)
            if (syms[k * per + pass] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + k);
    return 0;
}

}  // namespace

std::uint32_t TMcpX11Windows::FindProgramWindow(std::int64_t pid, QString& error) {
    // The leading :: picks the free function; without it the method would call itself.
    return ::FindProgramWindow(pid, error);
}
std::int64_t TMcpX11Windows::WindowProcess(std::uint32_t window) { return ProgramWindowProcess(window); }
bool TMcpX11Windows::CaptureProgramWindow(std::int64_t pid, QByteArray& png, int& width, int& height,
                                          QString& error) {
    return ::CaptureProgramWindow(pid, png, width, height, error);
}
bool TMcpX11Windows::WindowExists(std::uint32_t window) { return ProgramWindowExists(window); }

bool TMcpX11Windows::SendKey(std::uint32_t window, std::uint32_t keysym, bool down) {
    xcb_connection_t* c = McpX11Connection();
    if (!c) return false;
    const xcb_keycode_t code = Keycode(c, keysym);
    // A symbol that is not on the keyboard mapping fails here, before anything is sent.
    if (!code) return false;
    // Zeroed, so the event reports no modifier keys as held.
    xcb_key_press_event_t event{};
    event.response_type = down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = code;
    event.time = XCB_CURRENT_TIME;
    event.root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    event.event = window;
    event.same_screen = 1;
    // Checked: a window that has gone answers BadWindow here, never through a handler.
    const xcb_void_cookie_t cookie =
        xcb_send_event_checked(c, 0, window, down ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                               reinterpret_cast<const char*>(&event));
    // Waits for the server's verdict. True means that the server accepted the request, not that
    // the program acted on the key.
    std::unique_ptr<xcb_generic_error_t, FreeReply> error(xcb_request_check(c, cookie));
    return !error;
}
