#pragma once
// zHttpTask: one HTTP connection task and the socket it answers through.

#include "NullCmd.h"
#include "zSocket.h"

class zHttpTask {
 public:
  // A task without a socket.
  zHttpTask() = default;
  // A task on nSock, a connected stream socket that the task now owns.
  explicit zHttpTask(int nSock);
  ~zHttpTask();
  zHttpTask(const zHttpTask&) = delete;
  zHttpTask& operator=(const zHttpTask&) = delete;

  // Hands nCmdLen bytes at pstrCmd to the socket, unchanged and unchecked,
  // and returns whether the socket took them. False without a socket.
  bool sendCmd(const void* pstrCmd, int nCmdLen);

  // Closes the socket; the task has none afterwards.
  void closeSocket();
  bool hasSocket() const { return pSocket != nullptr; }

 private:
  zSocket* pSocket = nullptr;  // owned; null while the task has no socket
};
