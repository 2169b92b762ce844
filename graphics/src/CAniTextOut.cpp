/*
 * Registers CAniTextOut as an output-slot link kind that copies itself through CopyAniFrom.
 */
#include "nd/CAniTextOut.h"

#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniTextOut, CNdLink, LS_Output, 3, u"字符串输出", CopyAniFrom)
