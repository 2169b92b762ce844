// The compile checks' shared pieces: their message texts and the image-use check.
#pragma once

#include <cstdint>

#include "nd/GraphicServices.h"

namespace nd {

inline constexpr const char16_t* Str_SyntaxError = u"语法错误(";
inline constexpr const char16_t* Str_NoImage = u"找不到图片";
inline constexpr const char16_t* Str_NoSecurityGroup = u"找不到安全组(%d),元件:%s";
inline constexpr const char16_t* Str_PressScript = u"按下脚本出错";
inline constexpr const char16_t* Str_ReleaseScript = u"抬起脚本出错";
inline constexpr const char16_t* Str_HoldScript = u"持续脚本出错";
inline constexpr const char16_t* Str_NoParamConfig = u"找不到参数化元件配置";
inline constexpr const char16_t* Str_NoVariable = u"找不到变量:";
inline constexpr const char16_t* Str_WrongVarType = u"变量类型不正确:";
inline constexpr int32_t kStringVarKind = 4;

// Counts one use of a library image at the message's display size; "找不到图片" when the
// library has none with that id.
bool CheckImageUse(CompileMessage& msg, int32_t id);
// The text with every "&" doubled, so a message shows it.
UString DoubleAmpersands(UStringView text);

}  // namespace nd
