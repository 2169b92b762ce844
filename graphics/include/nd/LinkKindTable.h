// The link kinds the link editors offer, each with one default-constructed prototype
// from which new links are cloned. Built on first use, freed by FreeLinkPrototypes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "nd/CNdLink.h"

struct LinkKindRow {
    int32_t LinkSlot;
    int32_t SubKind;
    const CNdLink* Prototype;
};

// The rows in the editors' order: input base, fill, vertical and horizontal move,
// blink, size, rotate, line colour, hide, enable, fill colour, number, string, discrete
// and slider input, number, string, multi-state text, discrete and multi-state picture
// output. Button inputs and pipe flows are made by their own pages.
const std::vector<LinkKindRow>& LinkKindTable();
// The prototype of the CNdLink base.
const CNdLink& BaseLinkPrototype();
// A new link of a kind, a clone of its prototype; none for a kind the table lacks.
std::unique_ptr<CNdLink> CreateLinkOfKind(int32_t slot, int32_t subKind);
void FreeLinkPrototypes();
