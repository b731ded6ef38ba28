#pragma once
// zSocket: the server base's socket, over a connected stream socket.

// Size of a send chunk.
const unsigned int trunkSize = 65536;
// Size of the buffer that one packet is compressed into.
const unsigned int PACKET_ZIP_BUFFER = 78666;

class zSocket {
 public:
  static constexpr unsigned int PH_LEN = 4;               // packet header bytes
  static constexpr unsigned int PACKET_ZIP_MIN = 32;      // smaller packets stay plain
  static constexpr unsigned int PACKET_ZIP = 0x40000000;  // header flag: compressed
  static constexpr unsigned int PACKET_MASK = 0xFFFF;     // header bits of the length
  static constexpr unsigned int MAX_DATABUFFERSIZE = 65535;
  static constexpr unsigned int MAX_DATASIZE = MAX_DATABUFFERSIZE - PH_LEN;

  // Takes ownership of nSock, a connected stream socket, and closes it on
  // destruction. A negative nSock gives a socket that sends nothing.
  explicit zSocket(int nSock);
  ~zSocket();
  zSocket(const zSocket&) = delete;
  zSocket& operator=(const zSocket&) = delete;

  // Sends nCmdLen bytes from pstrCmd as they are, with no packet header.
  // Returns true once every byte has been handed to the kernel. Partial
  // writes are continued and interrupted calls retried; a non-blocking socket
  // waits until it can take more. A closed peer gives false (no SIGPIPE).
  // A negative length, or a null pointer with a non-zero length, gives false;
  // a length of zero sends nothing and gives true. There is no send queue
  // here, so bBuffer (queue rather than send now) changes nothing: the bytes
  // are always sent at once.
  bool sendCmdNoPack(const void* pstrCmd, int nCmdLen, bool bBuffer);

  int getSocket() const { return sock; }

 private:
  int sock;
};
