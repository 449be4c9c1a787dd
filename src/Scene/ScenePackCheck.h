#pragma once
// The check run after every pack parse: it repairs or removes in place what
// the consumers could not use safely, so that they read the message without
// testing it again. Builds without Windows headers (the vertex size is our
// own), so the pack fuzzer runs it natively under the sanitizers.

#include <cstdint>
#include <string>
#include <vector>

#include "Scene/Scene.pb.h"

namespace ScenePackLimits
{
// Indices are 16 bits wide.
constexpr int32_t kMaxMeshVertices = 65535;
// Bone slots the skinning effect has room for.
constexpr int32_t kMaxBoneSlots = 70;
constexpr int kMatrixValues = 16;
} // namespace ScenePackLimits

// Bytes per vertex of a Direct3D 9 flexible vertex format, as
// D3DXGetFVFVertexSize gives them (texture sets past 8 count 2 floats each).
uint32_t GetVertexFormatSize(uint32_t nFormat);

// A mesh can be built from a plain XYZ position, or from the packs' skinned
// layout (XYZB4 with the last beta as UBYTE4 indices), with at most eight
// texture-coordinate sets; every other format is refused.
bool IsMeshVertexFormatSupported(uint32_t nFormat);

// Makes one mesh safe, adding a message (starting with the item's name) per
// fault: a refused format or more than 65,535 vertices empties it; counts are
// cut to what the blobs hold and indices to whole triangles; triangles naming
// a missing vertex and bones outside the slots are dropped. True when the
// mesh was left unchanged.
bool CheckScenePackMesh(ScenePack::Mesh& mesh, const std::string& item, std::vector<std::string>& messages);

// Checks every mesh, node key path, mesh-frame set and camera projection of
// the pack. A second run over the result adds nothing.
void ValidateScenePack(ScenePack::Scene& scene, std::vector<std::string>& messages);
