/*
 * Checks the new-project wizard's fields and creates the project folder on disk.
 * CreateNewProjectFolder first runs CheckNewPrjFields, which touches nothing on disk. It then
 * refuses an existing folder that is neither empty nor holding a project file, asks before
 * creating a missing parent and before deleting an existing project folder, and finally makes the
 * folder and copies the templates. Parent and PrjFolderOf trim the folder text the same way, so
 * the checks and the disk steps work on the same paths.
 */
#include "nd/maker/NewPrjCheck.h"

#include <dirent.h>

#include <cstdio>
#include <filesystem>

#include "nd/deltree.h"
#include "nd/files.h"
#include "nd/shell/NdPrjClass.h"
#include "nd/ui/msgbox.h"

namespace nd::maker {

namespace {

UString Fmt(const char16_t* pattern, const std::string& path) {
    return ReplaceAll(pattern, u"%s", FromUtf8(path));
}

std::string Parent(const NewPrjFields& f) {
    std::string p = ToUtf8(Trim(f.Folder));
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

// Strict digits: "12a" or " 12" are no sizes.
std::optional<int> SizeValue(UStringView t) {
    // Allowing at most five digits keeps v within int range; 99999 still fails the range check
    // against kMaxScreenSize later.
    if (t.empty() || t.size() > 5) return std::nullopt;
    int v = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c - u'0');
    }
    return v;
}

}  // namespace

bool FolderCharAllowed(char16_t c) {
    switch (c) {
        case u'*': case u'\'': case u'"': case u'|': case u'<': case u'>': case u'?': return false;
        default: return true;
    }
}

UString CheckPrjName(UStringView name) {
    const UString n = Trim(name);
    if (n.empty()) return u"工程名称不能为空";
    // The length limit counts UString code units of the trimmed name.
    if (n.size() > size_t(kMaxPrjNameLen) || n == u"." || n == u".." || n.find(u'/') != UString::npos ||
        n.find(u'\\') != UString::npos)
        return u"工程名称不能包含路径分隔符，也不能是\".\"或\"..\"";
    return {};
}

std::string PrjFolderOf(const NewPrjFields& f) {
    std::string p = Parent(f);
    // Example: folder "/data/" with name " Demo " gives "/data/Demo"; folder "/" gives "/Demo".
    if (p.empty() || p.back() != '/') p += '/';
    std::string folder = p + ToUtf8(Trim(f.Name));
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

UString CheckNewPrjFields(const NewPrjFields& f) {
    if (UString e = CheckPrjName(f.Name); !e.empty()) return e;
    if (Parent(f).empty()) return u"工程路径不能为空";
    const auto w = SizeValue(Trim(f.Width));
    const auto h = SizeValue(Trim(f.Height));
    if (!w || !h || *w < 1 || *w > kMaxScreenSize || *h < 1 || *h > kMaxScreenSize) return u"数字错误或超过范围!";
    return {};
}

bool IsReplaceableFolder(const std::string& folder) {
    std::error_code ec;
    // A symbolic link is never treated as replaceable, so it is not deleted as a project folder.
    if (std::filesystem::is_symlink(folder, ec)) return false;
    // The error code is checked so that a folder which cannot be listed is not taken as empty; it
    // falls through to the project-file test instead.
    if (std::filesystem::is_empty(folder, ec) && !ec) return true;
    return FileExists(JoinPath(folder, shell::kPrjFileName));
}

std::optional<std::string> CreateNewProjectFolder(const NewPrjFields& f, const std::string& appDir, bool* focusName,
                                                  bool* templatesFailed) {
    if (focusName) *focusName = false;
    if (templatesFailed) *templatesFailed = false;
    // Everything that can be refused without the disk is refused before the disk is touched.
    if (const UString e = CheckNewPrjFields(f); !e.empty()) {
        ui::ShowInfo(e);
        return std::nullopt;
    }
    const std::string parent = Parent(f);
    const std::string folder = PrjFolderOf(f);
    const bool parentExists = FolderExists(parent);
    // symlink_status counts a dangling link as existing, and IsReplaceableFolder then refuses it.
    const bool folderExists = parentExists && std::filesystem::exists(std::filesystem::symlink_status(folder));
    if (folderExists && !IsReplaceableFolder(folder)) {
        ui::ShowError(Fmt(u"[%s]目录已经存在，且不是工程目录，不能把工程放在该目录!", folder));
        if (focusName) *focusName = true;
        return std::nullopt;
    }
    if (!parentExists) {
        // A No here leaves focusName false, unlike a No to the replacement question below.
        if (!ui::AskYesNo(Fmt(u"[%s]目录不存在，确认要建立该目录吗?", parent))) return std::nullopt;
        std::error_code ec;
        std::filesystem::create_directories(parent, ec);
        if (!FolderExists(parent)) {
            ui::ShowError(Fmt(u"[%s]目录无法创建!", parent));
            return std::nullopt;
        }
    }
    if (folderExists) {
        if (!ui::AskYesNo(Fmt(u"[%s]目录已经存在，确认要把工程放在该目录吗?\n该目录中的全部内容将被删除。", folder))) {
            if (focusName) *focusName = true;
            return std::nullopt;
        }
        // The folder is tested again after deletion in case the removal was only partial; the
        // parent is passed as DeleteTreeBounded's second argument.
        if (!DeleteTreeBounded(folder, parent) || std::filesystem::exists(std::filesystem::symlink_status(folder))) {
            ui::ShowError(Fmt(u"[%s]目录无法删除!", folder));
            return std::nullopt;
        }
    }
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
    if (!FolderExists(folder)) {
        ui::ShowError(Fmt(u"[%s]目录无法创建!", folder));
        return std::nullopt;
    }
    // A failed template copy still returns the folder; the caller learns of the failure only
    // through templatesFailed.
    if (!shell::CopyPrjTemplates(appDir, folder) && templatesFailed) *templatesFailed = true;
    return folder;
}

}  // namespace nd::maker
