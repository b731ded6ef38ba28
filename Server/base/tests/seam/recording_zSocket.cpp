// zSocket's members as a recorder, linked in place of the real socket layer.
#include "recording_zSocket.h"

#include "zSocket.h"

SocketRecord socketRecord;

zSocket::zSocket(int nSock) : sock(nSock) {}

zSocket::~zSocket() {
  sock = -1;  // the recorder owns no descriptor
}

bool zSocket::sendCmdNoPack(const void* pstrCmd, int nCmdLen, bool bBuffer) {
  ++socketRecord.calls;
  socketRecord.pstrCmd = pstrCmd;
  socketRecord.nCmdLen = nCmdLen;
  socketRecord.bBuffer = bBuffer;
  return socketRecord.result;
}
