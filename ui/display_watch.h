#pragma once
// Notices that the connection to the X server is gone (the server ended or restarted, the session
// was closed) before the toolkit does. Qt's X11 plugin, once back in its event loop with a broken
// connection, ends the process at once with exit code 1: nothing of the window's end would run.
//
// The watch listens on the connection's socket itself. The socket reads as ended before the
// plugin's reader thread marks the connection broken, and Qt's loop on X11 hands out socket
// notifications and timer ticks after its wait and before it looks at the connection; so the
// watch, asked there and after each of the form's timer ticks, sees the loss first; should the
// plugin still be first, its exit runs the watch from an exit handler before anything is torn down.
// What the watch calls then must not return: it runs the window's end and the program's end.

#include <functional>
#include <string>

#include <QObject>

class QTimer;
struct xcb_connection_t;

namespace konsivo {

class DisplayWatch : public QObject {
public:
    // Called once, on the GUI thread, with why the display is gone; it must make no call on the
    // X server and must not return.
    using LostHandler = std::function<void(const std::string& reason)>;

    // Watches the application's X connection; does nothing where it has none (offscreen).
    DisplayWatch(QObject* parent, std::string displayName, LostHandler onLost);

    ~DisplayWatch() override;
    DisplayWatch(const DisplayWatch&) = delete;
    DisplayWatch& operator=(const DisplayWatch&) = delete;

    // Looks again each time timer has fired, after the handlers connected before.
    void checkAfter(QTimer* timer);
    // From the exit handler: the plugin is ending the process over a broken connection.
    void checkAtExit();

private:
    void check();

    xcb_connection_t* connection_ = nullptr;
    int socket_ = -1;
    std::string displayName_;
    LostHandler onLost_;
    bool lost_ = false;
};

}  // namespace konsivo
