/*
 * Path handling and whole-file I/O on POSIX for paths written Windows-style. Backslashes become
 * slashes, and when a component's exact spelling is absent it is matched case-insensitively
 * against the folder's entries. Reads resolve an existing file and read it whole. Writes go to a
 * locked temporary file beside the target, which is synced, renamed over the target, and then the
 * folder is synced. Temporary files left by a killed save are removed on the next save of the same
 * name.
 */
#include "nd/files.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nd {

std::string NormalizeSeparators(std::string_view path) {
    std::string s(path);
    for (auto& c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string PathFromU(UStringView path) { return NormalizeSeparators(ToUtf8(path)); }

namespace {

bool Exists(const std::string& p) {
    struct stat st;
    // lstat is used, so a dangling link still counts as an entry.
    return ::lstat(p.c_str(), &st) == 0;
}

// The entry of dir whose name equals name ignoring case; exact spelling first.
std::optional<std::string> FindEntry(const std::string& dir, const std::string& name) {
    // The exact spelling is checked first with one lstat, so the common case needs no folder scan.
    const std::string exact = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
    if (Exists(exact)) return name;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    const UString want = FromUtf8(name);
    std::optional<std::string> found;
    while (dirent* e = ::readdir(d)) {
        // When several names differ only in case, the first match in readdir order wins.
        if (EqualsNoCase(FromUtf8(e->d_name), want)) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

std::string Append(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir == "/") return "/" + name;
    return dir + "/" + name;
}

// Resolves every component but the last; sets ok to false when a folder is missing.
std::string ResolveFolders(const std::string& norm, std::string& last, bool& ok) {
    ok = true;
    std::string cur = (!norm.empty() && norm[0] == '/') ? "/" : "";
    // Splitting skips empty components, so "a//b/" gives the parts a and b.
    size_t pos = cur.size();
    std::vector<std::string> parts;
    while (pos <= norm.size()) {
        size_t next = norm.find('/', pos);
        if (next == std::string::npos) next = norm.size();
        if (next > pos) parts.emplace_back(norm.substr(pos, next - pos));
        pos = next + 1;
    }
    // Only a path such as "" or "/" has no parts; last is then empty and the result is the root or
    // empty.
    if (parts.empty()) { last.clear(); return cur; }
    last = parts.back();
    parts.pop_back();
    for (const auto& p : parts) {
        // "." and ".." are kept as written for the system to interpret and are not looked up.
        if (p == "." || p == "..") { cur = Append(cur, p); continue; }
        // After the first missing folder the remaining components are appended as written, so ok
        // stays false and ResolveForCreate still gets a usable path.
        if (ok) {
            if (auto e = FindEntry(cur, p)) { cur = Append(cur, *e); continue; }
            ok = false;
        }
        cur = Append(cur, p);
    }
    return cur;
}

}  // namespace

std::optional<std::string> ResolveExisting(std::string_view path) {
    const std::string norm = NormalizeSeparators(path);
    if (norm.empty()) return std::nullopt;
    std::string last;
    bool ok;
    const std::string dir = ResolveFolders(norm, last, ok);
    if (!ok) return std::nullopt;
    if (last.empty()) return Exists(dir) ? std::optional(dir) : std::nullopt;
    if (last == "." || last == "..") return Append(dir, last);
    if (auto e = FindEntry(dir, last)) return Append(dir, *e);
    return std::nullopt;
}

std::string ResolveForCreate(std::string_view path) {
    const std::string norm = NormalizeSeparators(path);
    std::string last;
    bool ok;
    const std::string dir = ResolveFolders(norm, last, ok);
    // Never fails: a missing folder or file keeps the caller's spelling, and the create, or its
    // error, happens at the system call.
    if (last.empty()) return dir;
    if (ok)
        if (auto e = FindEntry(dir, last)) return Append(dir, *e);
    return Append(dir, last);
}

bool FileExists(std::string_view path) {
    const auto p = ResolveExisting(path);
    struct stat st;
    // stat follows a link, so a link to a regular file counts as a file.
    return p && ::stat(p->c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool FolderExists(std::string_view path) {
    const auto p = ResolveExisting(path);
    struct stat st;
    return p && ::stat(p->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

template <class Buffer>
bool ReadWholeInto(std::string_view path, Buffer& out, std::string* err) {
    out.clear();
    const auto p = ResolveExisting(path);
    if (!p) {
        if (err) *err = "file not found: " + std::string(path);
        return false;
    }
    const int fd = ::open(p->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (err) *err = std::string(std::strerror(errno)) + ": " + *p;
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (err) *err = "not a regular file: " + *p;
        return false;
    }
    // The size comes from fstat. A file that shrinks during the read gives a short read and fails;
    // one that grows is cut at that size.
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t r = ::read(fd, out.data() + got, out.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += size_t(r);
    }
    ::close(fd);
    if (got != out.size()) {
        out.clear();
        if (err) *err = "read error: " + *p;
        return false;
    }
    return true;
}

}  // namespace

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out, std::string* err) {
    return ReadWholeInto(path, out, err);
}

bool ReadWholeFile(std::string_view path, FileBytes& out, std::string* err) { return ReadWholeInto(path, out, err); }

namespace {

// A link is saved through: the file it names is replaced and the link stays as it is.
std::optional<std::string> FollowLinks(std::string path) {
    // At most 40 hops, so a cycle of links ends with ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        // st_size gives the length of the link text, with 255 when it is 0. The extra byte detects
        // truncation: a readlink that fills the whole buffer fails the resolve.
        std::string to(size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
        if (n <= 0 || size_t(n) >= to.size()) return std::nullopt;
        to.resize(size_t(n));
        // A relative target is taken from the link's own folder: /d/a pointing to b gives /d/b.
        if (to[0] != '/') {
            const std::string dir = ExtractFileDir(path);
            to = JoinPath(dir.empty() ? "." : dir, to);
        }
        path = std::move(to);
    }
    errno = ELOOP;
    return std::nullopt;
}

// The temporary files of a save are "." + name + ".tmp" + six characters, each locked
// by its writer for as long as the save runs; one that can be locked was left by a save
// that was killed.
std::string TempPrefix(const std::string& name) { return "." + name + ".tmp"; }

void RemoveStaleTemps(const std::string& dir, const std::string& name) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    const std::string prefix = TempPrefix(name);
    while (const dirent* e = ::readdir(d)) {
        const std::string_view n(e->d_name);
        // Only names of exactly prefix length plus the six characters mkstemp fills in are
        // candidates.
        if (n.size() != prefix.size() + 6 || n.substr(0, prefix.size()) != prefix) continue;
        // O_NOFOLLOW and the S_ISREG check leave links and other non-files alone; O_NONBLOCK keeps
        // a matching FIFO from blocking the open.
        const int fd = ::openat(::dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        // The non-blocking exclusive lock succeeds only when no running writer holds the file,
        // which is what marks it as stale.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(d), e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// A temporary file that this writer holds locked and that no clean-up has removed.
int CreateLockedTemp(std::string& tmpl, const std::string& pattern) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        tmpl = pattern;
        const int fd = ::mkstemp(tmpl.data());
        if (fd < 0) return -1;
        struct stat st;
        // The blocking lock waits out a clean-up that is testing this file; st_nlink of 0 then
        // shows that the clean-up unlinked it.
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        ::close(fd);  // removed as stale between its creation and the lock: take another
    }
    errno = EAGAIN;
    return -1;
}

bool SyncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // Some file systems cannot sync a folder; they do not need to.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return ok;
}

}  // namespace

bool WriteWholeFile(std::string_view path, const void* data, size_t size, std::string* err) {
    const std::string named = ResolveForCreate(path);
    const auto followed = FollowLinks(named);
    if (!followed) {
        if (err) *err = std::string(std::strerror(errno)) + ": " + named;
        return false;
    }
    const std::string& target = *followed;
    const std::string dir = ExtractFileDir(target);
    const std::string folder = dir.empty() ? "." : dir;
    const std::string name = ExtractFileName(target);
    RemoveStaleTemps(folder, name);
    std::string tmpl;
    const int fd = CreateLockedTemp(tmpl, JoinPath(folder, TempPrefix(name) + "XXXXXX"));
    if (fd < 0) {
        if (err) *err = std::string(std::strerror(errno)) + ": " + target;
        return false;
    }
    // umask can only be read by setting it, so it is set to 0 and restored at once. The temporary
    // then gets an existing target's permission bits, or 0666 less the umask for a new file,
    // because mkstemp creates it with 0600.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat old;
    ::fchmod(fd, ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~mask));
    const auto* p = static_cast<const uint8_t*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        const ssize_t w = ::write(fd, p + done, size - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) { ok = false; break; }
        done += size_t(w);
    }
    // A write that returns 0 may leave errno at 0; ENOSPC is reported then.
    int saved = ok ? 0 : (errno ? errno : ENOSPC);
    if (ok && ::fsync(fd) != 0) { ok = false; saved = errno; }
    // Renamed while still locked, so no clean-up can take it for a stale one.
    if (ok && ::rename(tmpl.c_str(), target.c_str()) != 0) { ok = false; saved = errno; }
    // On any failure the temporary file is removed, and the target is changed only if the rename
    // succeeded.
    if (!ok) ::unlink(tmpl.c_str());
    // close is checked as well, since some file systems report write errors only there.
    if (::close(fd) != 0 && ok) { ok = false; saved = errno; }
    // The rename reaches the disk only with its folder.
    if (ok && !SyncFolder(folder)) { ok = false; saved = errno; }
    if (!ok) {
        if (err) *err = std::string(std::strerror(saved)) + ": " + target;
        return false;
    }
    return true;
}

// Gives "" for a bare name and "/" for a file at the root: "/a" gives "/" and "a/b" gives "a".
std::string ExtractFileDir(std::string_view path) {
    const std::string n = NormalizeSeparators(path);
    const size_t s = n.rfind('/');
    if (s == std::string::npos) return "";
    if (s == 0) return "/";
    return n.substr(0, s);
}

std::string ExtractFileName(std::string_view path) {
    const std::string n = NormalizeSeparators(path);
    const size_t s = n.rfind('/');
    return s == std::string::npos ? n : n.substr(s + 1);
}

std::string ExtractFileExt(std::string_view path) {
    const std::string name = ExtractFileName(path);
    const size_t d = name.rfind('.');
    // The extension includes the dot: "a.tar.gz" gives ".gz". Only the last component is searched,
    // so a dot in a folder name is ignored.
    return d == std::string::npos ? "" : name.substr(d);
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    const std::string n = NormalizeSeparators(path);
    const size_t s = n.rfind('/');
    const size_t d = n.rfind('.');
    // A dot before the last slash is no extension: "d.x/file" with ".txt" gives "d.x/file.txt".
    const bool hasExt = d != std::string::npos && (s == std::string::npos || d > s);
    return (hasExt ? n.substr(0, d) : n) + std::string(ext);
}

std::string JoinPath(std::string_view dir, std::string_view name) {
    if (dir.empty()) return std::string(name);
    std::string d = NormalizeSeparators(dir);
    // A slash is added unless dir already ends with one. name is not checked for a leading slash,
    // so "a" and "/b" give "a//b".
    if (d.back() != '/') d += '/';
    return d + NormalizeSeparators(name);
}

}  // namespace nd
