// The texts the editor reports with, the same in the window and in tblcli.
#pragma once

#include <string_view>

namespace tbl::messages {

inline constexpr std::string_view kAddDone = "增加成功";
inline constexpr std::string_view kAddFailed = "增加失败";
inline constexpr std::string_view kDeleteDone = "删除成功";
inline constexpr std::string_view kDeleteFailed = "删除失败";
inline constexpr std::string_view kSaveDone = "保存成功";
inline constexpr std::string_view kSaveFailed = "保存失败";

}  // namespace tbl::messages
