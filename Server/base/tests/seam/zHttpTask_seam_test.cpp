// zHttpTask::sendCmd against a recording socket layer: what it passes on,
// what it returns, and that it does not call the socket layer without a
// socket.

#include <gtest/gtest.h>

#include "recording_zSocket.h"
#include "zHttpTask.h"

namespace {

class SendCmdSeam : public testing::Test {
 protected:
  // socketRecord is one global for the whole program, so a fresh record per test keeps counts and
  // answers from leaking into the next one.
  void SetUp() override { socketRecord = SocketRecord{}; }
};

TEST_F(SendCmdSeam, WithoutSocketReturnsFalseAndCallsNothing) {
  zHttpTask task;
  const char bytes[] = "GET";
  EXPECT_FALSE(task.sendCmd(bytes, 3));
  EXPECT_FALSE(task.sendCmd(nullptr, 0));
  EXPECT_FALSE(task.sendCmd(bytes, -1));
  // The recording socket never uses its number as a descriptor, so 7 need not be open.
  zHttpTask closed(7);
  closed.closeSocket();
  EXPECT_FALSE(closed.sendCmd(bytes, 3));
  EXPECT_EQ(socketRecord.calls, 0);
}

TEST_F(SendCmdSeam, PassesArgumentsUnchangedWithFalseAndReturnsTheAnswer) {
  const char bytes[] = "HTTP/1.1 200 OK\r\n";
  struct Case {
    const void* pstrCmd;
    int nCmdLen;
    bool answer;
  };
  const Case cases[] = {
      {bytes, 17, true},  {bytes, 17, false}, {bytes, 0, true},
      {nullptr, 0, true}, {bytes, -5, false}, {nullptr, 9, false},
  };
  zHttpTask task(7);
  int expectedCalls = 0;
  for (const Case& c : cases) {
    socketRecord.result = c.answer;
    // Set to the opposite of what is expected, so the false checked below must have come from this
    // call.
    socketRecord.bBuffer = true;
    EXPECT_EQ(task.sendCmd(c.pstrCmd, c.nCmdLen), c.answer);
    // One more call per case, null pointers and negative lengths included: sendCmd neither filters
    // its arguments nor retries after a false answer.
    EXPECT_EQ(socketRecord.calls, ++expectedCalls);
    EXPECT_EQ(socketRecord.pstrCmd, c.pstrCmd);
    EXPECT_EQ(socketRecord.nCmdLen, c.nCmdLen);
    EXPECT_FALSE(socketRecord.bBuffer);
  }
}

}  // namespace
