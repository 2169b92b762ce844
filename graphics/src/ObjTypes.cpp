/*
 * Static lookup tables keyed by control type id: an info row per type, a name list closed by a -1
 * row, and rows of capability flags, each shared by a group of type ids. Type ids are not
 * contiguous: 19, 20, 26 and 28 to 32 have no entry.
 */
#include "nd/ObjTypes.h"

namespace {

constexpr TNdControlInfo kInfo[] = {
    {1, 1, u"直线"},          {2, 2, u"椭圆"},           {3, 29, u"圆弧"},         {4, 29, u"扇形"},
    {5, 5, u"矩形"},          {6, 28, u"折线"},          {7, 28, u"多边形"},       {8, 8, u"文本"},
    {9, 9, u"按钮"},          {10, 10, u"图片"},         {11, 30, u"历史报警窗口"}, {12, 30, u"实时报警窗口"},
    {13, 13, u"事件显示窗口"}, {14, 14, u"实时曲线图"},   {15, 15, u"历史曲线图"},   {16, 28, u"曲线"},
    {17, 28, u"闭合曲线"},     {18, 28, u"管道"},         {21, 21, u"复合元件"},     {22, 22, u"组合模块"},
    {23, 23, u"画面"},        {24, 24, u"特殊复合元件"}, {25, 25, u"特殊组合模块"}, {27, 27, u"控件父类"},
    {33, 33, u"控件父类2"},
};

// Rows must stay in step with kInfo. The closing row with TypeId -1 is the stop mark for callers
// of ObjTypeNames.
constexpr ControlTypeName kNames[] = {
    {1, u"直线"},   {2, u"椭圆"},   {3, u"圆弧"},   {4, u"扇形"},   {5, u"矩形"},   {6, u"折线"},   {7, u"多边形"},
    {8, u"文本"},   {9, u"按钮"},   {10, u"图片"},  {11, u"历史报警窗口"}, {12, u"实时报警窗口"},
    {13, u"事件显示窗口"}, {14, u"实时曲线图"}, {15, u"历史曲线图"}, {16, u"曲线"}, {17, u"闭合曲线"},
    {18, u"管道"},  {21, u"复合元件"}, {22, u"组合模块"}, {23, u"画面"}, {24, u"特殊复合元件"},
    {25, u"特殊组合模块"}, {27, u"控件父类"}, {33, u"控件父类2"}, {-1, u""},
};
// Fails the build if a row is added or removed without updating the count.
static_assert(std::size(kNames) == 26, "25 rows and the closing row");

// One flags array, indexed by ObjCap, that is shared by every type id in the row.
struct CapsRow {
    std::initializer_list<int32_t> types;
    std::array<int32_t, ObjCap::Count> flags;
};

// A type id in several rows gets the first row's flags; an id in none, such as 19, gets default
// ObjCaps.
const CapsRow kCaps[] = {
    {{1, 3, 6, 16}, {1, 0, 0, 0, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1}},
    {{2, 4, 5, 7, 17, 21}, {1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {{18}, {1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1}},
    {{8}, {1, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 1, 0, 0}},
    {{9}, {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0}},
    {{10}, {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0}},
    {{24}, {1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1}},
    {{25}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{22}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1}},
    {{23}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1}},
    {{14, 15}, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{11, 12, 13}, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {{27, 33}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
};

}  // namespace

// Returns nullptr for an id not in the table.
const TNdControlInfo* GetControlInfo(int32_t typeId) {
    for (const auto& i : kInfo)
        if (i.TypeId == typeId) return &i;
    return nullptr;
}

// Callers must stop at the row whose TypeId is -1.
const ControlTypeName* ObjTypeNames() { return kNames; }

// Returns an empty string for an unknown id; the loop never reaches the closing row's empty name.
nd::UString GetTypeNameById(int32_t typeId) {
    for (const ControlTypeName* r = kNames; r->TypeId != -1; ++r)
        if (r->TypeId == typeId) return r->Name;
    return {};
}

ObjCaps GetStaticCaps(int32_t typeId) {
    ObjCaps caps;
    for (const auto& row : kCaps)
        for (int32_t t : row.types)
            if (t == typeId) {
                caps.flags = row.flags;
                return caps;
            }
    return caps;
}
