/*
 * Copies a material read from a scene pack into a new MaterialSource, texture maps included,
 * setting the optional fields only where the pack has them.
 */
#include "Scene/ScenePackMaterial.h"

#include "Scene/ScenePackTextures.h"

namespace
{
D3DCOLORVALUE MakeColour(const ScenePack::Color& colour)
{
    // The order has to follow the members of D3DCOLORVALUE: r, g, b, a.
    return {colour.r(), colour.g(), colour.b(), colour.a()};
}
} // namespace

MaterialSource MakeMaterialSource(const ScenePack::Material& material)
{
    MaterialSource source;
    source.name = material.name();
    source.diffuse = MakeColour(material.diffuse());
    source.ambient = MakeColour(material.ambient());
    source.specular = MakeColour(material.specular());
    source.emissive = MakeColour(material.emissive());
    source.fPower = material.power();
    // An absent field leaves what MaterialSource starts with; reading it anyway would put
    // protobuf's default in its place.
    if (material.has_twosided())
        source.twoSided = material.twosided();
    if (material.has_alpharef())
        source.alphaRef = material.alpharef();
    if (material.has_metadata())
        source.metadata = material.metadata();
    for (const ScenePack::TextureMap& map : material.texturemap())
        source.textureMaps.push_back(MakeTextureMapSource(map));
    return source;
}
