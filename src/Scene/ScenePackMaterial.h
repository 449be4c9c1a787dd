#pragma once
// A scene pack's material in the form the materials take it.

#include "Engine/Graphics/Effects/MaterialSource.h"
#include "Scene/Scene.pb.h"

// Absent optional fields stay absent.
MaterialSource MakeMaterialSource(const ScenePack::Material& material);
