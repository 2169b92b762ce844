/*
 * Keeps the process's class list behind one mutex. Registration appends a record once, by address,
 * and keeps the first record for each name, which is the one FromName returns. The CObject record
 * has no base and no creation function, so it ends each chain that IsDerivedFrom walks.
 */
#include "nd/mfc_object.h"

#include <mutex>
#include <string>
#include <unordered_map>

const CRuntimeClass CObject::classCObject = {"CObject", int32_t(sizeof(CObject)), 0xFFFF, nullptr, nullptr};

const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }

void CObject::Serialize(CArchive&) {}

bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

namespace {

struct Registry {
    std::mutex mutex;
    std::vector<const CRuntimeClass*> order;
    // The keys view each record's own name string and are not copies of it.
    std::unordered_map<std::string_view, const CRuntimeClass*> byName;  // first of each name
};

Registry& Reg() {
    // Built on first use, so registrations made during the static initialization of other files
    // find it ready.
    static Registry r;
    return r;
}

}  // namespace

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    // A null base is never matched, even by a class with no base.
    if (!base) return false;
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name) {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    const auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second;
}

void RegisterClassRecord(const CRuntimeClass* rec) {
    if (!rec || !rec->m_lpszClassName) return;
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    // Duplicates are found by address. A second record with a taken name is listed, but emplace
    // keeps the first record for that name.
    for (const auto* c : r.order)
        if (c == rec) return;
    r.order.push_back(rec);
    r.byName.emplace(std::string_view(rec->m_lpszClassName), rec);
}

std::vector<const CRuntimeClass*> RegisteredClasses() {
    auto& r = Reg();
    std::lock_guard lock(r.mutex);
    return r.order;
}
