#pragma once
// What the recording zSocket saw; it stands in for the real socket layer.

struct SocketRecord {
  int calls = 0;
  const void* pstrCmd = nullptr;
  int nCmdLen = -1;
  bool bBuffer = true;
  bool result = true;  // what sendCmdNoPack answers
};

extern SocketRecord socketRecord;
