/*
 * Owns the socket of one task; closeSocket nulls the pointer after deleting, so the destructor may
 * safely follow an explicit close.
 */
#include "zHttpTask.h"

zHttpTask::zHttpTask(int nSock) : pSocket(nSock >= 0 ? new zSocket(nSock) : nullptr) {}

zHttpTask::~zHttpTask() {
  closeSocket();
}

bool zHttpTask::sendCmd(const void* pstrCmd, int nCmdLen) {
  if (pSocket == nullptr) return false;
  return pSocket->sendCmdNoPack(pstrCmd, nCmdLen, false);
}

void zHttpTask::closeSocket() {
  delete pSocket;
  pSocket = nullptr;
}
