// What only Windows gives: share modes between programs, and names outside
// the ANSI code page reaching the wide-character calls.
#ifdef _WIN32

#define WIN32_LEAN_AND_MEAN
#include <gtest/gtest.h>
#include <windows.h>

#include "failure_print.h"
#include "fixture_layouts.h"
#include "table_file.h"
#include "table_session.h"
#include "test_files.h"
#include "win32_text.h"

namespace tbl {
namespace {

using test::Bytes;

// Another program's open of the file, straight through the system.
DWORD openAsAnotherProgram(const std::string& path, DWORD access) {
  std::wstring wide;
  EXPECT_TRUE(win32::fromUtf8(path, wide));
  // Sharing both read and write here means this open never objects to the session's own write
  // access, so a sharing violation can only come from the share mode the session's handle was
  // opened with.
  HANDLE h = ::CreateFileW(wide.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // The error code is copied into the return value before wide is destroyed, so no later call can
  // overwrite it.
  if (h == INVALID_HANDLE_VALUE) return ::GetLastError();
  ::CloseHandle(h);
  return ERROR_SUCCESS;
}

TEST(Win32Sharing, ASessionKeepsWritersOutAndLetsReadersIn) {
  test::TempDir dir;
  const std::string p = dir.file("Pair.tbl");
  // Twelve bytes are a 4-byte count and one 8-byte record; the count disagrees with that, but
  // records are counted from the length.
  test::writeFile(p, Bytes(12, 1));
  TableSession session(test::pairLayout());
  ASSERT_TRUE(session.open(p));

  EXPECT_EQ(openAsAnotherProgram(p, GENERIC_WRITE), DWORD{ERROR_SHARING_VIOLATION});
  EXPECT_EQ(openAsAnotherProgram(p, GENERIC_READ | GENERIC_WRITE), DWORD{ERROR_SHARING_VIOLATION});
  EXPECT_EQ(openAsAnotherProgram(p, GENERIC_READ), DWORD{ERROR_SUCCESS});
  // A read-only table open is such a reader too.
  EXPECT_TRUE(openTableFile(p, OpenMode::ReadOnly).file);

  session.close();
  EXPECT_EQ(openAsAnotherProgram(p, GENERIC_WRITE), DWORD{ERROR_SUCCESS});
}

TEST(Win32Sharing, AReaderDoesNotKeepTheSessionOut) {
  test::TempDir dir;
  const std::string p = dir.file("Pair.tbl");
  test::writeFile(p, Bytes(12, 1));
  // The reader stays open until the test ends, so the session's request for write access succeeds
  // only if the reader's handle shares writing.
  OpenResult reader = openTableFile(p, OpenMode::ReadOnly);
  ASSERT_TRUE(reader.file) << reader.failure;
  TableSession session(test::pairLayout());
  EXPECT_TRUE(session.open(p, OpenMode::ReadWrite)) << session.openFailure();
}

TEST(Win32Text, ErrorTextsComeFromTheSystemInUtf8) {
  EXPECT_EQ(errorText(ERROR_FILE_NOT_FOUND).find("error "), std::string::npos)
      << "no system text for a common error";
  const std::string text = errorText(ERROR_SHARING_VIOLATION);
  std::wstring back;
  EXPECT_TRUE(win32::fromUtf8(text, back)) << "not UTF-8: " << text;
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(errorText(0x7fffffff), "error 2147483647") << "an unknown code still says something";
}

TEST(Win32Text, APathThatIsNotUtf8IsRefused) {
  // The byte 0xFF occurs nowhere in valid UTF-8, and the dot ends the hex escape. The step checked
  // below tells this refusal from a file that is merely missing.
  OpenResult r = openTableFile("bad\xff.tbl", OpenMode::ReadOnly);
  EXPECT_FALSE(r.file);
  EXPECT_EQ(r.failure.step, OpenStep::PathNotUtf8) << r.failure;
}

}  // namespace
}  // namespace tbl

#endif  // _WIN32
