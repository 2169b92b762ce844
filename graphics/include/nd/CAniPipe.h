#pragma once

#include <cstdint>

#include "nd/CNdLink.h"

// The flow output of a pipe element.
class CAniPipe : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniPipe)
    void SetDefaults() override;
    void CopyAniFrom(const CAniPipe& other) { CNdLink::CopyFrom(&other); }
};
