/*
 * Holds the process-wide command provider and library manager, both null until set; each setter
 * stores the new pointer and returns the one it replaced, so a caller can put it back.
 */
#include "nd/maker/Services.h"

namespace nd::maker {

namespace {
ICommandProvider* gProvider = nullptr;
ILibraryMgr* gLibs = nullptr;
}  // namespace

ICommandProvider* CommandProvider() { return gProvider; }
ICommandProvider* SetCommandProvider(ICommandProvider* p) {
    ICommandProvider* old = gProvider;
    gProvider = p;
    return old;
}
ILibraryMgr* LibraryMgr() { return gLibs; }
ILibraryMgr* SetLibraryMgr(ILibraryMgr* m) {
    ILibraryMgr* old = gLibs;
    gLibs = m;
    return old;
}

}  // namespace nd::maker
