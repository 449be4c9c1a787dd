#include "GloomspireFrameProbe.h"

#include "Engine/Utils/Localization.h"

// The probes' program translates through no table: the texts stay as
// written.
CLocalization& GetLocalization()
{
    static CLocalization s_Localization("", 0);
    return s_Localization;
}
