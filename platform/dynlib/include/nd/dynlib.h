// Driver plug-ins: Drivers/<DriverFile>.so beside the programs.
#pragma once

#include <string>

#include "nd/ustring.h"

namespace nd {

// True for a DriverFile that names a file and nothing else: not empty, no "/" or "\",
// not "." or "..", no control characters and no ":".
bool IsPlainDriverName(UStringView name);

// The installation folder: the folder of the running program.
std::string InstallDir();

class DynLib {
public:
    DynLib() = default;
    ~DynLib();
    DynLib(DynLib&& o) noexcept : handle_(o.handle_) { o.handle_ = nullptr; }
    DynLib& operator=(DynLib&& o) noexcept;
    DynLib(const DynLib&) = delete;
    DynLib& operator=(const DynLib&) = delete;

    // Loads <driversDir>/<driverFile>.so; a ".dll" ending is replaced by ".so".
    // On failure returns false and the reason in err.
    bool OpenDriver(const std::string& driversDir, UStringView driverFile, std::string& err);
    // Loads a library of the installation by its full path (the schedule library).
    bool OpenLibrary(const std::string& path, std::string& err);
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }
    void* Symbol(const char* name) const;
    void* handle() const { return handle_; }

    // For lookups through a C function pointer (NdBindDriver).
    static void* Resolve(void* handle, const char* name);

private:
    void* handle_ = nullptr;
};

}  // namespace nd
