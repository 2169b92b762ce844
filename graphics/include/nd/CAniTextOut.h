#pragma once

#include <cstdint>

#include "nd/CNdLink.h"

// String output: shows the expression's text value.
class CAniTextOut : public CNdLink {
    ND_DECLARE_LINK_CLASS(CAniTextOut)
    void CopyAniFrom(const CAniTextOut& other) { CNdLink::CopyFrom(&other); }
    bool Compile(nd::CompileMessage& msg) override;
};
