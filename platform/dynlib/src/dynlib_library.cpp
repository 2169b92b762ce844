/*
 * OpenLibrary loads a library by full path without name checks or ending changes. It closes any
 * held handle first and reports a missing file separately from a dlopen failure.
 */
#include <dlfcn.h>

#include "nd/dynlib.h"
#include "nd/files.h"

namespace nd {

bool DynLib::OpenLibrary(const std::string& path, std::string& err) {
    Close();
    if (!FileExists(path)) {
        err = "library " + path + " not found";
        return false;
    }
    handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = ::dlerror();
        err = e ? e : ("cannot load " + path);
        return false;
    }
    return true;
}

}  // namespace nd
