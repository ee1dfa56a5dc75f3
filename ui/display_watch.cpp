#include "ui/display_watch.h"

#include <cerrno>
#include <cstdlib>
#include <utility>

#include <QSocketNotifier>
#include <QTimer>

#include <sys/socket.h>
#include <xcb/xcb.h>

#include "ui/x11_display.h"

namespace konsivo {

namespace {

// The server has closed its end: nothing is left to read and the socket reports its end. Data
// still waiting belongs to the plugin's reader thread and is only looked at, never taken.
bool socketEnded(int socket)
{
    char byte = 0;
    const ssize_t got = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (got == 0)
        return true;
    return got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

// The watch whose window is open. When the plugin sees the broken connection first after all (a
// busy machine can order the loop's work otherwise), its exit(1) runs the exit handlers before
// anything is torn down that the window's end needs: the handler runs the watch's steps there,
// and they end the process themselves.
DisplayWatch* openWatch = nullptr;

void endAtExitWhenLost()
{
    if (DisplayWatch* watch = openWatch) {
        openWatch = nullptr;
        watch->checkAtExit();
    }
}

}  // namespace

DisplayWatch::DisplayWatch(QObject* parent, std::string displayName, LostHandler onLost)
    : QObject(parent),
      connection_(applicationConnection()),
      displayName_(std::move(displayName)),
      onLost_(std::move(onLost))
{
    if (connection_ == nullptr)
        return;
    socket_ = xcb_get_file_descriptor(connection_);
    auto* notifier = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] { check(); });
    static const bool registered = std::atexit(endAtExitWhenLost) == 0;
    if (registered)
        openWatch = this;
}

DisplayWatch::~DisplayWatch()
{
    if (openWatch == this)
        openWatch = nullptr;
}

void DisplayWatch::checkAtExit()
{
    // Only a broken connection: any other exit of the process is left as it is.
    if (!lost_ && xcb_connection_has_error(connection_) != 0)
        check();
}

void DisplayWatch::checkAfter(QTimer* timer)
{
    if (connection_ != nullptr)
        connect(timer, &QTimer::timeout, this, [this] { check(); });
}

void DisplayWatch::check()
{
    if (lost_ || connection_ == nullptr)
        return;
    if (xcb_connection_has_error(connection_) == 0 && !socketEnded(socket_))
        return;
    lost_ = true;
    onLost_("the connection to " + displayName_ + " broke");
}

}  // namespace konsivo
