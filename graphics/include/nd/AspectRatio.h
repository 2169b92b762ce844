// Fitting a rectangle to another's proportions, keeping its left and top.
#pragma once

#include "nd/CBaseRect.h"

// The relatively smaller side grows until r has ref's proportions; a side of 0 counts as 1.
void GrowToAspectRatio(const NdDRect& ref, NdDRect& r);
// The relatively larger side shrinks until r has ref's proportions; a side of 0 counts as 1.
void ShrinkToAspectRatio(const NdDRect& ref, NdDRect& r);
// Grows when the new rectangle is wider (or as wide and taller) than the old one in whole
// pixels, leaves it when both sides are equal, else shrinks.
void KeepAspectRatio(const NdDRect& oldRect, NdDRect& newRect);
