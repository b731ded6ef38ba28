/*
 * Owns a socket descriptor, closes it on destruction, and sends a whole buffer before reporting
 * success.
 */
#include "zSocket.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

zSocket::zSocket(int nSock) : sock(nSock) {}

zSocket::~zSocket() {
  if (sock >= 0) close(sock);
}

bool zSocket::sendCmdNoPack(const void* pstrCmd, int nCmdLen, bool /*bBuffer*/) {
  if (nCmdLen < 0 || (pstrCmd == nullptr && nCmdLen != 0)) return false;
  // Tested before the descriptor, so an empty command succeeds even without a socket.
  if (nCmdLen == 0) return true;
  if (sock < 0) return false;
  const auto* data = static_cast<const std::byte*>(pstrCmd);
  size_t left = static_cast<size_t>(nCmdLen);
  while (left > 0) {
    // MSG_NOSIGNAL: a closed peer gives EPIPE instead of killing the server.
    const ssize_t sent = send(sock, data, left, MSG_NOSIGNAL);
    // send may take only part: of 10 bytes with 4 sent, data moves on by 4 and left becomes 6.
    if (sent > 0) {
      data += sent;
      left -= static_cast<size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd pfd{sock, POLLOUT, 0};
      // Waits without a time limit until the socket is writable; an interrupted wait just leads to
      // another send.
      if (poll(&pfd, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    return false;
  }
  return true;
}
