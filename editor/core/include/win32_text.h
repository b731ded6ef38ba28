// UTF-8 to and from the UTF-16 of the Windows wide-character calls.
#pragma once
#ifdef _WIN32

#include <string>

namespace tbl::win32 {

// False when text is not valid UTF-8 (it is refused, not guessed at).
bool fromUtf8(const std::string& text, std::wstring& out);
// Unpaired surrogates (possible in Windows names) become U+FFFD.
std::string toUtf8(const std::wstring& text);

}  // namespace tbl::win32

#endif  // _WIN32
