#pragma once
// Materials of the shipped effect set drawn on quads the way meshes draw
// them: per pass a save scope, the vertex format and no vertex shader, then
// the material's pass. A camera looks along +Y at a grid of cells in the XZ
// plane; lights are far point lights, so every quad sees the same N·L.
// Coordinate set 1 is set 0 mirrored in u.

#include <windows.h>

#include <d3dx9.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Scene/Light.h"
#include "Engine/Scene/LightList.h"
#include "Scene/Scene.pb.h"

namespace MaterialQuads
{
class Scene;

// A grid of kColumns × kRows cells of kCell world units; quads fill most of
// their cell.
constexpr int kColumns = 8;
constexpr int kRows = 8;
constexpr float kCell = 10.0f;
// The depth bias of the light passes: negative, so that they are not hidden
// behind the ambient pass they add to.
constexpr float kMultipassDepthBias = -0.00001f;

struct MapSpec
{
    std::string typeName;
    std::string texture;
    int nChannel = 0;
};

// A pack material: white ambient and diffuse unless told, two-sided.
ScenePack::Material Message(const std::string& name, const std::vector<MapSpec>& maps,
                            const std::string& metadata = "");

class Scene
{
public:
    // The device must stay in the state cache while the scene is used.
    explicit Scene(IDirect3DDevice9* pDevice);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // A 4 × 1 texture in the texture cache, as the maps of that kind look it
    // up: one colour, or a left and a right texel.
    void AddTexture(const std::string& name, int nKind, D3DCOLOR colour) { AddTexture(name, nKind, colour, colour); }
    void AddTexture(const std::string& name, int nKind, D3DCOLOR left, D3DCOLOR right);
    // A cube of one colour for environment maps of that texture name.
    void AddCube(const std::string& name, D3DCOLOR colour);
    std::unique_ptr<Material> Make(const ScenePack::Material& message);

    // A point light far away in the given direction from the grid, with no
    // attenuation, or there a directional light (no range, no factors);
    // enabled.
    Light& AddLight(const D3DXVECTOR3& direction, float fIntensity, bool bDirectional = false);
    void ApplyLights();
    // Camera, world transform, ambient colour and the light-pass depth bias.
    void Begin(D3DCOLOR ambient);
    // The quad of a cell (column + row × kColumns), fDepth units nearer the
    // camera; every pass of the material.
    void Draw(Material& material, int nCell, float fNearer = 0.0f);
    // The screen pixel at the centre of a cell, or at (u, v) of its quad.
    POINT CellPixel(int nCell, float u = 0.5f, float v = 0.5f) const;

    D3DXVECTOR3 CellCentre(int nCell) const;
    IDirect3DDevice9* Device() const { return m_pDevice; }
    LightList& Lights() { return m_Lights; }

    static constexpr DWORD kFVF = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2;

private:
    void MakeBuffers();

    IDirect3DDevice9* m_pDevice;
    CTextureCache m_Cache;
    TextureImageBytes m_Images;
    Object m_Root;
    Camera m_Camera;
    std::vector<std::unique_ptr<Light>> m_OwnedLights;
    LightList m_Lights;
    ComPtr<IDirect3DVertexBuffer9> m_pVertices;
    ComPtr<IDirect3DVertexBuffer9> m_pTangents;
};
// The fog colour of a gallery frame.
constexpr D3DCOLOR kGalleryFog = 0xFF3080C0;

// One material of every kind the set draws, over two-tone textures that the
// gallery adds to the scene: the plain colour, _D, _DA cut by its alpha
// reference, _DL on sets 1 and 0, _DAL, _DB, _DEA, _DBEA, the five colour
// mixes, Overlay with the light map as base, and a colour mix in half fog.
std::vector<std::unique_ptr<Material>> MakeGallery(Scene& scene);
} // namespace MaterialQuads
