#pragma once

#include <cstdint>

#include "nd/CNdEvent.h"

// String input; isPass asks for it as a password.
class CEvtText : public CNdEvent {
    ND_DECLARE_LINK_CLASS(CEvtText)
    void Serialize(CArchive& ar) override;
    void LoadStore(nd::CNdObjAr& ar) override;
    bool Compile(nd::CompileMessage& msg) override;
    void CopyTypedFrom(const CEvtText& other);

    uint8_t isPass = 0;
};
