#pragma once
// What the texture maps read of a scene pack: a texture map's fields and the
// pack's embedded images by name.

#include "Engine/Graphics/Effects/Map.h"
#include "Scene/Scene.pb.h"

TextureMapSource MakeTextureMapSource(const ScenePack::TextureMap& message);
// A later image of the same name replaces the earlier one. The bytes stay
// the message's: it must outlive the map's load.
TextureImageBytes MakeTextureImageBytes(const ScenePack::Scene& scene);
