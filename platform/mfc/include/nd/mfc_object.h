// The run-time class records of the MFC object pattern that the graphic object model,
// the compiled-picture archive and the object archive create objects through.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

class CObject;
class CArchive;

struct CRuntimeClass {
    const char* m_lpszClassName;
    int32_t m_nObjectSize;
    uint32_t m_wSchema;                      // 100 for archived classes; 0xFFFF: never archived
    CObject* (*m_pfnCreateObject)();         // none for classes that cannot be created by name
    const CRuntimeClass* m_pBaseClass;       // the next recorded ancestor

    // A default instance, or none when the class has no creation function.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;

    // The first registered class of that exact name, in registration order.
    static const CRuntimeClass* FromName(std::string_view name);
};

// Adds a record to the process's class list; registering a record twice keeps the first.
void RegisterClassRecord(const CRuntimeClass* rec);
// Every registered record in registration order.
std::vector<const CRuntimeClass*> RegisteredClasses();

class CObject {
public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    // The compiled (class-tagged) archive form; CObject itself stores nothing.
    virtual void Serialize(CArchive& ar);

    bool IsKindOf(const CRuntimeClass* cls) const;

    static const CRuntimeClass classCObject;
    static const CRuntimeClass* StaticClass() { return &classCObject; }

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

#define RUNTIME_CLASS(name) (&name::class##name)

// In the class body.
#define ND_DECLARE_DYNAMIC(name)                                        \
public:                                                                 \
    static const CRuntimeClass class##name;                             \
    static const CRuntimeClass* StaticClass() { return &class##name; }  \
    const CRuntimeClass* GetRuntimeClass() const override;

#define ND_DECLARE_DYNCREATE(name) \
    ND_DECLARE_DYNAMIC(name)       \
    static CObject* CreateObject();

// In one source file. A record without a creation function (abstract or never created by name):
#define ND_IMPLEMENT_RUNTIMECLASS(name, base, schema, create)                                         \
    const CRuntimeClass name::class##name = {#name, int32_t(sizeof(name)), schema, create,            \
                                             RUNTIME_CLASS(base)};                                    \
    const CRuntimeClass* name::GetRuntimeClass() const { return RUNTIME_CLASS(name); }

#define ND_IMPLEMENT_DYNAMIC(name, base, schema) ND_IMPLEMENT_RUNTIMECLASS(name, base, schema, nullptr)

#define ND_IMPLEMENT_DYNCREATE(name, base, schema)                 \
    CObject* name::CreateObject() { return new name; }             \
    ND_IMPLEMENT_RUNTIMECLASS(name, base, schema, name::CreateObject)
