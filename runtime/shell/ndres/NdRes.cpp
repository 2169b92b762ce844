// The runtime's string table: every message text by its number.
#include <cstdint>

namespace {

struct Entry {
    int32_t id;
    const char16_t* text;
};

const Entry kStrings[] = {
    {10, u"内存不足，请关闭其他应用程序"},
    {11, u"未找到数据词典文件！"},
    {12, u"不能打开数据词典文件！"},
    {13, u"加载数据词典失败！"},
    {16, u"连接报警记录数据库失败，无法记录历史报警。是否继续运行？"},
    {17, u"连接数据记录数据库失败，无法记录历史数据。是否继续运行？"},
    {18, u"连接事件记录数据库失败，无法记录历史事件。是否继续运行？"},
    {40, u"没有工程路径！"},
    {41, u"工程路径\"%s\"不存在！"},
    {42, u"工程路径\"%s\"下系统文件不全！"},
    {70, u"运行系统启动..."},
    {71, u"运行系统退出..."},
    {90, u"存储空间不足，已停止记录历史数据。"},
    {91, u"存储空间不足，已停止记录历史报警。"},
    {92, u"存储空间不足，已停止记录历史事件。"},
    {100, u"打开脚本文件失败！"},
    {400, u"加载驱动失败"},
    {401, u"驱动中找不到指定接口"},
    {402, u"添加端口失败"},
    {403, u"添加设备失败"},
    {404, u"删除端口失败"},
    {405, u"删除设备失败"},
    {407, u"关闭端口失败"},
    {409, u"关闭设备失败"},
    {410, u"创建通讯线程失败"},
    {6000, u"未找到指定文件%s！"},
    {6001, u"打开文件%s失败！"},
    {6002, u"文件%s格式错误！"},
    {6300, u"加载用户和安全组失败！"},
};

}  // namespace

// The text of string `id`, or null when the table has none.
extern "C" __attribute__((visibility("default"))) const char16_t* NdResString(int32_t id) {
    for (const Entry& e : kStrings)
        if (e.id == id) return e.text;
    return nullptr;
}
