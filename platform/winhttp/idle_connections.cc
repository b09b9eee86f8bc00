#include "platform/winhttp/idle_connections.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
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

// "ip:port>ip:port", local end first.
std::string EndText(const sockaddr_storage& address) {
  char ip[INET6_ADDRSTRLEN] = {};
  int port = 0;
  if (address.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
    ::inet_ntop(AF_INET, &v4.sin_addr, ip, sizeof ip);
    port = ntohs(v4.sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, ip, sizeof ip);
    port = ntohs(v6.sin6_port);
  }
  return std::string(ip) + ":" + std::to_string(port);
}

struct Watched {
  curl_socket_t socket;
  Ends ends;
  std::string key() const { return EndText(ends.local) + ">" + EndText(ends.peer); }
};

std::mutex watchMutex;
// Never destroyed: libcurl's shared cache closes its connections (through
// CloseConnectionSocket) while the process's statics are torn down.
std::vector<Watched>& WatchList() {
  static auto* list = new std::vector<Watched>;
  return *list;
}

// Which transfer holds each connection in use, by the connection's ends.
std::unordered_map<std::string, const void*>& Owners() {
  static auto* owners = new std::unordered_map<std::string, const void*>;
  return *owners;
}

// True when the peer sent bytes or closed: anything readable on an idle
// connection is something the next request must not see.
bool Tainted(curl_socket_t socket) {
  char byte;
  const ssize_t peeked = ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return peeked >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

}  // namespace

std::string ConnectionEnds(const char* localIp, int localPort, const char* peerIp, int peerPort) {
  return std::string(localIp != nullptr ? localIp : "") + ":" + std::to_string(localPort) + ">" +
         std::string(peerIp != nullptr ? peerIp : "") + ":" + std::to_string(peerPort);
}

void ClaimConnection(const std::string& ends, const void* owner) {
  std::lock_guard<std::mutex> lock(watchMutex);
  std::erase_if(WatchList(), [&](const Watched& w) { return w.key() == ends; });
  Owners()[ends] = owner;
}

void ReleaseConnection(curl_socket_t socket, const void* owner, bool idle) {
  if (socket == CURL_SOCKET_BAD) return;
  Watched watched{socket, {}};
  // Read before the lock: only the owner's own connection is read, and it
  // stays open while the owner holds it.
  if (!watched.ends.Read(socket)) return;
  const std::string key = watched.key();
  std::lock_guard<std::mutex> lock(watchMutex);
  auto& owners = Owners();
  const auto found = owners.find(key);
  if (found != owners.end()) {
    if (found->second != owner) return;  // claimed by another transfer since
    owners.erase(found);
  }
  if (!idle) return;
  std::vector<Watched>& list = WatchList();
  std::erase_if(list, [&](const Watched& w) { return w.socket == socket; });
  list.push_back(watched);
}

int CloseConnectionSocket(void*, curl_socket_t socket) {
  std::lock_guard<std::mutex> lock(watchMutex);
  Ends ends;
  if (ends.Read(socket)) Owners().erase(Watched{socket, ends}.key());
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
