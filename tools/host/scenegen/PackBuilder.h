#pragma once
// One scene pack being put together: its images from the texture folder,
// its materials, objects, light and cameras, and the figures the build
// prints.

#include <string>
#include <vector>

#include "Shapes.h"

namespace SceneGen
{
struct TColor
{
    float r = 1, g = 1, b = 1, a = 1;
};

struct TMap
{
    std::string role;    // "Diffuse", "Bump", "Alpha", ...
    std::string texture; // an image of the pack
    int nChannel = 0;
};

struct TMaterial
{
    std::string name;
    TColor diffuse;
    TColor ambient;
    TColor emissive{0, 0, 0, 1};
    bool bTwoSided = false;
    int nAlphaRef = -1; // -1: none
    std::vector<TMap> maps;
    std::string metadata; // JSON, empty for none
};

// One mesh of an object: its faces and material.
struct TPart
{
    std::string material;
    Geometry geometry;
};

class CPackBuilder
{
public:
    // Images are read from textureFolder; a failure is kept for Error().
    CPackBuilder(std::string textureFolder, std::string metadata);

    // Embeds the texture folder's file under its own name, once.
    void AddImage(const std::string& fileName);
    // Embeds an image made here under the name; maps then find it.
    void AddImageBytes(const std::string& name, std::string bytes);
    void AddMaterial(const TMaterial& material);
    // A geometry object with one mesh per part (each of at most 65,535
    // vertices) at the matrix; the format is one PackGen writes.
    ScenePack::GeomObject& AddObject(const std::string& name, const std::vector<TPart>& parts,
                                     const Matrix& m = PackGen::Identity(), uint32_t nFormat = PackGen::kFvfTex1);
    // A node without meshes.
    ScenePack::GeomObject& AddNode(const std::string& name, const Matrix& m);
    ScenePack::Scene& Pack() { return m_Scene; }

    const std::string& Error() const { return m_Error; }
    // "<name>: N bytes, N objects, N triangles, N parts" for the build's log.
    std::string Figures(const std::string& name, size_t nBytes) const;

private:
    std::string m_TextureFolder;
    ScenePack::Scene m_Scene;
    std::string m_Error;
    size_t m_nTriangles = 0;
    size_t m_nParts = 0;
};
} // namespace SceneGen
