// zHttpTask::sendCmd with the real socket layer over socketpair().

#include "zHttpTask.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

namespace {

// Connects zHttpTask to one end of a socket pair and checks at the other end what sendCmd
// delivers. This helper collects bytes until read returns 0 or fails, so it ends only once the
// sending end is closed.
std::string receiveAll(int fd) {
  std::string data;
  char chunk[65536];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) > 0;) data.append(chunk, n);
  return data;
}

TEST(zHttpTask, WithoutSocketReturnsFalse) {
  zHttpTask task;
  EXPECT_FALSE(task.hasSocket());
  EXPECT_FALSE(task.sendCmd("GET / HTTP/1.0\r\n\r\n", 18));
  EXPECT_FALSE(task.sendCmd(nullptr, 0));
  EXPECT_FALSE(zHttpTask(-1).sendCmd("x", 1));
}

TEST(zHttpTask, BytesArriveIntact) {
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  const std::string header = "HTTP/1.1 200 OK\r\nContent-Length: 1048576\r\n\r\n";
  std::string block(1 << 20, '\0');
  // The shift by i >> 12 changes the pattern every 4096 bytes, so a lost or repeated block shows
  // up.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + (i >> 12));
  std::string received;
  // Reading must run alongside: 1 MiB may not fit in the socket buffer, and sendCmd would then
  // block.
  std::thread reader([&] { received = receiveAll(fds[1]); });
  {
    // The inner scope ends the task before join, since the reader waits for fds[0] to close.
    zHttpTask task(fds[0]);
    EXPECT_TRUE(task.sendCmd(header.data(), static_cast<int>(header.size())));
    EXPECT_TRUE(task.sendCmd(header.data(), 0));  // zero length is passed on
    EXPECT_TRUE(task.sendCmd(block.data(), static_cast<int>(block.size())));
  }
  reader.join();
  close(fds[1]);
  EXPECT_EQ(received, header + block);
}

TEST(zHttpTask, ClosedPeerGivesFalseAndTheProcessLivesOn) {
  // With the default action a SIGPIPE would end the test process.
  std::signal(SIGPIPE, SIG_DFL);
  int fds[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
  close(fds[1]);
  zHttpTask task(fds[0]);
  EXPECT_FALSE(task.sendCmd("HTTP/1.1 204 No Content\r\n\r\n", 27));
  task.closeSocket();
  EXPECT_FALSE(task.hasSocket());
  EXPECT_FALSE(task.sendCmd("x", 1));
}

}  // namespace
