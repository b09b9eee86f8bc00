// Winsock side of the loopback server's sockets. The wake signal is a
// connected pair of loopback sockets: one byte sent on one end, never read,
// keeps the other end readable for every waiter.

#include <winsock2.h>
#include <ws2tcpip.h>

#include "testing/loopback_socket.h"

namespace dalvex::testing_support::loopback_socket {
namespace {

SOCKET Handle(Socket socket) { return static_cast<SOCKET>(socket); }

// Winsock is started once per process through a function-local static set up on the first call;
// later calls return that first result, so a failed start is never retried.
bool StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

void SetNonBlocking(SOCKET socket) {
  u_long on = 1;
  ::ioctlsocket(socket, FIONBIO, &on);
}

SOCKET ListenSocket(std::uint16_t& port) {
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return INVALID_SOCKET;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  int length = sizeof address;
  if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(s, 64) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::closesocket(s);
    return INVALID_SOCKET;
  }
  port = ntohs(address.sin_port);
  return s;
}

// These codes mean the call could not finish yet, as opposed to a broken connection: Receive and
// SendSome turn them into -1 and every other failure into -2.
bool WouldBlock() {
  const int error = ::WSAGetLastError();
  return error == WSAEWOULDBLOCK || error == WSAEINTR || error == WSAEINPROGRESS;
}

}  // namespace

// The listener is non-blocking, so Accept returns kNoSocket at once when no connection is waiting.
Socket ListenOnLoopback(std::uint16_t& port) {
  if (!StartWinsock()) return kNoSocket;
  SOCKET s = ListenSocket(port);
  if (s == INVALID_SOCKET) return kNoSocket;
  SetNonBlocking(s);
  return static_cast<Socket>(s);
}

// Opens and closes a listener only to learn a port the system just handed out; the result is 1
// when Winsock or the socket fails, since ListenSocket writes the port only on success.
std::uint16_t UnusedLoopbackPort() {
  std::uint16_t port = 1;
  if (!StartWinsock()) return port;
  SOCKET s = ListenSocket(port);
  if (s != INVALID_SOCKET) ::closesocket(s);
  return port;
}

Socket Accept(Socket listening) {
  SOCKET s = ::accept(Handle(listening), nullptr, nullptr);
  if (s == INVALID_SOCKET) return kNoSocket;
  SetNonBlocking(s);
  return static_cast<Socket>(s);
}

// The client end is still blocking, so connect completes against the listener's backlog before the
// blocking accept takes it; the listener is closed in every case once the pair exists or the
// attempt has failed.
bool MakeWake(Wake& wake) {
  if (!StartWinsock()) return false;
  std::uint16_t port = 0;
  SOCKET listening = ListenSocket(port);
  if (listening == INVALID_SOCKET) return false;
  SOCKET writeEnd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  SOCKET readEnd = INVALID_SOCKET;
  if (writeEnd != INVALID_SOCKET &&
      ::connect(writeEnd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    readEnd = ::accept(listening, nullptr, nullptr);
  }
  ::closesocket(listening);
  if (readEnd == INVALID_SOCKET) {
    if (writeEnd != INVALID_SOCKET) ::closesocket(writeEnd);
    return false;
  }
  wake.readEnd = static_cast<Socket>(readEnd);
  wake.writeEnd = static_cast<Socket>(writeEnd);
  return true;
}

// The byte is never read, so the read end stays readable and every later WaitFor returns kWoken;
// raising again only adds bytes.
void RaiseWake(const Wake& wake) {
  if (wake.writeEnd == kNoSocket) return;
  const char byte = 1;
  ::send(Handle(wake.writeEnd), &byte, 1, 0);
}

void CloseWake(Wake& wake) {
  if (wake.readEnd != kNoSocket) ::closesocket(Handle(wake.readEnd));
  if (wake.writeEnd != kNoSocket) ::closesocket(Handle(wake.writeEnd));
  wake = Wake{};
}

// Winsock ignores select's first argument; the wake's read end must be open. The wake is checked
// first, so a raised wake wins even when the socket is also ready. A negative time-out waits
// without limit, and 1500 ms becomes 1 s plus 500000 µs.
WaitResult WaitFor(Socket socket, bool forWrite, const Wake& wake, int timeoutMilliseconds) {
  fd_set readable;
  fd_set writable;
  FD_ZERO(&readable);
  FD_ZERO(&writable);
  FD_SET(Handle(wake.readEnd), &readable);
  if (socket != kNoSocket) {
    FD_SET(Handle(socket), forWrite ? &writable : &readable);
  }
  timeval limit{};
  timeval* limitPointer = nullptr;
  if (timeoutMilliseconds >= 0) {
    limit.tv_sec = timeoutMilliseconds / 1000;
    limit.tv_usec = (timeoutMilliseconds % 1000) * 1000;
    limitPointer = &limit;
  }
  const int ready = ::select(0, &readable, &writable, nullptr, limitPointer);
  if (ready == SOCKET_ERROR) return WaitResult::kError;
  if (ready == 0) return WaitResult::kTimedOut;
  if (FD_ISSET(Handle(wake.readEnd), &readable)) return WaitResult::kWoken;
  return WaitResult::kReady;
}

// Returns the byte count (0 when the peer has closed), -1 when nothing is there yet and -2 on a
// failure.
long Receive(Socket socket, char* buffer, std::size_t size) {
  const int n = ::recv(Handle(socket), buffer, static_cast<int>(size), 0);
  if (n >= 0) return n;
  return WouldBlock() ? -1 : -2;
}

// May send fewer than `size` bytes; the caller sends the rest.
long SendSome(Socket socket, const char* bytes, std::size_t size) {
  const int n = ::send(Handle(socket), bytes, static_cast<int>(size), 0);
  if (n >= 0) return n;
  return WouldBlock() ? -1 : -2;
}

void ShutdownAndClose(Socket socket) {
  ::shutdown(Handle(socket), SD_BOTH);
  ::closesocket(Handle(socket));
}

// Lingering on with a zero time-out makes closesocket abort the connection with a reset and drop
// unsent data, instead of closing it in order.
void ResetAndClose(Socket socket) {
  linger abort{1, 0};
  ::setsockopt(Handle(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
               sizeof abort);
  ::closesocket(Handle(socket));
}

void Close(Socket socket) {
  if (socket != kNoSocket) ::closesocket(Handle(socket));
}

}  // namespace dalvex::testing_support::loopback_socket
