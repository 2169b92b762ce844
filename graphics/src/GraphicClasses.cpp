#include "nd/GraphicClasses.h"

#include <mutex>

#include "nd/CBaseRect.h"

void RegisterGraphicClasses() {
    static std::once_flag once;
    std::call_once(once, [] { RegisterClassRecord(RUNTIME_CLASS(CBaseRect)); });
}
