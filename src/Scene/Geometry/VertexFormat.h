#pragma once
// Where the parts of a flexible-vertex-format vertex lie, as the mesh copies
// between formats: the position first, the normal at byte 12 when there is
// one, then the colours and texture sets of two floats each.

#include <windows.h>

#include <cstdint>

struct VertexFormatLayout
{
    uint8_t hasNormal;
    uint8_t normalOffset;
    uint8_t hasDiffuse;
    uint8_t diffuseOffset;
    uint8_t texCount;
    uint8_t texOffset;
};

// A format without texture sets reads as having no diffuse colour, even
// when it has one; the specular colour only moves the texture sets on.
VertexFormatLayout DescribeVertexFormat(DWORD fvf);
