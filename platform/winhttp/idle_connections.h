#pragma once
// The keep-alive connections that finished exchanges left in the shared
// connection cache, watched so that none of them is used again once the
// server has sent something on it unasked. Such bytes (excess after a body,
// a late second answer, a close) would otherwise be read as the answer to
// the next request sent on that connection.

#include <curl/curl.h>

namespace dalvex::platform::winhttp {

// An exchange finished cleanly on `socket` and left it open: watch it.
void RememberIdleConnection(curl_socket_t socket);
// A request is about to go out on `socket`: it is no longer idle.
void ForgetIdleConnection(curl_socket_t socket);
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
