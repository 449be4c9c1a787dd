/*
 * Works out byte offsets within a vertex from its format bits, taking the position as three
 * floats.
 */
#include "Scene/Geometry/VertexFormat.h"

#include <d3d9.h>

VertexFormatLayout DescribeVertexFormat(DWORD fvf)
{
    VertexFormatLayout layout = {0, 12, 0, 12, 0, 12};
    if (fvf & D3DFVF_NORMAL)
    {
        layout.hasNormal = 1;
        layout.diffuseOffset = 24;
        layout.texOffset = 24;
    }
    layout.texCount = uint8_t((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
    if (layout.texCount == 0)
        return layout;
    if (fvf & D3DFVF_DIFFUSE)
    {
        layout.hasDiffuse = 1;
        layout.texOffset += 4;
    }
    // With a normal, diffuse and specular, texOffset goes from 24 to 28 to 32.
    if (fvf & D3DFVF_SPECULAR)
        layout.texOffset += 4;
    return layout;
}
