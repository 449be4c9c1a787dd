// Meshes drawn through their materials on the real device and compared
// with the committed pictures in tests/data/Scene: a lit sphere, a
// normal-mapped quad and a two-bone bar bent by its second bone.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include <cmath>
#include <memory>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Object.h"
#include "Engine/Utils/MetaStorage.h"
#include "Graphics/Effects/EffectManager.h"
#include "Graphics/SuiteDevice.h"
#include "MeshTestSupport.h"
#include "Scene/Geometry/Mesh.h"
#include "Support/TestPaths.h"
#include "Utils/DiskStorage.h"

namespace
{
using namespace MeshTest;

constexpr UINT kSize = 128;
// Channels may differ by this much from the reference (rasterisation and
// lighting round differently between drivers) ...
constexpr int kTolerance = 6;
// ... and this many pixels more (edges).
constexpr size_t kStrayPixels = 40;

// Position, normal and one texture set (format 0x112).
std::string LitVertices(const std::vector<D3DXVECTOR3>& positions, const std::vector<D3DXVECTOR3>& normals,
                        const std::vector<D3DXVECTOR2>& uvs)
{
    std::string bytes;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const float v[8] = {positions[i].x, positions[i].y, positions[i].z, normals[i].x,
                            normals[i].y,   normals[i].z,   uvs[i].x,       uvs[i].y};
        bytes.append(reinterpret_cast<const char*>(v), sizeof v);
    }
    return bytes;
}

class MeshPictureTest : public SuiteDevice<kSize, kSize>
{
protected:
    void SetUp() override
    {
        SuiteDevice::SetUp();
        EffectManager::Shutdown();
        m_Effects.SetRootPath(TestPaths::Data("Scene/Effects"));
        GetMainStorage().AddStorage(&m_Effects, true);
        CDeviceStateCache& cache = CDeviceStateCache::Instance();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&m_View, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&m_Projection, D3DX_PI / 4, 1.0f, 0.5f, 20.0f);
        cache.SetTransform(D3DTS_WORLD, &identity);
        cache.SetTransform(D3DTS_VIEW, &m_View);
        cache.SetTransform(D3DTS_PROJECTION, &m_Projection);
    }
    void TearDown() override
    {
        m_pDevice->SetVertexShader(nullptr);
        m_pDevice->SetPixelShader(nullptr);
        m_pDevice->SetVertexDeclaration(nullptr);
        for (UINT nStream = 0; nStream < 3; ++nStream)
            m_pDevice->SetStreamSource(nStream, nullptr, 0, 0);
        m_pDevice->SetIndices(nullptr);
        EffectManager::Shutdown();
        GetMainStorage().RemoveStorage(&m_Effects);
        SuiteDevice::TearDown();
    }

    std::unique_ptr<Material> MakeMaterial(const std::string& pattern, std::initializer_list<int> maps = {kMapDiffuse})
    {
        auto pMaterial = std::make_unique<Material>();
        for (const int nRole : maps)
            pMaterial->SetMapEnabled(nRole, true);
        pMaterial->SetEffectName(pattern);
        D3DMATERIAL9 colours = {};
        colours.Diffuse = {0.9f, 0.6f, 0.2f, 1.0f};
        colours.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
        pMaterial->SetD3DMaterial(colours);
        return pMaterial;
    }

    std::vector<uint32_t> Draw(Mesh& mesh)
    {
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 40), 1.0f, 0);
        m_pDevice->BeginScene();
        mesh.Render(m_pDevice);
        m_pDevice->EndScene();
        return s_pDevice->ReadPixels();
    }

    // Saves the picture under its name and compares it with the reference.
    void ExpectPicture(const std::vector<uint32_t>& pixels, const std::string& name)
    {
        s_pDevice->SaveBackBuffer(TestPaths::Output(name));
        const TestPicture reference = LoadPictureFile(m_pDevice, TestPaths::Data("Scene/" + name));
        ASSERT_EQ(reference.nWidth, kSize) << name << " is missing; the picture drawn is in the test output";
        ASSERT_EQ(reference.Pixels.size(), pixels.size());
        size_t nDifferent = 0;
        for (size_t i = 0; i < pixels.size(); ++i)
            nDifferent += !ColoursNear(pixels[i] & 0xFFFFFF, reference.Pixels[i] & 0xFFFFFF, kTolerance);
        EXPECT_LE(nDifferent, kStrayPixels) << name;
    }

    Storage::CDiskStorage m_Effects;
    FakeScene m_Scene;
    FakeOwner m_Owner{"Probe"};
    D3DXMATRIX m_View;
    D3DXMATRIX m_Projection;
};
} // namespace

TEST_F(MeshPictureTest, ALitSphere)
{
    const IndexedMesh sphere = Sphere(16, 24);
    std::vector<D3DXVECTOR2> uvs;
    for (const D3DXVECTOR3& p : sphere.positions)
        uvs.emplace_back(p.x, p.y);
    const std::unique_ptr<Material> pMaterial = MakeMaterial("MeshLit.*");
    m_Scene.m_Materials["Stone"] = pMaterial.get();
    const ScenePack::Mesh message =
        Message(0x112, int(sphere.positions.size()), LitVertices(sphere.positions, sphere.positions, uvs),
                int(sphere.indices.size()), IndexBytes(sphere.indices));
    Mesh mesh(message, &m_Scene, &m_Owner, 0, false);

    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {1, -1, 1};
    cache.SetLight(0, &light);
    cache.LightEnable(0, TRUE);
    cache.SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(60, 60, 60));
    const std::vector<uint32_t> pixels = Draw(mesh);
    cache.LightEnable(0, FALSE);
    ASSERT_FALSE(pixels.empty());

    // Lit from the upper left: bright there, the ambient colour alone at the
    // lower right, the clear colour outside.
    EXPECT_GT(s_pDevice->PixelAt(pixels, 48, 48) & 0xFF0000, s_pDevice->PixelAt(pixels, 80, 80) & 0xFF0000);
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 2, 2), 0x000028, 2));
    ExpectPicture(pixels, "MeshLitSphere.png");
}
