/*
 * Implements the loopback socket operations over POSIX file descriptors, with each Socket holding
 * a descriptor as an integer. Listening and accepted sockets are close-on-exec and non-blocking.
 * The wake is a pipe that is written to and never read, so WaitFor, which polls the wake's read
 * end beside an optional socket, reports kWoken to every waiter once the wake is raised. Receive
 * and SendSome retry on EINTR and return -1 on EAGAIN, so a caller waits with WaitFor and tries
 * again.
 */
#include "testing/loopback_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace dalvex::testing_support::loopback_socket {
namespace {

int Fd(Socket socket) { return static_cast<int>(socket); }

void SetNonBlocking(int fd) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

// Binding to port 0 lets the system pick the port, and getsockname reads it back; `port` is
// written only when every step succeeded.
Socket ListenOnLoopback(std::uint16_t& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return kNoSocket;
  int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 64) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return kNoSocket;
  }
  SetNonBlocking(fd);
  port = ntohs(address.sin_port);
  return fd;
}

// When ListenOnLoopback fails, port keeps its 1 and Close ignores kNoSocket.
std::uint16_t UnusedLoopbackPort() {
  std::uint16_t port = 1;
  Socket socket = ListenOnLoopback(port);
  Close(socket);
  return port;
}

Socket Accept(Socket listening) {
  int fd = ::accept4(Fd(listening), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  return fd < 0 ? kNoSocket : fd;
}

bool MakeWake(Wake& wake) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  wake.readEnd = fds[0];
  wake.writeEnd = fds[1];
  return true;
}

void RaiseWake(const Wake& wake) {
  if (wake.writeEnd == kNoSocket) return;
  char byte = 1;
  // The pipe is never read, so it stays readable for every waiting thread.
  while (::write(Fd(wake.writeEnd), &byte, 1) < 0 && errno == EINTR) {
  }
}

void CloseWake(Wake& wake) {
  if (wake.readEnd != kNoSocket) ::close(Fd(wake.readEnd));
  if (wake.writeEnd != kNoSocket) ::close(Fd(wake.writeEnd));
  wake = Wake{};
}

// A wake never made, or already closed, has read end -1, which poll ignores. The wake is checked
// before the socket, so when both are ready the result is kWoken. EINTR restarts the poll with the
// full timeout.
WaitResult WaitFor(Socket socket, bool forWrite, const Wake& wake, int timeoutMilliseconds) {
  pollfd fds[2] = {{Fd(wake.readEnd), POLLIN, 0}, {-1, 0, 0}};
  nfds_t count = 1;
  if (socket != kNoSocket) {
    fds[1] = {Fd(socket), static_cast<short>(forWrite ? POLLOUT : POLLIN), 0};
    count = 2;
  }
  for (;;) {
    int ready = ::poll(fds, count, timeoutMilliseconds);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return WaitResult::kError;
    }
    if (ready == 0) return WaitResult::kTimedOut;
    if (fds[0].revents != 0) return WaitResult::kWoken;
    return WaitResult::kReady;
  }
}

long Receive(Socket socket, char* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::recv(Fd(socket), buffer, size, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : -2;
  }
}

long SendSome(Socket socket, const char* bytes, std::size_t size) {
  for (;;) {
    ssize_t n = ::send(Fd(socket), bytes, size, MSG_NOSIGNAL);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    return (errno == EAGAIN || errno == EWOULDBLOCK) ? -1 : -2;
  }
}

void ShutdownAndClose(Socket socket) {
  ::shutdown(Fd(socket), SHUT_RDWR);
  ::close(Fd(socket));
}

// Linger on with a zero time makes close drop unsent data and send a reset instead of the orderly
// end.
void ResetAndClose(Socket socket) {
  linger abort{1, 0};
  ::setsockopt(Fd(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
  ::close(Fd(socket));
}

void Close(Socket socket) {
  if (socket != kNoSocket) ::close(Fd(socket));
}

}  // namespace dalvex::testing_support::loopback_socket
