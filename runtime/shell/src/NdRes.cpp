/*
 * Loads the string library libNdRes.so from a folder and looks strings up through its NdResString
 * export. Load unloads the library again when the export is missing. Without a loaded library, or
 * for a number the library lacks, String answers an empty string.
 */
#include "nd/runtime/NdRes.h"

#include <dlfcn.h>

namespace nd::rt {

const char16_t* const kOwnString1 = u"加载\"NdRes.dll\"失败！";

bool ResLibrary::Load(const std::string& folder) {
    Free();
    handle_ = ::dlopen((folder + "/libNdRes.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) return false;
    lookup_ = reinterpret_cast<const char16_t* (*)(int)>(::dlsym(handle_, "NdResString"));
    if (!lookup_) Free();
    return lookup_ != nullptr;
}

void ResLibrary::Free() {
    lookup_ = nullptr;
    if (handle_) ::dlclose(handle_);
    handle_ = nullptr;
}

UString ResLibrary::String(int id) const {
    const char16_t* s = lookup_ ? lookup_(id) : nullptr;
    return s ? UString(s) : UString();
}

}  // namespace nd::rt
