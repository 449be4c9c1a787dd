/*
 * Copies a texture map's fields into the form the maps take, and indexes a pack's embedded images
 * by name.
 */
#include "Scene/ScenePackTextures.h"

TextureMapSource MakeTextureMapSource(const ScenePack::TextureMap& message)
{
    TextureMapSource source;
    source.typeName = message.typename_();
    source.nAddressModes = message.addressmodes();
    source.nTexCoordChannel = message.texcoordchannel();
    source.nWidth = message.width();
    source.nHeight = message.height();
    source.textures.assign(message.texture().begin(), message.texture().end());
    return source;
}

// Each entry points at the data field inside its message, so no second copy of the image bytes is
// made.
TextureImageBytes MakeTextureImageBytes(const ScenePack::Scene& scene)
{
    TextureImageBytes images;
    for (const ScenePack::TextureImage& image : scene.textureimage())
        images[image.name()] = &image.data();
    return images;
}
