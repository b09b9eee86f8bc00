#pragma once
// The few socket operations the loopback server needs, over BSD sockets on
// Linux (testing/posix/) and Winsock on Windows (testing/wine/), so the same
// server runs in the native and in the cross-built tests.

#include <cstddef>
#include <cstdint>

namespace dalvex::testing_support::loopback_socket {

using Socket = std::intptr_t;
inline constexpr Socket kNoSocket = -1;

// A non-blocking listening socket on 127.0.0.1 with a port the system picks;
// kNoSocket when it cannot be set up.
Socket ListenOnLoopback(std::uint16_t& port);
// A port on 127.0.0.1 that nothing listens on right now (the system picked
// it for a socket that is closed again); 1 when none could be had.
std::uint16_t UnusedLoopbackPort();
// A non-blocking connection from the listening socket, or kNoSocket.
Socket Accept(Socket listening);

// A wake signal: once raised it stays raised, so every waiter sees it.
struct Wake {
  Socket readEnd = kNoSocket;
  Socket writeEnd = kNoSocket;
};
bool MakeWake(Wake& wake);
void RaiseWake(const Wake& wake);
void CloseWake(Wake& wake);

enum class WaitResult { kReady, kWoken, kTimedOut, kError };
// Waits until `socket` can be read (or written, with `forWrite`), the wake is
// raised, or `timeoutMilliseconds` pass (-1: no limit). With kNoSocket it
// waits for the wake or the time alone.
WaitResult WaitFor(Socket socket, bool forWrite, const Wake& wake, int timeoutMilliseconds);

// >0 bytes received, 0 when the peer closed, -1 when nothing is there yet,
// -2 on an error.
long Receive(Socket socket, char* buffer, std::size_t size);
// >=0 bytes sent, -1 when the socket cannot take more yet, -2 on an error.
long SendSome(Socket socket, const char* bytes, std::size_t size);

void ShutdownAndClose(Socket socket);
// Closes with a TCP reset instead of the orderly end (linger off), so the
// peer sees "connection reset" in the middle of whatever it was reading.
void ResetAndClose(Socket socket);
void Close(Socket socket);

}  // namespace dalvex::testing_support::loopback_socket
