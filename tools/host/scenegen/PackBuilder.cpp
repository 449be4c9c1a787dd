/*
 * Builds up one protobuf scene in m_Scene, which the caller then writes out. AddMaterial pulls in
 * the images its maps name, and AddObject starts from AddNode and adds one mesh frame to the node.
 * A failure doesn't stop the build: the first message stays in m_Error and later ones are dropped,
 * so the caller has to look at Error() before writing the pack.
 */
#include "PackBuilder.h"

#include <fstream>
#include <iterator>

namespace SceneGen
{
namespace
{
void SetColour(ScenePack::Color& out, const TColor& c)
{
    PackGen::SetColor(out, c.r, c.g, c.b, c.a);
}
} // namespace

CPackBuilder::CPackBuilder(std::string textureFolder, std::string metadata) : m_TextureFolder(std::move(textureFolder))
{
    m_Scene.set_metadata(std::move(metadata));
}

void CPackBuilder::AddImage(const std::string& fileName)
{
    // A name already in the pack, from here or from AddImageBytes, ends the call, so two materials
    // with the same texture embed it once.
    for (const ScenePack::TextureImage& image : m_Scene.textureimage())
        if (image.name() == fileName)
            return;
    std::ifstream in(m_TextureFolder + "/" + fileName, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A missing file and an empty one both give no bytes and count as failures. The entry is added
    // all the same, with empty data.
    if (bytes.empty() && m_Error.empty())
        m_Error = "cannot read " + m_TextureFolder + "/" + fileName;
    ScenePack::TextureImage& image = *m_Scene.add_textureimage();
    image.set_name(fileName);
    image.set_data(std::move(bytes));
}

// Has to come before AddMaterial when a map names this image: AddImage then finds the name and
// doesn't turn to the texture folder.
void CPackBuilder::AddImageBytes(const std::string& name, std::string bytes)
{
    ScenePack::TextureImage& image = *m_Scene.add_textureimage();
    image.set_name(name);
    image.set_data(std::move(bytes));
}

void CPackBuilder::AddMaterial(const TMaterial& desc)
{
    ScenePack::Material& material = *m_Scene.add_material();
    material.set_name(desc.name);
    SetColour(*material.mutable_diffuse(), desc.diffuse);
    SetColour(*material.mutable_ambient(), desc.ambient);
    SetColour(*material.mutable_specular(), {0, 0, 0, 1});
    SetColour(*material.mutable_emissive(), desc.emissive);
    material.set_power(10);
    material.set_twosided(desc.bTwoSided);
    // 0 is a real reference value and is written; a negative one leaves the field unset.
    if (desc.nAlphaRef >= 0)
        material.set_alpharef(desc.nAlphaRef);
    if (!desc.metadata.empty())
        material.set_metadata(desc.metadata);
    for (const TMap& map : desc.maps)
    {
        AddImage(map.texture);
        ScenePack::TextureMap& out = *material.add_texturemap();
        out.set_typename_(map.role);
        out.set_texcoordchannel(map.nChannel);
        out.add_texture(map.texture);
    }
}

ScenePack::GeomObject& CPackBuilder::AddObject(const std::string& name, const std::vector<TPart>& parts,
                                               const Matrix& m, uint32_t nFormat)
{
    ScenePack::GeomObject& object = AddNode(name, m);
    ScenePack::MeshFrame& frame = *object.add_meshframe();
    frame.set_time(0);
    for (const TPart& part : parts)
    {
        ScenePack::Mesh& mesh = *frame.add_mesh();
        std::string error;
        // A mesh that fails stays in the frame and still counts in the figures.
        if (!PackGen::FillMesh(mesh, part.geometry, nFormat, error) && m_Error.empty())
            m_Error = name + ": " + error;
        mesh.set_materialname(part.material);
        m_nTriangles += TriangleCount(part.geometry);
        ++m_nParts;
    }
    return object;
}

ScenePack::GeomObject& CPackBuilder::AddNode(const std::string& name, const Matrix& m)
{
    ScenePack::GeomObject& object = *m_Scene.add_geomobject();
    object.mutable_object()->set_name(name);
    PackGen::SetStaticKey(*object.mutable_object(), m);
    return object;
}

std::string CPackBuilder::Figures(const std::string& name, size_t nBytes) const
{
    const size_t nObjects = size_t(m_Scene.geomobject_size() + m_Scene.light_size() + m_Scene.camera_size());
    return name + ": " + std::to_string(nBytes) + " bytes, " + std::to_string(nObjects) + " objects, " +
           std::to_string(m_nTriangles) + " triangles, " + std::to_string(m_nParts) + " parts";
}
} // namespace SceneGen
