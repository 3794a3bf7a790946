/*
 * Finds the largest visible top-level window of a process tree through xcb and grabs its picture
 * through Qt. Requests travel on Qt's own X11 connection and wait for their replies, and a null
 * reply is how a failed request shows. FindProgramWindow joins the list of top-level windows with
 * their process ids, and CaptureProgramWindow builds on it, passing its error text on.
 */
#include "ai/widgets/uMcpCapture.h"

#include "ai/uMcpProcesses.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// xcb allocates replies with malloc, so they are released with free and not with delete.
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// The 1 asks for an existing atom without creating one, so a name the server does not know gives
// XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::vector<xcb_window_t> TopLevelWindows(xcb_connection_t* c, xcb_window_t root) {
    std::vector<xcb_window_t> out;
    if (xcb_atom_t list = Atom(c, "_NET_CLIENT_LIST"); list != XCB_ATOM_NONE) {
        // The length counts 32-bit units, so up to 4096 window ids are read.
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 4096), nullptr));
        if (r && r->format == 32) {
            auto* w = static_cast<xcb_window_t*>(xcb_get_property_value(r.get()));
            // The length is in bytes and an id takes four: 12 bytes are three windows.
            out.assign(w, w + xcb_get_property_value_length(r.get()) / 4);
        }
    }
    if (!out.empty()) return out;
    // No window manager: the clients are the root's children.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (tree) {
        auto* w = xcb_query_tree_children(tree.get());
        out.assign(w, w + xcb_query_tree_children_length(tree.get()));
    }
    return out;
}

std::int64_t WindowPid(xcb_connection_t* c, xcb_window_t w, xcb_atom_t pidAtom) {
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, pidAtom, XCB_ATOM_CARDINAL, 0, 1), nullptr));
    // A missing property has format 0, so a window that does not state its process gives 0.
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4) return 0;
    return *static_cast<std::uint32_t*>(xcb_get_property_value(r.get()));
}

xcb_connection_t* Connection() { return McpX11Connection(); }

// Used both when the windows found are not viewable and when the grabbed picture is empty.
const char* const kMinimized = "The window of the program is minimized or has no visible area.";

}  // namespace

xcb_connection_t* McpX11Connection() {
    // The interface is null when Qt runs on another platform such as Wayland, so callers must
    // check the result.
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

std::int64_t ProgramWindowProcess(std::uint32_t window) {
    xcb_connection_t* c = Connection();
    return c ? WindowPid(c, window, Atom(c, "_NET_WM_PID")) : 0;
}

bool ProgramWindowExists(std::uint32_t window) {
    xcb_connection_t* c = Connection();
    if (!c) return false;
    // For a window that has gone the server sends an error, which leaves this reply null.
    Reply<xcb_get_window_attributes_reply_t> attrs(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
    return attrs != nullptr;
}

std::uint32_t FindProgramWindow(std::int64_t pid, QString& error) {
    error.clear();
    if (pid == 0) {
        error = "No program is running.";
        return 0;
    }
    xcb_connection_t* c = Connection();
    if (!c) {
        error = "Screenshots need KIVO IDE to run on an X11 display.";
        return 0;
    }
    // The window may belong to a child of the process that was started, so descendants count as
    // well.
    const QSet<std::int64_t> processes = McpProcessTree(pid);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t pidAtom = Atom(c, "_NET_WM_PID");
    xcb_window_t best = 0;
    std::int64_t bestArea = 0;
    bool hidden = false;
    for (xcb_window_t w : TopLevelWindows(c, screen->root)) {
        if (!processes.contains(WindowPid(c, w, pidAtom))) continue;
        Reply<xcb_get_window_attributes_reply_t> attrs(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr));
        if (!attrs || !geometry) continue;  // gone meanwhile
        // Viewable means that the window and its ancestors are mapped. The flag lets the error
        // below tell a minimized program from one without a window.
        if (attrs->map_state != XCB_MAP_STATE_VIEWABLE) {
            hidden = true;
            continue;
        }
        const std::int64_t area = std::int64_t(geometry->width) * geometry->height;
        // The main window is taken to be the largest: 800 x 600 (480000) wins over a 200 x 100
        // tool window (20000). On a tie the first one found stays.
        if (area > bestArea) {
            bestArea = area;
            best = w;
        }
    }
    if (!best)
        error = hidden ? kMinimized
                       : "The program has no window yet. A program without Display.open() has none; one that has just "
                         "started may need a moment.";
    return best;
}

bool CaptureProgramWindow(std::int64_t pid, QByteArray& png, int& width, int& height, QString& error) {
    const std::uint32_t window = FindProgramWindow(pid, error);
    if (!window) return false;
    QScreen* screen = QGuiApplication::primaryScreen();
    // With no screen, or when the grab fails, the image is empty and the size check below catches
    // it. RGB888 drops the alpha channel.
    const QImage image = screen ? screen->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB888) : QImage();
    if (image.width() < 1 || image.height() < 1) {
        error = kMinimized;
        return false;
    }
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        error = "KIVO IDE could not read the window of the program.";
        return false;
    }
    // The size is handed out after the PNG is written, so a failed call leaves the caller's width
    // and height as they were.
    width = image.width();
    height = image.height();
    return true;
}
