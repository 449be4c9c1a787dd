/*
 * Builds materials in memory and draws them on small quads in a grid, so that the colour at a
 * known pixel can be traced to one texel and light. Message describes a material, AddTexture and
 * AddCube put the pictures it names into the scene's cache, and Scene::Make builds the Material.
 * For a frame, Begin sets the camera and base states, Draw places the shared quad in a cell and
 * runs the passes, and CellPixel repeats the cell arithmetic to find the pixel. The scene owns its
 * lights and lists them by raw pointer.
 */
#include "MaterialQuads.h"

#include <gtest/gtest.h>

#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/MaterialEffectBinding.h"
#include "Graphics/Effects/TextureLoading.h"
#include "Scene/ScenePackMaterial.h"

namespace MaterialQuads
{
namespace
{
// Half a quad's side: quads are 8 units wide in cells of 10, which leaves a gap of 2 between
// neighbours.
constexpr float kHalf = 4.0f;
constexpr float kCameraDistance = 200.0f;
// Grid corners lie about 55 units from the centre, so at this distance a light's direction turns
// by less than 0.001 radians across the grid.
constexpr float kLightDistance = 100000.0f;

// The field order must match kFVF: position, normal, then two coordinate pairs, 40 bytes with no
// padding. Fixed-function vertex processing reads it by that layout.
struct Vertex
{
    float x, y, z;
    float nx, ny, nz;
    float u0, v0;
    float u1, v1;
};

// Tangent and binormal along the texture's u and v, as the tangent stream
// holds them.
struct TangentFrame
{
    float tangent[4];
    float binormal[4];
};

void SetColour(ScenePack::Color& colour, float r, float g, float b)
{
    colour.set_r(r);
    colour.set_g(g);
    colour.set_b(b);
    colour.set_a(1.0f);
}
} // namespace

// Specular and emissive are black, so what shows comes from ambient, diffuse and the maps. Maps
// keep the order of the list, and empty metadata leaves the field unset.
ScenePack::Material Message(const std::string& name, const std::vector<MapSpec>& maps, const std::string& metadata)
{
    ScenePack::Material message;
    message.set_name(name);
    SetColour(*message.mutable_diffuse(), 1, 1, 1);
    SetColour(*message.mutable_ambient(), 1, 1, 1);
    SetColour(*message.mutable_specular(), 0, 0, 0);
    SetColour(*message.mutable_emissive(), 0, 0, 0);
    message.set_power(0);
    message.set_twosided(true);
    for (const MapSpec& spec : maps)
    {
        ScenePack::TextureMap* pMap = message.add_texturemap();
        pMap->set_typename_(spec.typeName);
        pMap->set_texcoordchannel(spec.nChannel);
        pMap->add_texture(spec.texture);
    }
    if (!metadata.empty())
        message.set_metadata(metadata);
    return message;
}

Scene::Scene(IDirect3DDevice9* pDevice) : m_pDevice(pDevice), m_Root("Root"), m_Camera("Camera")
{
    m_Root.AddChild(&m_Camera);
    // Half the grid is 8 * 10 / 2 = 40 units; with the margin of 1 that is 41 at distance 200, so
    // the angle is 2 * atan(0.205), about 0.40 radians. The square aspect serves both axes because
    // kRows equals kColumns.
    m_Camera.SetAspect(1.0f);
    // The grid and a margin fill the view.
    m_Camera.SetFov(2.0f * std::atan((kColumns * kCell * 0.5f + 1.0f) / kCameraDistance));
    // The quads lie 200 units away, so Draw can bring one up to 190 units nearer before the near
    // plane cuts it.
    m_Camera.SetNear(10.0f);
    m_Camera.SetFar(1000.0f);
    D3DXMATRIX position;
    m_Camera.SetLocalMatrix(*D3DXMatrixTranslation(&position, 0, -kCameraDistance, 0));
    m_Camera.SetTargetPoint(0, 0, 0);
    m_Root.UpdateHierarchy();
    MakeBuffers();
}

Scene::~Scene()
{
    // The state cache outlives the scene, so it must let go of the light list first. This body
    // runs before the members are destroyed, and m_Lights then goes before m_OwnedLights, which it
    // points into.
    CDeviceStateCache::Instance().SetActiveLightList(nullptr);
}

// Separate from the constructor because ASSERT_EQ returns from its function, which only a void
// function allows. A failure ends this function but not the constructor.
void Scene::MakeBuffers()
{
    const Vertex corners[4] = {
        {-kHalf, 0, kHalf, 0, -1, 0, 0, 0, 1, 0},
        {kHalf, 0, kHalf, 0, -1, 0, 1, 0, 0, 0},
        {-kHalf, 0, -kHalf, 0, -1, 0, 0, 1, 1, 1},
        {kHalf, 0, -kHalf, 0, -1, 0, 1, 1, 0, 1},
    };
    // The four corners are written out as two triangles, six vertices in all, so no index buffer
    // is needed. Corners 1 and 2 form the shared diagonal.
    const int order[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(6 * sizeof(Vertex), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                            m_pVertices.GetAddressOf(), nullptr),
              D3D_OK);
    ASSERT_EQ(m_pDevice->CreateVertexBuffer(6 * sizeof(TangentFrame), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                                            m_pTangents.GetAddressOf(), nullptr),
              D3D_OK);
    Vertex* pVertex = nullptr;
    ASSERT_EQ(m_pVertices->Lock(0, 0, reinterpret_cast<void**>(&pVertex), 0), D3D_OK);
    for (int i = 0; i < 6; ++i)
        pVertex[i] = corners[order[i]];
    m_pVertices->Unlock();
    TangentFrame* pFrame = nullptr;
    ASSERT_EQ(m_pTangents->Lock(0, 0, reinterpret_cast<void**>(&pFrame), 0), D3D_OK);
    // Each vertex gets the same frame: u grows along +X, and v grows along -Z because the corners
    // at z = -kHalf have v = 1.
    for (int i = 0; i < 6; ++i)
        pFrame[i] = {{1, 0, 0, 1}, {0, 0, -1, 1}};
    m_pTangents->Unlock();
}

void Scene::AddTexture(const std::string& name, int nKind, D3DCOLOR left, D3DCOLOR right)
{
    ComPtr<IDirect3DTexture9> pTexture;
    ASSERT_EQ(m_pDevice->CreateTexture(4, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pTexture.GetAddressOf(), nullptr),
              D3D_OK);
    D3DLOCKED_RECT rect;
    ASSERT_EQ(pTexture->LockRect(0, &rect, nullptr, 0), D3D_OK);
    // Two texels a half, so that u 0.25 and 0.75 read one colour unfiltered.
    for (int i = 0; i < 4; ++i)
        static_cast<D3DCOLOR*>(rect.pBits)[i] = i < 2 ? left : right;
    pTexture->UnlockRect(0);
    m_Cache.Add(name, nKind, pTexture.Get());
}

void Scene::AddCube(const std::string& name, D3DCOLOR colour)
{
    ComPtr<IDirect3DCubeTexture9> pCube;
    ASSERT_EQ(m_pDevice->CreateCubeTexture(2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pCube.GetAddressOf(), nullptr),
              D3D_OK);
    for (int nFace = 0; nFace < 6; ++nFace)
    {
        D3DLOCKED_RECT rect;
        ASSERT_EQ(pCube->LockRect(D3DCUBEMAP_FACES(nFace), 0, &rect, nullptr, 0), D3D_OK);
        // Rows are stepped by Pitch in bytes, as the driver may pad them beyond the 8 bytes of two
        // texels.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(rect.pBits) + y * rect.Pitch)[x] = colour;
        pCube->UnlockRect(D3DCUBEMAP_FACES(nFace), 0);
    }
    // The cube goes under one name both into the cache and into the environment registry.
    m_Cache.Add(name, kMapEnvironment, pCube.Get());
    RegisterEnvironmentCube(name, pCube.Get());
}

std::unique_ptr<Material> Scene::Make(const ScenePack::Material& message)
{
    return std::make_unique<Material>(MakeMaterialSource(message), m_Images, m_Cache);
}

Light& Scene::AddLight(const D3DXVECTOR3& direction, float fIntensity, bool bDirectional)
{
    ScenePack::Light message;
    message.mutable_object()->set_name("Light" + std::to_string(m_OwnedLights.size()));
    message.set_type(bDirectional ? ScenePack::Light::DIRECTIONAL : ScenePack::Light::POINT);
    SetColour(*message.mutable_diffuse(), fIntensity, fIntensity, fIntensity);
    SetColour(*message.mutable_specular(), 0, 0, 0);
    SetColour(*message.mutable_ambient(), 0, 0, 0);
    message.set_range(10.0f * kLightDistance);
    message.set_attenconst(1.0f);
    // Each light has its own allocation, so the reference returned and the pointer in m_Lights
    // stay valid when the vector grows.
    m_OwnedLights.push_back(std::make_unique<Light>(message));
    Light& light = *m_OwnedLights.back();
    D3DXVECTOR3 unit;
    // The direction may have any length but zero; only its unit vector places the light.
    D3DXVec3Normalize(&unit, &direction);
    D3DXMATRIX position;
    light.SetLocalMatrix(
        *D3DXMatrixTranslation(&position, unit.x * kLightDistance, unit.y * kLightDistance, unit.z * kLightDistance));
    light.Enable();
    D3DXMATRIX identity;
    light.Update(*D3DXMatrixIdentity(&identity), nullptr);
    m_Lights.AddLight(&light);
    return light;
}

void Scene::ApplyLights()
{
    m_Lights.Apply();
}

void Scene::Begin(D3DCOLOR ambient)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    m_Camera.Apply(m_pDevice);
    cache.SetRenderState(D3DRS_AMBIENT, ambient);
    cache.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    cache.SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    // Light passes draw the same quad again over its own depth, so equal depth has to pass.
    cache.SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
    cache.SetRenderState(D3DRS_FOGENABLE, FALSE);
    cache.SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    MaterialEffectBinding::SetLightPassDepthBias(kMultipassDepthBias);
}

// Cells count along +X, then row by row towards -Z, centred on the origin. Cell 0 is at (-35, 0,
// 35), cell 9 at (-25, 0, 25) and cell 63 at (35, 0, -35).
D3DXVECTOR3 Scene::CellCentre(int nCell) const
{
    const int nColumn = nCell % kColumns;
    const int nRow = nCell / kColumns;
    return {(nColumn - (kColumns - 1) * 0.5f) * kCell, 0.0f, ((kRows - 1) * 0.5f - nRow) * kCell};
}

void Scene::Draw(Material& material, int nCell, float fNearer)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    const D3DXVECTOR3 centre = CellCentre(nCell);
    D3DXMATRIX world;
    // The camera sits at negative y, so subtracting fNearer moves the quad towards it.
    cache.SetTransform(D3DTS_WORLD, D3DXMatrixTranslation(&world, centre.x, centre.y - fNearer, centre.z));
    const int nPasses = material.GetPassCount();
    for (int nPass = 0; nPass < nPasses; ++nPass)
    {
        cache.PushStates();
        // The format and the null shader are set before BeginPass, so that a pass can replace them
        // with its own.
        m_pDevice->SetFVF(kFVF);
        m_pDevice->SetVertexShader(nullptr);
        if (SUCCEEDED(material.BeginPass(m_pDevice, nPass)))
        {
            m_pDevice->SetStreamSource(0, m_pVertices.Get(), 0, sizeof(Vertex));
            m_pDevice->SetStreamSource(1, m_pTangents.Get(), 0, sizeof(TangentFrame));
            m_pDevice->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
        }
        // Runs even when BeginPass fails, to keep pushes and pops paired; such a pass is simply
        // not drawn.
        cache.PopStates();
    }
    // Streams and shaders are set on the device directly, so they are cleared here by hand to keep
    // the tangents and the last pass's shaders out of later draws.
    m_pDevice->SetStreamSource(1, nullptr, 0, 0);
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetPixelShader(nullptr);
}

POINT Scene::CellPixel(int nCell, float u, float v) const
{
    const D3DXVECTOR3 centre = CellCentre(nCell);
    // Follows the corners: u = v = 0.25 gives 2 units left of the centre and 2 towards +Z. Set 1
    // is mirrored there, so a map on it is read at u = 0.75, in its right half.
    const D3DXVECTOR3 point(centre.x + (u * 2 - 1) * kHalf, 0.0f, centre.z + (1 - v * 2) * kHalf);
    D3DXMATRIX viewProjection;
    D3DXMatrixMultiply(&viewProjection, &m_Camera.GetViewMatrix(), &m_Camera.GetProjectionMatrix());
    D3DVIEWPORT9 viewport;
    m_pDevice->GetViewport(&viewport);
    D3DXVECTOR3 screen;
    DXUtil::ProjectToScreen(&screen, point, viewProjection, float(viewport.Width), float(viewport.Height));
    return {LONG(screen.x), LONG(screen.y)};
}

std::vector<std::unique_ptr<Material>> MakeGallery(Scene& scene)
{
    // The pictures are added before any material that names them. In Bumps.png a byte b stands for
    // b / 255 * 2 - 1, so the right half's 0xD8, 0x80, 0xDB is about (0.69, 0, 0.72), a tilt near
    // 44 degrees.
    scene.AddTexture("Stone.png", kMapDiffuse, 0xFFC86432, 0xFF3278C8);
    scene.AddTexture("Holes.png", kMapAlpha, 0x40FFFFFF, 0xC0FFFFFF);
    scene.AddTexture("Shadow.png", kMapLight, 0xFFFFC080, 0xFF80C0FF);
    // Flat on the left, tilted towards +u on the right.
    scene.AddTexture("Bumps.png", kMapDiffuse, 0xFF8080FF, 0xFFD880DB);
    scene.AddTexture("Mask.png", kMapAlpha, 0xFFFFFFFF, 0xFF000000);
    scene.AddCube("Sky.dds", 0xFF204080);
    const MapSpec diffuse{"Diffuse", "Stone.png"};
    const MapSpec alpha{"Alpha", "Holes.png"};
    const MapSpec light{"Light", "Shadow.png", 1};
    const MapSpec bump{"Bump", "Bumps.png"};
    const MapSpec environment{"Environment", "Sky.dds"};
    const MapSpec mask{"EnvAlpha", "Mask.png"};
    // Mode and index go into the JSON unescaped: mix("OVERLAY", 1) gives
    // {"diffuseMixMode":"OVERLAY","diffuseMixIndex":1}.
    const auto mix = [](const char* pszMode, int nIndex) {
        return std::string("{\"diffuseMixMode\":\"") + pszMode + "\",\"diffuseMixIndex\":" + std::to_string(nIndex) +
               "}";
    };

    std::vector<ScenePack::Material> messages = {
        Message("Plain", {}),
        Message("Diffuse", {diffuse}),
        Message("Holes", {diffuse, alpha}),
        Message("Shadowed", {diffuse, light}),
        Message("ShadowedSet0", {diffuse, {"Light", "Shadow.png", 0}}),
        Message("HolesShadowed", {diffuse, alpha, light}),
        Message("Bumped", {diffuse, bump}),
        Message("Shiny", {diffuse, environment, mask}),
        Message("ShinyBumped", {diffuse, bump, environment, mask}),
    };
    // Index 2 is "Holes", so keep its place in the list. The reference 0x80 lies between the
    // picture's alphas: the left half at 0x40 is cut and the right half at 0xC0 stays.
    messages[2].set_alpharef(0x80);
    for (const char* pszMode : {"MULTIPLY", "OVERLAY", "ADD", "COLOR", "SCREEN"})
        messages.push_back(Message(std::string("Mix ") + pszMode, {diffuse, light}, mix(pszMode, 0)));
    messages.push_back(Message("Mix OVERLAY on light", {diffuse, light}, mix("OVERLAY", 1)));
    // Must stay the last message, as the fog parameter below goes to materials.back().
    messages.push_back(Message("Mix in fog", {diffuse, light}, mix("MULTIPLY", 0)));

    // Materials keep the order of the messages, 16 in all, so their indices used as cell numbers
    // fill the first two rows.
    std::vector<std::unique_ptr<Material>> materials;
    for (const ScenePack::Material& message : messages)
    {
        materials.push_back(scene.Make(message));
        materials.back()->RebuildEffect();
    }
    // Half the fog colour over the last one.
    const float fog[4] = {0.5f, 1000.0f, 1000.0f, 2000.0f};
    if (Technique* pTechnique = materials.back()->GetTechnique())
        pTechnique->SetVector("FogParams2", fog);
    return materials;
}
} // namespace MaterialQuads
