#pragma once
// The vertices a morph frame keeps of a pack mesh. Builds without Windows
// headers, so the pack fuzzer runs it natively under the sanitizers.

#include <vector>

namespace ScenePack
{
class Mesh;
}

struct MorphVertex
{
    float position[3];
    float normal[3];
};

// One record per vertex the message holds (its count cut to its bytes): the
// position, and the normal after the position and any blend data ((0, 0, 0)
// in a format without a normal). A position that is not XYZ, XYZW or blended
// XYZ (transformed, none, or bits Direct3D does not know, which give the
// vertex no size) gives no records.
std::vector<MorphVertex> ReadMorphVertices(const ScenePack::Mesh& message);
