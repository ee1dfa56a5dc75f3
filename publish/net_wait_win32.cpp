#include "publish/net_wait.h"

#include <windows.h>

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <system_error>

namespace konsivo {

namespace {

std::system_error socketError(const char* what)
{
    return std::system_error(WSAGetLastError(), std::system_category(), what);
}

SOCKET socketOf(std::intptr_t handle) { return static_cast<SOCKET>(handle); }

}  // namespace

// A UDP socket on the loopback address connected to itself: a datagram sent makes it readable
// for WSAPoll, as an eventfd is for poll. The socket library is started for its own sake, so that
// the signal does not depend on who started it first.
WakeSignal::WakeSignal()
{
    WSADATA data;
    if (const int rc = WSAStartup(MAKEWORD(2, 2), &data); rc != 0)
        throw std::system_error(rc, std::system_category(), "WSAStartup");
    const SOCKET s = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (s == INVALID_SOCKET) {
        const std::system_error e = socketError("socket");
        WSACleanup();
        throw e;
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof a;
    u_long nonBlocking = 1;
    if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        const std::system_error e = socketError("the wake socket");
        ::closesocket(s);
        WSACleanup();
        throw e;
    }
    handle_ = static_cast<std::intptr_t>(s);
}

WakeSignal::~WakeSignal()
{
    ::closesocket(socketOf(handle_));
    WSACleanup();
}

void WakeSignal::raise()
{
    // A full buffer holds a datagram already, which keeps the socket readable.
    const char one = 1;
    (void)::send(socketOf(handle_), &one, 1, 0);
}

void WakeSignal::clear()
{
    char buffer[64];
    while (::recv(socketOf(handle_), buffer, sizeof buffer, 0) > 0) {}
}

bool waitForSockets(SocketWait* waits, std::size_t count, int timeoutMs)
{
    WSAPOLLFD fds[4] = {};
    if (count > 4)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        fds[i].fd = socketOf(waits[i].handle);
        fds[i].events = static_cast<short>((waits[i].read ? POLLRDNORM : 0) |
                                           (waits[i].write ? POLLWRNORM : 0));
    }
    if (::WSAPoll(fds, static_cast<ULONG>(count), timeoutMs) == SOCKET_ERROR)
        return WSAGetLastError() == WSAEINTR;
    for (std::size_t i = 0; i < count; ++i) {
        waits[i].readable = (fds[i].revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
        waits[i].writable = (fds[i].revents & POLLWRNORM) != 0;
    }
    return true;
}

// Not looked for here: Winsock tells a failed connect in the socket's error, which libmosquitto
// reads.
int failedConnectError(std::intptr_t, int) { return 0; }

void ignoreBrokenPipeSignal() {}

std::string socketErrorText(int error)
{
    // The words Linux has for the faults a connection meets, so that the log reads the same.
    switch (error) {
    case WSAECONNREFUSED: return "Connection refused";
    case WSAETIMEDOUT: return "Connection timed out";
    case WSAEHOSTUNREACH: return "No route to host";
    case WSAENETUNREACH: return "Network is unreachable";
    case WSAECONNRESET: return "Connection reset by peer";
    case WSAECONNABORTED: return "Software caused connection abort";
    case WSAEADDRNOTAVAIL: return "Cannot assign requested address";
    case WSAENETDOWN: return "Network is down";
    default: break;
    }
    char text[256] = {};
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
    std::string words(text, n);
    while (!words.empty() &&
           (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' ||
            words.back() == '.'))
        words.pop_back();
    if (words.empty())
        words = "socket error " + std::to_string(error);
    return words;
}

bool isConnectionLevelError(int error)
{
    return error == WSAECONNREFUSED || error == WSAEHOSTUNREACH || error == WSAENETUNREACH ||
        error == WSAETIMEDOUT || error == WSAEADDRNOTAVAIL;
}

int connectionRefusedCode() { return WSAECONNREFUSED; }

int hostUnreachableCode() { return WSAEHOSTUNREACH; }

}  // namespace konsivo
