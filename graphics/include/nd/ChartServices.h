// What trends and window elements need of the rest of the editor: the project's date and
// time formats, its alarm groups, options and logged variables, and the live preview of a
// window element, which a Qt library outside the model supplies. Tests install fakes.
#pragma once

#include <cstdint>
#include <memory>

#include "nd/ustring.h"

namespace nd::draw {
class DC;
}

namespace nd {

class ProjectLookups {
public:
    virtual ~ProjectLookups() = default;
    // The development language's date (short or long) and time (short or long) formats.
    virtual UString DateFormat(bool longForm) = 0;
    virtual UString TimeFormat(bool longForm) = 0;
    // 0 for an empty name, the group's index from 1, -1 for a name no group has.
    virtual int32_t FindAlmGroupIndex(UStringView name) = 0;
    // The project option at a path such as "工程选项\报警记录\保存历史报警记录" is on.
    virtual bool ProjectOption(UStringView path) = 0;
    // Some logged-variable group records the variable.
    virtual bool IsVarLogged(UStringView name) = 0;
};

// The live window of a window element: a borderless form with a tool bar and a grid whose
// row 0 is the fixed title row. Cells are (row, column).
class WindowPreview {
public:
    virtual ~WindowPreview() = default;
    virtual void SetParent(void* parent) = 0;
    virtual void AfterCreate() = 0;
    // Sizes the form to the rectangle; the row count follows its height (at least 4, and
    // never below minRows, so rows already filled stay).
    virtual void FitToElement(int left, int top, int width, int height, int minRows) = 0;
    virtual void HoldUpdates(bool hold) = 0;
    virtual bool UpdatesHeld() const = 0;
    virtual void SetToolBarVisible(bool visible) = 0;
    virtual void SetColCount(int n) = 0;
    virtual void SetRowCount(int n) = 0;
    virtual int RowCount() const = 0;
    virtual void SetColours(int32_t fixed, int32_t grid, int32_t lines, int32_t selBack, int32_t selText) = 0;
    // The grid's own font: face and size, no style, black.
    virtual void SetGridFont(UStringView face, int size) = 0;
    virtual void SetCellText(int row, int col, UStringView text) = 0;
    // style: the font style bits (bold 1, italic 2, strike-out 4, underline 8).
    virtual void SetCellFont(int row, int col, uint8_t style, int32_t colour) = 0;
    virtual void SetCellBack(int row, int col, int32_t colour) = 0;
    virtual void SetCellCentred(int row, int col) = 0;
    virtual void SetDefaultRowHeight(int h) = 0;
    virtual void SetRowHeight(int row, int h) = 0;
    virtual void SetColWidth(int col, int w) = 0;
    virtual void SetLines(bool horizontal, bool vertical) = 0;
    virtual void Show(bool shown) = 0;
    virtual void SetInputEnabled(bool enabled) = 0;
    // The form's image (scroll bars off) in a memory context; none when it cannot be taken.
    virtual std::unique_ptr<draw::DC> Capture() = 0;
};

enum class PreviewKind { Alarm, Event };

class WindowPreviewFactory {
public:
    virtual ~WindowPreviewFactory() = default;
    // None when no live window can be made.
    virtual std::unique_ptr<WindowPreview> Create(PreviewKind kind) = 0;
};

// A context for measuring texts on the display; none when the program installed no maker
// (texts are then estimated from their fonts' sizes).
using InfoContextMaker = std::unique_ptr<draw::DC> (*)();
void SetInfoContextMaker(InfoContextMaker maker);
std::unique_ptr<draw::DC> CreateInfoContext();

struct CompileMessage;
// Posts a copy of the message with this level and text (nothing without compile services).
void PostCompileText(const CompileMessage& at, int32_t level, UString text);
// A security group that no longer exists stays as it is and fails with a level-3 message
// naming it and the element: resetting it would open the element to every operator.
bool CheckUserGroup(int32_t group, const CompileMessage& msg);

// Compile texts of trends and window elements.
inline constexpr const char16_t* Str_NoCurves = u"不可以无变量";
inline constexpr const char16_t* Str_NoTrendName = u"曲线图名称不可为空";
inline constexpr const char16_t* Str_BadTrendExpr = u"(%s)表达式非法";
inline constexpr const char16_t* Str_BadTrendVar = u"(%s)变量非法";
inline constexpr const char16_t* Str_VarNotLogged = u"(%s)变量没有定义数据记录";
inline constexpr const char16_t* Str_DataLogOption = u"工程选项\\数据记录\\记录数据到文件";
inline constexpr const char16_t* Str_DataLogOff = u"选项没有打开，无法显示历史曲线";
inline constexpr const char16_t* Str_NoAlarmWinName = u"报警窗口名称不可为空";
inline constexpr const char16_t* Str_AlarmLogOption = u"工程选项\\报警记录\\保存历史报警记录";
inline constexpr const char16_t* Str_AlarmLogOff = u"选项没有打开，无法查询历史报警";
inline constexpr const char16_t* Str_NoAlarmGroup = u"找不到报警组,自动设为无报警组";

// The patterns used where no project gives its own.
inline const char16_t* BuiltInDateFormat(bool longForm) { return longForm ? u"yyyy-MM-dd" : u"yy-M-d"; }
inline const char16_t* BuiltInTimeFormat(bool longForm) { return longForm ? u"HH:mm:ss" : u"H:mm"; }

// The date/time format text for a packed style: the date part by the high nibble (any
// style of 32 or more: long), a blank when a date was taken, the time part by the low nibble.
UString BuildDateTimeFormatText(uint8_t style);

}  // namespace nd
