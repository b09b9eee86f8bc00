#include "platform/winhttp/idle_connections.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace dalvex::platform::winhttp {
namespace {

// Both ends of a connected socket, to tell the connection we watch from
// another socket that later got the same number.
struct Ends {
  sockaddr_storage local{};
  socklen_t localLength = 0;
  sockaddr_storage peer{};
  socklen_t peerLength = 0;

  bool Read(curl_socket_t socket) {
    localLength = sizeof local;
    peerLength = sizeof peer;
    return ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &localLength) == 0 &&
           ::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0;
  }
  bool operator==(const Ends& other) const {
    return localLength == other.localLength && peerLength == other.peerLength &&
           std::memcmp(&local, &other.local, localLength) == 0 &&
           std::memcmp(&peer, &other.peer, peerLength) == 0;
  }
};

struct Watched {
  curl_socket_t socket;
  Ends ends;
};

std::mutex watchMutex;
std::vector<Watched>& WatchList() {
  static std::vector<Watched> list;
  return list;
}

// True when the peer sent bytes or closed: anything readable on an idle
// connection is something the next request must not see.
bool Tainted(curl_socket_t socket) {
  char byte;
  const ssize_t peeked = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return peeked >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

void RememberIdleConnection(curl_socket_t socket) {
  if (socket == CURL_SOCKET_BAD) return;
  Watched watched{socket, {}};
  if (!watched.ends.Read(socket)) return;
  std::lock_guard<std::mutex> lock(watchMutex);
  std::vector<Watched>& list = WatchList();
  std::erase_if(list, [&](const Watched& w) { return w.socket == socket; });
  list.push_back(watched);
}

void ForgetIdleConnection(curl_socket_t socket) {
  std::lock_guard<std::mutex> lock(watchMutex);
  std::erase_if(WatchList(), [&](const Watched& w) { return w.socket == socket; });
}

int CloseConnectionSocket(void*, curl_socket_t socket) {
  std::lock_guard<std::mutex> lock(watchMutex);
  std::erase_if(WatchList(), [&](const Watched& w) { return w.socket == socket; });
  return ::close(socket);
}

void ShutTaintedIdleConnections() {
  std::lock_guard<std::mutex> lock(watchMutex);
  std::erase_if(WatchList(), [](const Watched& watched) {
    Ends now;
    if (!now.Read(watched.socket) || !(now == watched.ends)) return true;  // not ours any more
    if (!Tainted(watched.socket)) return false;
    // Drop what the server sent, then shut both ways: the cache's own check
    // then finds the connection closed and does not use it.
    char sink[4096];
    while (::recv(watched.socket, sink, sizeof sink, MSG_DONTWAIT) > 0) {
    }
    ::shutdown(watched.socket, SHUT_RDWR);
    return true;
  });
}

}  // namespace dalvex::platform::winhttp
