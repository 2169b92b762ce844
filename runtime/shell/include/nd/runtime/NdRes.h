// The resource library NdRes beside the program: the runtime's message texts by number.
#pragma once

#include <string>

#include "nd/ustring.h"

namespace nd::rt {

// The program's own string 1, shown when the library cannot be loaded.
extern const char16_t* const kOwnString1;

class ResLibrary {
public:
    ResLibrary() = default;
    ~ResLibrary() { Free(); }
    ResLibrary(const ResLibrary&) = delete;
    ResLibrary& operator=(const ResLibrary&) = delete;

    // Loads <folder>/libNdRes.so; false when it is missing or lacks the table.
    bool Load(const std::string& folder);
    void Free();
    bool Loaded() const { return lookup_ != nullptr; }

    // Empty when the table has no such string.
    UString String(int id) const;

private:
    void* handle_ = nullptr;
    const char16_t* (*lookup_)(int) = nullptr;
};

}  // namespace nd::rt
