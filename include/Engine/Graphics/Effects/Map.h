#pragma once
// Texture maps: one texture role of a material, with its textures (frames
// of an image sequence), address modes, coordinate channel and a texture
// transform that can animate the coordinates or, for an environment map,
// turn camera-space reflection vectors into the cube's axes. Maps fill
// themselves from a scene pack's texture map through the scene's texture
// cache; they never touch the device's stages.

#include <windows.h>

#include <d3dx9.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/Timer.h"

struct TextureLoadInfo;

// A scene pack's texture map, as the maps read it.
struct TextureMapSource
{
    std::string typeName;
    int32_t nAddressModes = 0;
    int32_t nTexCoordChannel = 0;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    std::vector<std::string> textures;
};
// A scene file's embedded images by name: the bytes of each whole file.
using TextureImageBytes = std::map<std::string, const std::string*>;

// Textures by (file name, map kind), one reference per entry, released with
// the cache; the scene owns one.
class CTextureCache
{
public:
    using Entries = std::map<std::pair<std::string, int>, ComPtr<IDirect3DBaseTexture9>>;

    CTextureCache() = default;
    CTextureCache(const CTextureCache&) = delete;
    CTextureCache& operator=(const CTextureCache&) = delete;

    IDirect3DBaseTexture9* Find(const std::string& name, int nKind) const;
    // Takes a reference; an entry of the same key is replaced.
    void Add(const std::string& name, int nKind, IDirect3DBaseTexture9* pTexture);
    size_t GetCount() const { return m_Textures.size(); }
    // In key order: by name, then by kind.
    const Entries& GetEntries() const { return m_Textures; }

private:
    Entries m_Textures;
};

struct TexCoordAnimation
{
    float fRotationSpeed = 0; // radians per second
    float fCentreU = 0, fCentreV = 0;
    float fScrollU = 0, fScrollV = 0; // texture units per second
    float fScaleU = 1, fScaleV = 1;
};

struct TexCoordState
{
    float fAngle = 0;
    float fCentreU = 0, fCentreV = 0;
    float fOffsetU = 0, fOffsetV = 0;
    float fScaleU = 1, fScaleV = 1;
};

class Map
{
public:
    // Lets the program lower the size a texture is loaded at.
    class CTextureSizeModifier
    {
    public:
        virtual void ModifyTextureSize(const std::string& name, int32_t& nWidth, int32_t& nHeight) = 0;

    protected:
        ~CTextureSizeModifier() = default;
    };
    static void SetTextureSizeModifier(CTextureSizeModifier* pModifier);
    // The view of the camera environment maps follow (copied; null: none).
    static void SetEnvironmentCamera(const D3DXMATRIX* pView);

    Map();
    virtual ~Map() = default;

    virtual void UpdateTransform();
    // A new texture (the caller takes the reference), or null.
    virtual IDirect3DTexture9* LoadTexture(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info) = 0;
    virtual int GetKind() const = 0;
    // The frame to show now: the pinned one, else by the frame rate; 0
    // without a rate or textures.
    int GetFrameIndex();
    void SetFrameRate(float fFramesPerSecond);
    // The frame timer starts at minus the seconds.
    void SetFrameStart(float fSeconds);
    void SetTexCoordAnimation(const TexCoordAnimation& animation, float fStartTime);
    TexCoordAnimation GetTexCoordAnimation() const { return m_Animation; }
    TexCoordState GetTexCoordState() const { return m_State; }
    void SetSecondaryAnimation(const float values[11]);
    void AddTexture(IDirect3DBaseTexture9* pTexture);
    virtual uint32_t GetTexCoordIndex() const { return m_nTexCoordIndex; }
    void SetTexCoordIndex(uint16_t nIndex);
    virtual uint32_t GetTransformFlags() const;
    // Null when the frame index is outside the textures.
    virtual IDirect3DBaseTexture9* GetTexture();

    // Fills the map from the pack: names are the prefix plus each texture
    // name; textures come from the cache, the pack's images, then the main
    // storage ("FAILED to find and load texture: %s\n" when none has it).
    void Load(const TextureMapSource& source, const TextureImageBytes& images, CTextureCache& cache,
              const std::string& prefix);

    const std::string& GetName() const { return m_Name; }
    D3DTEXTUREADDRESS GetAddressU() const { return m_AddressU; }
    D3DTEXTUREADDRESS GetAddressV() const { return m_AddressV; }
    uint16_t GetAddressModeWord() const { return m_nAddressModeWord; }
    int GetTextureCount() const { return static_cast<int>(m_Textures.size()); }
    void SetAddressModes(D3DTEXTUREADDRESS u, D3DTEXTUREADDRESS v);
    const D3DXMATRIX& GetTransformMatrix() const { return m_TransformMatrix; }
    IDirect3DBaseTexture9* const* GetTextures() const { return m_Textures.empty() ? nullptr : m_Textures.data(); }
    // Forgets the textures without releasing them (the cache owns them).
    void ClearTextures();
    void SetTextureOffset(float u, float v);
    void SetTextureScale(float u, float v);
    // −1 unpins.
    void SetFrame(int nIndex) { m_nFixedFrame = nIndex; }
    // True while the frames animate; otherwise takes the changed flag.
    bool HasChanged();
    bool WasLoadedHere() const { return m_bLoadedHere; }
    CLocalTimer& GetFrameTimer() { return m_FrameTimer; }

protected:
    // The environment map stops at a registered cube.
    virtual bool TakeRegisteredCube(const std::string& /*name*/) { return false; }

    std::string m_Name;
    uint16_t m_nTexCoordIndex = 0;
    // Not referenced: the texture cache owns them.
    std::vector<IDirect3DBaseTexture9*> m_Textures;
    CLocalTimer m_FrameTimer;
    float m_fFramesPerSecond = 0;
    uint16_t m_nAddressModeWord = 0;
    D3DTEXTUREADDRESS m_AddressU = D3DTADDRESS_WRAP;
    D3DTEXTUREADDRESS m_AddressV = D3DTADDRESS_WRAP;
    CLocalTimer m_AnimationTimer;
    bool m_bCoordinateAnimation = false;
    bool m_bSecondary = false;
    TexCoordAnimation m_Animation;
    float m_Secondary[11] = {};
    TexCoordState m_State;
    float m_fBaseOffsetU = 0, m_fBaseOffsetV = 0;
    float m_fBaseScaleU = 1, m_fBaseScaleV = 1;
    D3DXMATRIX m_TransformMatrix;
    bool m_bLoadedHere = false;
    bool m_bChanged = false;
    float m_fFramePhase = 0;
    int m_nFixedFrame = -1;
};

class DiffuseMap : public Map
{
public:
    static void SetMipLevels(UINT nLevels);
    IDirect3DTexture9* LoadTexture(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info) override;
    int GetKind() const override { return 0; }
    virtual void SetOpacity(uint8_t nOpacity) { m_nOpacity = nOpacity; }
    virtual uint8_t GetOpacity() const { return m_nOpacity; }

private:
    uint8_t m_nOpacity = 255;
};

class DiffuseAlphaMap : public DiffuseMap
{
public:
    static void SetMipLevels(UINT nLevels);
    IDirect3DTexture9* LoadTexture(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info) override;
    int GetKind() const override { return 7; }
    // With a colour source, the textures are cached under both names and
    // take the source's colour under their own alpha.
    void LoadCombined(const TextureMapSource& source, const TextureImageBytes& images, CTextureCache& cache,
                      const DiffuseMap* pColourSource);
};

class ProjectionMap : public DiffuseMap
{
public:
    int GetKind() const override { return 9; }
};

class AlphaMap : public Map
{
public:
    static void SetMipLevels(UINT nLevels);
    IDirect3DTexture9* LoadTexture(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info) override;
    int GetKind() const override { return m_nKind; }

private:
    int m_nKind = 5;
};

class LightMap : public Map
{
public:
    static void SetMipLevels(UINT nLevels);
    IDirect3DTexture9* LoadTexture(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info) override;
    int GetKind() const override { return 6; }
};

class EnvironmentMap : public Map
{
public:
    void UpdateTransform() override;
    // A DDS cube file, or six face images (+X, −X, +Y, −Y, +Z, −Z) after an
    // optional leading 2D image.
    IDirect3DTexture9* LoadTexture(const uint8_t* pData, size_t nSize, const TextureLoadInfo& info) override;
    int GetKind() const override { return 4; }
    // Camera-space reflection vectors with a cube, else normals.
    uint32_t GetTexCoordIndex() const override { return m_pCube ? 0x30000 : 0x10000; }
    uint32_t GetTransformFlags() const override { return m_pCube ? 3 : 2; }
    IDirect3DBaseTexture9* GetTexture() override;
    // A cube the program renders itself; takes a reference.
    void SetCubeTexture(IDirect3DCubeTexture9* pCube);
    IDirect3DCubeTexture9* GetCubeTexture() const { return m_pCube.Get(); }

protected:
    bool TakeRegisteredCube(const std::string& name) override;

private:
    ComPtr<IDirect3DCubeTexture9> m_pCube;
    bool m_bCubeComplete = false;
};
