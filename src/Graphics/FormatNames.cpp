/*
 * Turns a Direct3D 9 format value into the spelling of its enumerator, for use in log lines. A
 * macro builds a constant table of value and text pairs; GetFormatName scans it from the top and
 * returns the matching text or a fixed fallback.
 */
#include "Engine/Graphics/FormatNames.h"

#include <iterator>

namespace
{
struct FormatName
{
    D3DFORMAT Format;
    const char* pszName;
};

// One argument fills both fields: # turns the name as written into a string literal, so value and
// text cannot drift apart. FORMAT_NAME(D3DFMT_A8) becomes {D3DFMT_A8, "D3DFMT_A8"}.
#define FORMAT_NAME(format)                                                                                            \
    {                                                                                                                  \
        format, #format                                                                                                \
    }

const FormatName kFormatNames[] = {
    FORMAT_NAME(D3DFMT_UNKNOWN),
    FORMAT_NAME(D3DFMT_R8G8B8),
    FORMAT_NAME(D3DFMT_A8R8G8B8),
    FORMAT_NAME(D3DFMT_X8R8G8B8),
    FORMAT_NAME(D3DFMT_R5G6B5),
    FORMAT_NAME(D3DFMT_X1R5G5B5),
    FORMAT_NAME(D3DFMT_A1R5G5B5),
    FORMAT_NAME(D3DFMT_A4R4G4B4),
    FORMAT_NAME(D3DFMT_R3G3B2),
    FORMAT_NAME(D3DFMT_A8),
    FORMAT_NAME(D3DFMT_A8R3G3B2),
    FORMAT_NAME(D3DFMT_X4R4G4B4),
    FORMAT_NAME(D3DFMT_A8P8),
    FORMAT_NAME(D3DFMT_P8),
    FORMAT_NAME(D3DFMT_L8),
    FORMAT_NAME(D3DFMT_A8L8),
    FORMAT_NAME(D3DFMT_A4L4),
    FORMAT_NAME(D3DFMT_V8U8),
    FORMAT_NAME(D3DFMT_L6V5U5),
    FORMAT_NAME(D3DFMT_X8L8V8U8),
    FORMAT_NAME(D3DFMT_Q8W8V8U8),
    FORMAT_NAME(D3DFMT_V16U16),
    FORMAT_NAME(D3DFMT_UYVY),
    FORMAT_NAME(D3DFMT_YUY2),
    FORMAT_NAME(D3DFMT_DXT1),
    FORMAT_NAME(D3DFMT_DXT2),
    FORMAT_NAME(D3DFMT_DXT3),
    FORMAT_NAME(D3DFMT_DXT4),
    FORMAT_NAME(D3DFMT_DXT5),
    FORMAT_NAME(D3DFMT_D16_LOCKABLE),
    FORMAT_NAME(D3DFMT_D32),
    FORMAT_NAME(D3DFMT_D15S1),
    FORMAT_NAME(D3DFMT_D24S8),
    FORMAT_NAME(D3DFMT_D24X8),
    FORMAT_NAME(D3DFMT_D24X4S4),
    FORMAT_NAME(D3DFMT_D16),
    FORMAT_NAME(D3DFMT_L16),
    FORMAT_NAME(D3DFMT_D32_LOCKABLE),
    FORMAT_NAME(D3DFMT_S8_LOCKABLE),
    FORMAT_NAME(D3DFMT_VERTEXDATA),
    FORMAT_NAME(D3DFMT_INDEX16),
    FORMAT_NAME(D3DFMT_INDEX32),
    FORMAT_NAME(D3DFMT_Q16W16V16U16),
    FORMAT_NAME(D3DFMT_MULTI2_ARGB8),
    FORMAT_NAME(D3DFMT_R16F),
    FORMAT_NAME(D3DFMT_G16R16F),
    FORMAT_NAME(D3DFMT_A16B16G16R16F),
    FORMAT_NAME(D3DFMT_R32F),
    FORMAT_NAME(D3DFMT_G32R32F),
    FORMAT_NAME(D3DFMT_A32B32G32R32F),
    FORMAT_NAME(D3DFMT_CxV8U8),
    FORMAT_NAME(D3DFMT_D32F_LOCKABLE),
    FORMAT_NAME(D3DFMT_D24FS8),
};

#undef FORMAT_NAME

// Adding or removing a row breaks the build until the count here is changed too.
static_assert(std::size(kFormatNames) == 53, "one row per named format");
} // namespace

// The result points at a string literal, so it stays valid for the whole run and must not be
// freed. D3DFMT_UNKNOWN has a row of its own and gives "D3DFMT_UNKNOWN"; the fallback is for
// values absent from the table.
const char* GetFormatName(D3DFORMAT format)
{
    for (const FormatName& row : kFormatNames)
    {
        if (row.Format == format)
            return row.pszName;
    }
    return "UNKNOWN FORMAT";
}
