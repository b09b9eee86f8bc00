#pragma once
// The keep-alive connections that finished exchanges left in the shared
// connection cache, watched so that none of them is used again once the
// server has sent something on it unasked. Such bytes (excess after a body,
// a late second answer, a close) would otherwise be read as the answer to
// the next request sent on that connection.

#include <curl/curl.h>

#include <string>

namespace dalvex::platform::winhttp {

// A connection named by its two ends ("127.0.0.1:41234>127.0.0.1:8080"),
// as libcurl names them before it shows the socket.
std::string ConnectionEnds(const char* localIp, int localPort, const char* peerIp, int peerPort);

// A request of `owner` (a transfer) is about to go out on the connection
// `ends`: it is no longer idle, and it is that transfer's until it lets it
// go. With several threads the shared cache may hand a connection to the
// next transfer before the one that used it has said it is done; the owner
// decides which of the two may watch it.
void ClaimConnection(const std::string& ends, const void* owner);
// The exchange of `owner` on `socket` ended; when it ended cleanly and left
// the connection open (`idle`), watch it. Nothing happens when another
// transfer has claimed the connection since.
void ReleaseConnection(curl_socket_t socket, const void* owner, bool idle);
// Before a new exchange picks a cached connection: every idle connection on
// which the server sent bytes or closed is shut, so that the cache sees it
// dead and opens a fresh one. Sockets that were closed and reused for
// something else meanwhile are recognised by their addresses and left alone.
void ShutTaintedIdleConnections();

// Every connection's socket is closed here (libcurl's close-socket
// callback): it stops being watched, and the close waits while another
// thread checks the idle connections, so no check ever touches a socket
// number that was closed and handed out again meanwhile.
int CloseConnectionSocket(void* unused, curl_socket_t socket);

}  // namespace dalvex::platform::winhttp
