/*
 * Validates driver names, finds the installation folder through /proc/self/exe, and loads shared
 * libraries with dlopen. Every open first closes any held handle, and the destructor and move
 * assignment close as well, so a DynLib holds at most one handle.
 */
#include "nd/dynlib.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

#include "nd/files.h"

namespace nd {

bool IsPlainDriverName(UStringView name) {
    // Non-ASCII characters pass; control characters, DEL, both slashes and the colon fail.
    if (name.empty() || name == u"." || name == u"..") return false;
    for (char16_t c : name) {
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':') return false;
    }
    return true;
}

std::string InstallDir() {
    char buf[PATH_MAX];
    // readlink does not terminate its result, so one byte is kept free for the terminator.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    return ExtractFileDir(buf);
}

DynLib::~DynLib() { Close(); }

DynLib& DynLib::operator=(DynLib&& o) noexcept {
    if (this != &o) {
        Close();
        handle_ = o.handle_;
        o.handle_ = nullptr;
    }
    return *this;
}

bool DynLib::OpenDriver(const std::string& driversDir, UStringView driverFile, std::string& err) {
    Close();
    if (!IsPlainDriverName(driverFile)) {
        err = "driver file \"" + ToUtf8(driverFile) + "\" is not a plain name";
        return false;
    }
    UString base(driverFile);
    // The endings are compared in lower case, but the base keeps its case. For example, "x.so.DLL"
    // becomes "x.so" and then "x".
    if (EndsWith(LowerCase(base), u".dll")) base.resize(base.size() - 4);
    if (EndsWith(LowerCase(base), u".so")) base.resize(base.size() - 3);
    // A name that was only an ending, such as ".dll", strips to an empty base and is refused here.
    if (base.empty() || base == u"." || base == u"..") {
        err = "driver file \"" + ToUtf8(driverFile) + "\" is not a plain name";
        return false;
    }
    std::string want = JoinPath(driversDir, ToUtf8(base) + ".so");
    auto path = ResolveExisting(want);
    if (!path) {
        err = "driver library " + want + " not found";
        return false;
    }
    // RTLD_NOW makes unresolved symbols fail at load time, and RTLD_LOCAL keeps the driver's
    // symbols out of global lookup.
    handle_ = ::dlopen(path->c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = ::dlerror();
        // dlerror may return null; the path then serves as the reason.
        err = e ? e : ("cannot load " + *path);
        return false;
    }
    return true;
}

void DynLib::Close() {
    if (handle_) {
        ::dlclose(handle_);
        handle_ = nullptr;
    }
}

void* DynLib::Symbol(const char* name) const { return handle_ ? ::dlsym(handle_, name) : nullptr; }

void* DynLib::Resolve(void* handle, const char* name) { return handle ? ::dlsym(handle, name) : nullptr; }

}  // namespace nd
