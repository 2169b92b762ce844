#include "nd/CAniPipe.h"

#include "nd/GraphicStore.h"

ND_IMPLEMENT_LINK_CLASS(CAniPipe, CNdLink, LS_Output, 6, u"管道流动", CopyAniFrom)

// The flow speed a new pipe runs at.
void CAniPipe::SetDefaults() { Exp = nd::UString(1, u'5'); }
