#include "ui/display_watch.h"

#include <cerrno>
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
