// Checked conversions from text to numbers. A text that is not a number raises a
// ConvertError whose message is the text followed by the editor's error text, which the
// caller or the application's error display shows.
#pragma once

#include <cstdint>
#include <stdexcept>

#include "nd/ustring.h"

namespace nd::shell {

class ConvertError : public std::runtime_error {
 public:
    explicit ConvertError(UString message) : std::runtime_error(ToUtf8(message)), message_(std::move(message)) {}
    const UString& Message() const { return message_; }

 private:
    UString message_;
};

// A decimal 32-bit integer; otherwise text + "不是合法整数".
int32_t StrToIntChecked(UStringView text);
// Exactly one octal number, blanks around it allowed; otherwise text + "不是合法的8进制整数".
int32_t OctStrToInt(UStringView text);
// A real number; otherwise text + "不是合法数字".
double StrToFloatChecked(UStringView text);

}  // namespace nd::shell
