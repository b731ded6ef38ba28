// zSocket over socketpair(): every byte arrives, a closed peer is a false
// result and not a dead process, and bad arguments are refused.

#include "zSocket.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

namespace {

// A connected pair: the sender owned by a zSocket, the receiver by the test.
struct Pair {
  Pair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) throw std::runtime_error("");
    sender = fds[0];
    receiver = fds[1];
  }
  ~Pair() {
    if (receiver >= 0) close(receiver);
  }
  int sender = -1;
  int receiver = -1;
};

std::string receiveAll(int fd) {
  std::string data;
  char chunk[65536];
  for (ssize_t n; (n = read(fd, chunk, sizeof chunk)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    data.append(chunk, static_cast<size_t>(n));
  }
  return data;
}

std::string pattern(size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return data;
}

TEST(zSocket, DeliversEveryByte) {
  for (bool nonBlocking : {false, true}) {
    for (size_t size : {size_t{1}, size_t{1000}, size_t{1} << 20}) {
      Pair pair;
      if (nonBlocking) fcntl(pair.sender, F_SETFL, fcntl(pair.sender, F_GETFL) | O_NONBLOCK);
      const std::string data = pattern(size);
      std::string received;
      std::thread reader([&] { received = receiveAll(pair.receiver); });
      {
        zSocket socket(pair.sender);
        EXPECT_TRUE(socket.sendCmdNoPack(data.data(), static_cast<int>(data.size()), false));
      }  // closing the sender ends the reader
      reader.join();
      EXPECT_EQ(received, data) << size << (nonBlocking ? " non-blocking" : "");
    }
  }
}

TEST(zSocket, ClosedPeerGivesFalseWithoutSigpipe) {
  std::signal(SIGPIPE, SIG_DFL);  // a raised SIGPIPE would end this process
  Pair pair;
  close(pair.receiver);
  pair.receiver = -1;
  zSocket socket(pair.sender);
  const std::string data = pattern(4096);
  EXPECT_FALSE(socket.sendCmdNoPack(data.data(), static_cast<int>(data.size()), false));
  EXPECT_FALSE(socket.sendCmdNoPack(data.data(), 1, true));
}

TEST(zSocket, RefusesBadArgumentsAndSendsNothingForZeroLength) {
  Pair pair;
  std::string received;
  {
    zSocket socket(pair.sender);
    const char byte = 'x';
    EXPECT_FALSE(socket.sendCmdNoPack(&byte, -1, false));
    EXPECT_FALSE(socket.sendCmdNoPack(nullptr, 1, false));
    EXPECT_TRUE(socket.sendCmdNoPack(&byte, 0, false));
    EXPECT_TRUE(socket.sendCmdNoPack(nullptr, 0, false));
  }
  EXPECT_EQ(receiveAll(pair.receiver), "");
  zSocket none(-1);
  EXPECT_FALSE(none.sendCmdNoPack("x", 1, false));
}

}  // namespace
