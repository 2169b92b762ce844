// The region's representation: a QRegion, kept out of the public header.
#pragma once

#include <QRegion>

#include "nd/draw/region.h"

namespace nd::draw {

struct Region::Impl {
    QRegion rgn;
};

}  // namespace nd::draw
