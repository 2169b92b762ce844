// The schedule library's C interface, shared by the editor (by name) and the
// runtime (through the ordinal table). Plain C types only: it crosses a library
// boundary.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define ND_SCHD_API __attribute__((visibility("default")))

// A GUID in the standard layout.
typedef struct TNdGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
} TNdGuid;

// The leading fields of a schedule entry as the enumeration callback receives them.
// The runtime reads DelayExec and GUID through the entry pointer; the byte positions
// are fixed. Script is a pointer, so it takes 8 bytes on a 64-bit build.
typedef struct TSchdItemRec {
    double tmStart;          // 0
    double tmEnd;            // 8, 0 = no end
    int32_t Type;            // 16
    int32_t ParamX;          // 20
    int32_t ParamY;          // 24
    int32_t ParamW;          // 28
    int32_t UseHoliday;      // 32
    int32_t DelayExec;       // 36
    TNdGuid GUID;            // 40
    const char16_t* Script;  // 56: NUL-terminated script text
} TSchdItemRec;

typedef void* NDSCHD_HANDLE;

// Called once per occurrence: index in this enumeration, time (days since
// 1899-12-30, local), the entry's script text ("" when none, never null), the entry.
typedef void (*NdSchdEnumProc)(int32_t index, double time, const char16_t* script, const TSchdItemRec* item);

ND_SCHD_API NDSCHD_HANDLE NdSchdCreate(const char16_t* path);
ND_SCHD_API void NdSchdClose(NDSCHD_HANDLE handle);
ND_SCHD_API void NdSchdEnumItem(NDSCHD_HANDLE handle, double from, double to, NdSchdEnumProc proc);
// Error text allocated with NdSysAllocStringLen, freed by the caller with
// NdSysFreeString; null when there is none. Desktop build only.
ND_SCHD_API char16_t* NdSchdCompile(NDSCHD_HANDLE handle);
// 1 done, 0 refused (stale stamp or the file could not be saved). Desktop build only.
ND_SCHD_API int32_t NdSchdChangePass(NDSCHD_HANDLE handle, double stamp, const char16_t* password);

// The table through which a caller that binds by ordinal finds the exports; ends
// with {0, NULL}.
typedef struct TNdOrdinalEntry {
    int32_t ordinal;
    const char* name;
} TNdOrdinalEntry;
ND_SCHD_API extern const TNdOrdinalEntry NdOrdinalTable[];

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef __cplusplus
static_assert(offsetof(TSchdItemRec, tmStart) == 0);
static_assert(offsetof(TSchdItemRec, tmEnd) == 8);
static_assert(offsetof(TSchdItemRec, Type) == 16);
static_assert(offsetof(TSchdItemRec, ParamX) == 20);
static_assert(offsetof(TSchdItemRec, ParamY) == 24);
static_assert(offsetof(TSchdItemRec, ParamW) == 28);
static_assert(offsetof(TSchdItemRec, UseHoliday) == 32);
static_assert(offsetof(TSchdItemRec, DelayExec) == 36);
static_assert(offsetof(TSchdItemRec, GUID) == 40);
static_assert(sizeof(TNdGuid) == 16);
static_assert(offsetof(TSchdItemRec, Script) == 56);
static_assert(sizeof(TSchdItemRec) == 56 + sizeof(void*));
#endif
