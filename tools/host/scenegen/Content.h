#pragma once
// The scene's three packs, each filled into its builder.

#include <vector>

#include "Cameras.h"
#include "PackBuilder.h"

namespace SceneGen
{
// "Skybox.sss": the six night faces on a box round the scene, seen from
// inside, each an object "Skybox_<face>" with its own material.
void MakeSkyboxPack(CPackBuilder& pack);
// "AshgroveHall.SSS": the manor by the lake, its grounds and forest, the
// light, the dummies and the cameras.
void MakeManorPack(CPackBuilder& pack, const std::vector<TCameraPath>& cameras);
// "Raven.SSS": the raven alone, skinned, flying its loop.
void MakeRavenPack(CPackBuilder& pack);
// The raven's bones, flying their loop round the west tower, and its
// skinned body: in both the raven pack and the manor's.
void AddRaven(CPackBuilder& pack);
} // namespace SceneGen
