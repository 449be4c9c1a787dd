#include "Content.h"

#include "CubeFaces.h"
#include "Layout.h"

namespace SceneGen
{
void MakeSkyboxPack(CPackBuilder& pack)
{
    constexpr uint32_t kCells = 4;
    for (int f = 0; f < TexGen::kCubeFaces; ++f)
    {
        const std::string face = TexGen::CubeFaceName(f);
        const std::string image = "Skybox_" + face + ".dds";
        TMaterial material;
        material.name = "Skybox " + face;
        // Unlit in any effect: the faces are the light of the sky itself.
        material.diffuse = material.ambient = {0, 0, 0, 1};
        material.emissive = {1, 1, 1, 1};
        material.maps.push_back({"Diffuse", image, 0});
        pack.AddMaterial(material);

        // The face's picture where the cube map would show it: texel (u, v)
        // along the direction the cube gives it, in world axes.
        Geometry g;
        for (uint32_t j = 0; j <= kCells; ++j)
            for (uint32_t i = 0; i <= kCells; ++i)
            {
                const float u = float(i) / kCells, v = float(j) / kCells;
                const auto c = TexGen::CubeToWorld(TexGen::CubeDirection(f, u, v));
                PackGen::Vertex vertex;
                vertex.position = Vec3{c[0], c[1], c[2]} * kSkyHalf;
                vertex.normal = Normalized(vertex.position) * -1;
                vertex.u = u, vertex.v = v;
                g.vertices.push_back(vertex);
            }
        const auto at = [&](uint32_t i, uint32_t j) { return static_cast<uint16_t>(j * (kCells + 1) + i); };
        for (uint32_t j = 0; j < kCells; ++j)
            for (uint32_t i = 0; i < kCells; ++i)
            {
                g.indices.insert(g.indices.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
                g.indices.insert(g.indices.end(), {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
            }
        // Wound as the other faces of the packs, for a viewer inside.
        const Vec3 a = g.vertices[at(0, 0)].position, b = g.vertices[at(1, 0)].position,
                   c = g.vertices[at(0, 1)].position;
        if (Dot(Cross(b - a, c - a), g.vertices[0].normal) > 0)
            for (size_t k = 0; k + 2 < g.indices.size(); k += 3)
                std::swap(g.indices[k + 1], g.indices[k + 2]);
        pack.AddObject("Skybox_" + face, {{material.name, std::move(g)}});
    }
    PackGen::SetColor(*pack.Pack().mutable_environment()->mutable_ambient(), 1, 1, 1, 1);
}
} // namespace SceneGen
