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
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Support/SuiteDevice.h"
#include "MeshTestSupport.h"
#include "Engine/Scene/Geometry/Mesh.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

namespace
{
using namespace MeshTest;

// Width and height are equal, which fits the aspect ratio of 1 in the fixture's projection.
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
    // Runs by the positions and indexes the other two lists unchecked, so all three must have the
    // same length. A vertex takes 32 bytes: position at 0, normal at 12, texture coordinates at
    // 24.
    for (size_t i = 0; i < positions.size(); ++i)
    {
        const float v[8] = {positions[i].x, positions[i].y, positions[i].z, normals[i].x,
                            normals[i].y,   normals[i].z,   uvs[i].x,       uvs[i].y};
        bytes.append(reinterpret_cast<const char*>(v), sizeof v);
    }
    return bytes;
}

// Sets up the effects, the camera and the transforms for a test, and offers the steps the tests
// share: make a material, draw a mesh into pixels, compare them with a reference. The pixels are
// read from the device's own back buffer, so the tests need a device that really draws.
class MeshPictureTest : public SuiteDevice<kSize, kSize>
{
protected:
    void SetUp() override
    {
        SuiteDevice::SetUp();
        // Effects kept from an earlier test are dropped before this fixture's folder is added, so
        // that names are looked up afresh.
        EffectManager::Shutdown();
        m_Effects.SetRootPath(TestPaths::Data("Scene/Effects"));
        GetMainStorage().AddStorage(&m_Effects, true);
        CDeviceStateCache& cache = CDeviceStateCache::Instance();
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        // The eye is 5 in front of the plane z = 0. With a view angle of 45 degrees, about 2.07
        // units are visible on either side of the centre there, or some 31 pixels per unit. The
        // pixel positions tested below follow from this.
        const D3DXVECTOR3 eye(0, 0, -5), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtLH(&m_View, &eye, &at, &up);
        D3DXMatrixPerspectiveFovLH(&m_Projection, D3DX_PI / 4, 1.0f, 0.5f, 20.0f);
        // Transforms go through the state cache and not straight to the device, so that what the
        // cache remembers matches what the device has.
        cache.SetTransform(D3DTS_WORLD, &identity);
        cache.SetTransform(D3DTS_VIEW, &m_View);
        cache.SetTransform(D3DTS_PROJECTION, &m_Projection);
    }
    void TearDown() override
    {
        // The device holds references to whatever is bound to it. Unbinding shaders, declaration,
        // streams and indices lets those objects go before the device is torn down.
        m_pDevice->SetVertexShader(nullptr);
        m_pDevice->SetPixelShader(nullptr);
        m_pDevice->SetVertexDeclaration(nullptr);
        for (UINT nStream = 0; nStream < 3; ++nStream)
            m_pDevice->SetStreamSource(nStream, nullptr, 0, 0);
        m_pDevice->SetIndices(nullptr);
        EffectManager::Shutdown();
        // The main storage outlives the fixture while m_Effects is a member of it, so leaving it
        // registered would leave a dangling pointer.
        GetMainStorage().RemoveStorage(&m_Effects);
        SuiteDevice::TearDown();
    }

    // The caller owns the material. The scene gets a bare pointer to it, so the returned object
    // must live for as long as a mesh draws with it.
    std::unique_ptr<Material> MakeMaterial(const std::string& pattern, std::initializer_list<int> maps = {kMapDiffuse})
    {
        auto pMaterial = std::make_unique<Material>();
        for (const int nRole : maps)
            pMaterial->SetMapEnabled(nRole, true);
        pMaterial->SetEffectName(pattern);
        // Zeroed first, so specular, emissive and power stay 0 and add no highlight to the
        // pictures.
        D3DMATERIAL9 colours = {};
        colours.Diffuse = {0.9f, 0.6f, 0.2f, 1.0f};
        colours.Ambient = {0.2f, 0.2f, 0.2f, 1.0f};
        pMaterial->SetD3DMaterial(colours);
        return pMaterial;
    }

    std::vector<uint32_t> Draw(Mesh& mesh)
    {
        // The clear colour (0, 0, 40) is 0x000028, the value the tests look for where nothing was
        // drawn.
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 40), 1.0f, 0);
        m_pDevice->BeginScene();
        mesh.Render(m_pDevice);
        m_pDevice->EndScene();
        return s_pDevice->ReadPixels();
    }

    // Saves the picture under its name and compares it with the reference.
    void ExpectPicture(const std::vector<uint32_t>& pixels, const std::string& name)
    {
        // Saved before anything is compared, so the picture is there to look at even when the
        // reference is missing or differs.
        s_pDevice->SaveBackBuffer(TestPaths::Output(name));
        const TestPicture reference = LoadPictureFile(m_pDevice, TestPaths::Data("Scene/" + name));
        // A failed ASSERT returns from this helper and not from the test that called it.
        ASSERT_EQ(reference.nWidth, kSize) << name << " is missing; the picture drawn is in the test output";
        ASSERT_EQ(reference.Pixels.size(), pixels.size());
        // Up to 40 of the 16384 pixels may lie outside the tolerance.
        EXPECT_LE(CountPixelsApart(pixels, reference, kTolerance), kStrayPixels) << name;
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
    // On a unit sphere about the origin a point is also its own normal, so the positions are
    // passed for both.
    const ScenePack::Mesh message =
        Message(0x112, int(sphere.positions.size()), LitVertices(sphere.positions, sphere.positions, uvs),
                int(sphere.indices.size()), IndexBytes(sphere.indices));
    Mesh mesh(message, &m_Scene, &m_Owner, 0, false);

    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    D3DLIGHT9 light = {};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    // The direction is the way the light travels: right, down and away from the camera. It
    // therefore comes from the upper left, on the camera's side.
    light.Direction = {1, -1, 1};
    cache.SetLight(0, &light);
    cache.LightEnable(0, TRUE);
    cache.SetRenderState(D3DRS_AMBIENT, D3DCOLOR_XRGB(60, 60, 60));
    const std::vector<uint32_t> pixels = Draw(mesh);
    // The cache is shared between tests, so the light is switched off again before any check can
    // end this one.
    cache.LightEnable(0, FALSE);
    ASSERT_FALSE(pixels.empty());

    // Lit from the upper left: bright there, the ambient colour alone at the
    // lower right, the clear colour outside.
    EXPECT_GT(s_pDevice->PixelAt(pixels, 48, 48) & 0xFF0000, s_pDevice->PixelAt(pixels, 80, 80) & 0xFF0000);
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 2, 2), 0x000028, 2));
    ExpectPicture(pixels, "MeshLitSphere.png");
}

namespace
{
// A quad of side 3 facing the camera (normal (0, 0, -1)), u along x and v
// down y, so its tangent frames are x and -y.
ScenePack::Mesh FacingQuad()
{
    const std::vector<D3DXVECTOR3> positions = {{-1.5f, 1.5f, 0}, {1.5f, 1.5f, 0}, {-1.5f, -1.5f, 0}, {1.5f, -1.5f, 0}};
    const std::vector<D3DXVECTOR3> normals(4, D3DXVECTOR3(0, 0, -1));
    const std::vector<D3DXVECTOR2> uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    // Both triangles run clockwise as the camera sees them, which Direct3D's default culling
    // keeps.
    const std::vector<uint16_t> indices = {0, 1, 2, 2, 1, 3};
    return Message(0x112, 4, LitVertices(positions, normals, uvs), 6, IndexBytes(indices));
}

// 32 × 32 texels of 4 × 4 domes on a flat ground, as tangent-space normals.
ComPtr<IDirect3DTexture9> DomeNormalMap(IDirect3DDevice9* pDevice)
{
    ComPtr<IDirect3DTexture9> pTexture;
    // A managed texture can be locked and filled directly. On failure the function returns null,
    // which the test checks.
    if (FAILED(
            pDevice->CreateTexture(32, 32, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pTexture.GetAddressOf(), nullptr)))
        return nullptr;
    D3DLOCKED_RECT rect;
    if (FAILED(pTexture->LockRect(0, &rect, nullptr, 0)))
        return nullptr;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            // A dome is 8 texels wide. The texel centres run from -0.875 to 0.875 across it, so no
            // texel falls exactly on the middle.
            const float cx = (float(x % 8) + 0.5f) / 4.0f - 1.0f, cy = (float(y % 8) + 0.5f) / 4.0f - 1.0f;
            const float r2 = cx * cx + cy * cy;
            // Inside the circle z completes (cx, cy) to unit length. The limit of 0.8 keeps the
            // value under the root above 0.2, and the corners outside it are the flat ground.
            const D3DXVECTOR3 n = r2 < 0.8f ? D3DXVECTOR3(cx, cy, std::sqrt(1.0f - r2)) : D3DXVECTOR3(0, 0, 1);
            // Maps -1 to 0 and 1 to 255, rounding to the nearest: a component of 0 gives 127.5 +
            // 0.5, so 128.
            const auto channel = [](float f) { return int((f * 0.5f + 0.5f) * 255.0f + 0.5f); };
            // Pitch is the length of a row in bytes and may be larger than 32 texels need, so the
            // row offset comes from it, divided by 4 for the texel size.
            static_cast<D3DCOLOR*>(rect.pBits)[y * rect.Pitch / 4 + x] =
                D3DCOLOR_XRGB(channel(n.x), channel(n.y), channel(n.z));
        }
    pTexture->UnlockRect(0);
    return pTexture;
}

// Direct3D matrices are meant for row vectors. After transposing, a row of four floats gives one
// output coordinate as a dot product with the position.
D3DXMATRIX Transposed(const D3DXMATRIX& m)
{
    D3DXMATRIX t;
    D3DXMatrixTranspose(&t, &m);
    return t;
}
} // namespace

TEST_F(MeshPictureTest, ANormalMappedQuadShowsItsBumps)
{
    const std::unique_ptr<Material> pMaterial = MakeMaterial("MeshBump.*", {kMapDiffuse, kMapBump});
    m_Scene.m_Materials["Stone"] = pMaterial.get();
    Mesh mesh(FacingQuad(), &m_Scene, &m_Owner, 0, false);
    ASSERT_TRUE(pMaterial->HasPassWithStateFlag());
    const ComPtr<IDirect3DTexture9> pNormals = DomeNormalMap(m_pDevice);
    ASSERT_NE(pNormals.Get(), nullptr);
    Technique& technique = *pMaterial->GetTechnique();
    technique.SetTexture("TestNormalMap", pNormals.Get());
    // The world matrix is the identity, so view times projection is the whole transform.
    const D3DXMATRIX transform = Transposed(m_View * m_Projection);
    technique.SetMatrix("TestTransform", transform);
    // Toward the light: up, left and toward the camera.
    D3DXVECTOR4 light(-1, 1, -1.5f, 0);
    // This vector points toward the light, the opposite sense to the direction in the sphere test.
    // It is brought to unit length; w is 0 and adds nothing.
    D3DXVec4Normalize(&light, &light);
    technique.SetVector("TestLightDirection", light);

    const std::vector<uint32_t> pixels = Draw(mesh);
    ASSERT_FALSE(pixels.empty());
    ASSERT_NE(mesh.GetTangentBuffer(), nullptr) << "made at the first draw";
    // The domes' upper left sides face the light, their lower right sides
    // turn away from it; the ground between them is in between.
    uint32_t nLeast = 255, nMost = 0;
    // The quad covers roughly pixels 18 to 110, so this square stays inside it and the background
    // cannot widen the range.
    for (UINT y = 24; y < 104; ++y)
        for (UINT x = 24; x < 104; ++x)
        {
            const uint32_t n = s_pDevice->PixelAt(pixels, x, y) & 0xFF;
            nLeast = std::min(nLeast, n), nMost = std::max(nMost, n);
        }
    // A flat quad under a directional light would have nearly one brightness, so a wide range in
    // the blue channel has to come from the normal map.
    EXPECT_GT(nMost - nLeast, 100u) << "the bumps show";
    ExpectPicture(pixels, "MeshBumpQuad.png");
}

namespace
{
// A bar from x = -2 to 2, 0.5 high, of eight segments: vertices left of
// -0.5 follow bone slot 0, right of 0.5 slot 1, blended between.
ScenePack::Mesh TwoBoneBar()
{
    std::string bytes;
    std::vector<uint16_t> indices;
    for (int i = 0; i <= 8; ++i)
    {
        const float x = -2.0f + 0.5f * float(i);
        // The second bone's weight rises from 0 at x = -0.5 through 0.5 at x = 0 to 1 at x = 0.5,
        // and is clamped outside that stretch.
        const float w1 = std::min(1.0f, std::max(0.0f, x + 0.5f));
        for (const float y : {-0.25f, 0.25f})
        {
            const float position[3] = {x, y, 0};
            // The three stored weights add up to 1, which leaves nothing for the fourth bone.
            // Slots 2 and 3 therefore have no influence.
            const float weights[3] = {1.0f - w1, w1, 0};
            const uint8_t slots[4] = {0, 1, 0xFF, 0xFF};
            const float rest[5] = {0, 0, -1, x, y};
            // The parts are appended in the format's order, 12 + 12 + 4 + 20 = 48 bytes: position,
            // weights, bone slots, then normal and texture coordinates. Changing the order would
            // shift all that follows.
            bytes.append(reinterpret_cast<const char*>(position), 12);
            bytes.append(reinterpret_cast<const char*>(weights), 12);
            bytes.append(reinterpret_cast<const char*>(slots), 4);
            bytes.append(reinterpret_cast<const char*>(rest), 20);
        }
        if (i < 8)
        {
            // Column i holds vertex 2i at the bottom and 2i + 1 at the top, and a segment joins it
            // to the next column. The ninth column ends the bar and starts no segment.
            const uint16_t v = uint16_t(i * 2);
            indices.insert(indices.end(),
                           {v, uint16_t(v + 1), uint16_t(v + 2), uint16_t(v + 2), uint16_t(v + 1), uint16_t(v + 3)});
        }
    }
    ScenePack::Mesh message = Message(D3DFVF_XYZB4 | D3DFVF_LASTBETA_UBYTE4 | D3DFVF_NORMAL | D3DFVF_TEX1, 18, bytes,
                                      int(indices.size()), IndexBytes(indices));
    for (const char* pszBone : {"Base", "Bend"})
    {
        ScenePack::Bone* pBone = message.add_bone();
        pBone->set_name(pszBone);
        // The size already counts the bone just added, so the indices are 0 and 1, the slots that
        // the vertices name.
        pBone->set_index(message.bone_size() - 1);
    }
    return message;
}
} // namespace

TEST_F(MeshPictureTest, ATwoBoneBarBentByItsSecondBone)
{
    // Base binds at x = -2, Bend at its child's x = 2, the bar's middle.
    Object base("Base"), bend("Bend");
    D3DXMATRIX m, identity;
    D3DXMatrixIdentity(&identity);
    // The first key frames equal the local matrices of the unbent pose, so turning by 0 later on
    // brings back the bind pose.
    base.AddKeyFrame(0, *D3DXMatrixTranslation(&m, -2, 0, 0));
    bend.AddKeyFrame(0, *D3DXMatrixTranslation(&m, 2, 0, 0));
    base.AddChild(&bend);
    base.SetLocalMatrix(*D3DXMatrixTranslation(&m, -2, 0, 0));
    base.Update(identity, nullptr);
    const auto pose = [&](float fAngle)
    {
        D3DXMATRIX turn, at;
        D3DXMatrixRotationZ(&turn, fAngle);
        // With row vectors the left matrix acts first: the bone turns about its own origin and is
        // then moved to its place, so the bar bends at x = 0.
        bend.SetLocalMatrix(turn * *D3DXMatrixTranslation(&at, 2, 0, 0));
        // Base does not move after its one update above, so just the child's world matrix is
        // worked out again.
        bend.Update(base.GetWorldMatrix(), nullptr);
    };
    // The names are those of the bones in the message.
    m_Scene.m_Objects = {{"Base", &base}, {"Bend", &bend}};
    const std::unique_ptr<Material> pSkinned = MakeMaterial("MeshSkinned.*");
    const std::unique_ptr<Material> pFlat = MakeMaterial("MeshFlat.*");
    m_Scene.m_Materials["Stone"] = pSkinned.get();
    Mesh mesh(TwoBoneBar(), &m_Scene, &m_Owner, 0, false);
    mesh.SetSkinning(true);
    ASSERT_NE(pSkinned->GetTechnique(), nullptr);
    pSkinned->GetTechnique()->SetMatrix("TestTransform", Transposed(m_View * m_Projection));

    pose(D3DX_PI / 3);
    const std::vector<uint32_t> bent = Draw(mesh);
    ASSERT_FALSE(bent.empty());
    // The left half lies flat, the right one rises.
    EXPECT_EQ(s_pDevice->PixelAt(bent, 30, 64) & 0xFFFFFF, 0xFFFFFFu);
    // The mirrored spot on the right would be covered by a straight bar. After a turn of 60
    // degrees the bar has left it and the clear colour shows.
    EXPECT_EQ(s_pDevice->PixelAt(bent, 98, 64) & 0xFFFFFF, 0x000028u);
    ExpectPicture(bent, "MeshBentBar.png");

    // In its bind pose the bar is the bar drawn without skinning.
    pose(0);
    const std::vector<uint32_t> bindPose = Draw(mesh);
    s_pDevice->SaveBackBuffer(TestPaths::Output("MeshBarBindPose.png"));
    // The same mesh and vertices again, now without bones and with the flat material: in the bind
    // pose both ways must put the bar in the same place.
    mesh.SetSkinning(false);
    mesh.SetMaterial(pFlat.get());
    const std::vector<uint32_t> plain = Draw(mesh);
    s_pDevice->SaveBackBuffer(TestPaths::Output("MeshBarUnskinned.png"));
    ASSERT_EQ(bindPose.size(), plain.size());
    size_t nLit = 0, nDifferent = 0;
    for (size_t i = 0; i < plain.size(); ++i)
    {
        nLit += (plain[i] & 0xFFFFFF) == 0xFFFFFF;
        nDifferent += !ColoursNear(bindPose[i], plain[i], kTolerance);
    }
    // Two empty pictures would also be alike, so this makes sure that a bar was drawn. The
    // straight bar covers about 1900 pixels.
    EXPECT_GT(nLit, 500u);
    EXPECT_LE(nDifferent, kStrayPixels);
}
