/*
 * Keeps the frames of one texture role and works out which frame and which texture-coordinate
 * matrix apply at the moment. Load fills the frame list from a pack of image bytes or the main
 * storage and shares textures through a cache keyed by full name and kind. Two timers drive
 * GetFrameIndex and UpdateTransform, while edits are gathered in m_bChanged for HasChanged to
 * report. The environment variant puts a cube before the frames and turns its matrix by a camera
 * shared by all maps, so SetEnvironmentCamera has to run before UpdateTransform for a new view to
 * count.
 */
#include "Engine/Graphics/Effects/Map.h"

#include <cmath>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"
#include "Graphics/Effects/TextureLoading.h"

namespace
{
// Borrowed and never deleted here: it must outlive every Load that may use it, or be set back to
// null first.
Map::CTextureSizeModifier* s_pSizeModifier = nullptr;
bool s_bHasEnvironmentCamera = false;
D3DXMATRIX s_EnvironmentView;

// The bytes of one image file: the pack's, else the main storage's (held
// until the end of the load).
class CImageBytes
{
public:
    CImageBytes(const TextureImageBytes& images, const std::string& name)
    {
        // A pack entry with a null pointer falls through to the storage. An entry with zero bytes
        // counts as found, so the storage is not asked.
        const auto it = images.find(name);
        if (it != images.end() && it->second)
        {
            m_pData = reinterpret_cast<const uint8_t*>(it->second->data());
            m_nSize = it->second->size();
            m_bFound = true;
            return;
        }
        m_pFile = GetMainStorage().OpenFile(name.c_str());
        if (!m_pFile)
            return;
        m_bFound = true;
        // A negative size becomes 0; cast straight to size_t, -1 would turn into a huge length.
        m_nSize = size_t(std::max<int32_t>(m_pFile->GetSize(), 0));
        m_pData = static_cast<const uint8_t*>(m_pFile->GetData(int32_t(m_nSize)));
    }
    ~CImageBytes()
    {
        // Pack bytes belong to the pack, so only a file opened here is given back, its data before
        // the file itself.
        if (!m_pFile)
            return;
        m_pFile->ReleaseData();
        GetMainStorage().CloseFile(m_pFile);
    }
    // A copy would release and close the same file a second time.
    CImageBytes(const CImageBytes&) = delete;
    CImageBytes& operator=(const CImageBytes&) = delete;

    bool m_bFound = false;
    const uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;

private:
    Storage::IStorageFile* m_pFile = nullptr;
};
} // namespace

IDirect3DBaseTexture9* CTextureCache::Find(const std::string& name, int nKind) const
{
    // The kind is part of the key because one image can be loaded in different formats for
    // different roles.
    const auto it = m_Textures.find({name, nKind});
    return it == m_Textures.end() ? nullptr : it->second.Get();
}

void CTextureCache::Add(const std::string& name, int nKind, IDirect3DBaseTexture9* pTexture)
{
    m_Textures[{name, nKind}] = pTexture;
}

void Map::SetTextureSizeModifier(CTextureSizeModifier* pModifier)
{
    s_pSizeModifier = pModifier;
}

void Map::SetEnvironmentCamera(const D3DXMATRIX* pView)
{
    // The matrix is copied, so the caller need not keep it. Null switches the camera off, and
    // environment maps then stop rebuilding their matrix from it.
    s_bHasEnvironmentCamera = pView != nullptr;
    if (pView)
        s_EnvironmentView = *pView;
}

Map::Map() : m_FrameTimer(GetGlobalTimer()), m_AnimationTimer(GetGlobalTimer())
{
    D3DXMatrixIdentity(&m_TransformMatrix);
}

void Map::UpdateTransform()
{
    if (m_Textures.empty() || !m_bCoordinateAnimation)
        return;
    const float t = static_cast<float>(m_AnimationTimer.GetTime());
    // The angle is in radians and grows with the timer: a speed of 0.5 gives 1 radian after 2
    // seconds.
    m_State.fAngle = t * m_Animation.fRotationSpeed;
    m_State.fCentreU = m_Animation.fCentreU;
    m_State.fCentreV = m_Animation.fCentreV;
    m_State.fOffsetU = t * m_Animation.fScrollU;
    m_State.fOffsetV = t * m_Animation.fScrollV;
    m_State.fScaleU = m_Animation.fScaleU;
    m_State.fScaleV = m_Animation.fScaleV;
    // Scaling works about the origin, the turn about the centre, and the translation comes last:
    // with scale 2, no turn and offset 0.25, u = 0.5 becomes 1.25.
    const D3DXVECTOR3 scaling(m_fBaseScaleU * m_State.fScaleU, m_fBaseScaleV * m_State.fScaleV, 0);
    const D3DXVECTOR3 centre(m_State.fCentreU, m_State.fCentreV, 0);
    // A quaternion for a turn about z holds the sine and cosine of half the angle, hence the
    // division by 2.
    const D3DXQUATERNION rotation(0, 0, std::sin(m_State.fAngle / 2), std::cos(m_State.fAngle / 2));
    const D3DXVECTOR3 translation(m_fBaseOffsetU + m_State.fOffsetU, m_fBaseOffsetV + m_State.fOffsetV, 0);
    D3DXMatrixTransformation(&m_TransformMatrix, nullptr, nullptr, &scaling, &centre, &rotation, &translation);
    // Two-coordinate texture transforms take their translation from row 3.
    m_TransformMatrix._31 = m_TransformMatrix._41;
    m_TransformMatrix._32 = m_TransformMatrix._42;
    m_bChanged = true;
}

int Map::GetFrameIndex()
{
    // A pinned frame wins over the animation and is not checked against the frame count here;
    // GetTexture does that.
    if (m_nFixedFrame >= 0)
        return m_nFixedFrame;
    // Written as a negated comparison so that a NaN rate also ends at frame 0.
    if (!(m_fFramesPerSecond > 0) || m_Textures.empty())
        return 0;
    // A timer below zero (after SetFrameStart) counts back from the last frame.
    const double fFrame = std::floor(m_fFramesPerSecond * m_FrameTimer.GetTime() + m_fFramePhase);
    const double fCount = double(m_Textures.size());
    const double fIndex = std::fmod(fFrame, fCount);
    // fmod keeps the sign of its first operand, so negatives are shifted up by the count. With 4
    // frames at 10 per second and phase 0, time 0.45 gives 4 and wraps to 0, while -0.05 gives -1
    // and wraps to 3.
    return static_cast<int>(fIndex < 0 ? fIndex + fCount : fIndex);
}

void Map::SetFrameRate(float fFramesPerSecond)
{
    m_fFramePhase = 0;
    m_FrameTimer.Reset(0);
    m_fFramesPerSecond = fFramesPerSecond;
}

void Map::SetFrameStart(float fSeconds)
{
    // Call this after SetFrameRate, which resets the same timer to 0. A start of 2 seconds sets
    // the timer to -2, so frame 0 of the regular run comes two seconds later.
    m_FrameTimer.Reset(-fSeconds);
}

void Map::SetTexCoordAnimation(const TexCoordAnimation& animation, float fStartTime)
{
    m_bCoordinateAnimation = true;
    m_AnimationTimer.Reset(fStartTime);
    m_Animation = animation;
    // The old state and matrix are dropped at once, so nothing of the previous animation shows
    // before the next UpdateTransform.
    m_State = TexCoordState();
    D3DXMatrixIdentity(&m_TransformMatrix);
    m_bChanged = true;
}

void Map::SetSecondaryAnimation(const float values[11])
{
    // The parameter is really a pointer, so the caller must supply all 11 values; the length is
    // not checked.
    std::copy(values, values + 11, m_Secondary);
    m_bSecondary = true;
}

void Map::AddTexture(IDirect3DBaseTexture9* pTexture)
{
    m_Textures.push_back(pTexture);
    m_bChanged = true;
}

void Map::SetTexCoordIndex(uint16_t nIndex)
{
    m_nTexCoordIndex = nIndex;
    m_bChanged = true;
}

uint32_t Map::GetTransformFlags() const
{
    // Same condition as the early return in Map::UpdateTransform, so the flags are nonzero only
    // when that method rebuilds the matrix.
    return m_Textures.empty() || !m_bCoordinateAnimation ? 0 : 2;
}

IDirect3DBaseTexture9* Map::GetTexture()
{
    const int nIndex = GetFrameIndex();
    // A pinned frame past the end of the list gives null instead of reading outside the vector.
    return nIndex >= 0 && nIndex < GetTextureCount() ? m_Textures[size_t(nIndex)] : nullptr;
}

void Map::Load(const TextureMapSource& source, const TextureImageBytes& images, CTextureCache& cache,
               const std::string& prefix)
{
    m_bChanged = true;
    const size_t n = source.textures.size();
    // The name comes from the first texture alone. It is set before the loop because the loaders
    // read it through GetName while images are loading.
    m_Name = n == 0 ? "Unloaded" : prefix + source.textures[0];
    const int nKind = GetKind();
    m_nAddressModeWord = static_cast<uint16_t>(source.nAddressModes);
    // Bits 2-3 hold the u mode and bits 4-5 the v mode, counted from 0, while D3DTEXTUREADDRESS
    // starts at 1. A word of 0x24 gives 1 + 1 = 2 (mirror) for u and 2 + 1 = 3 (clamp) for v.
    m_AddressU = static_cast<D3DTEXTUREADDRESS>(((m_nAddressModeWord >> 2) & 3) + 1);
    m_AddressV = static_cast<D3DTEXTUREADDRESS>(((m_nAddressModeWord >> 4) & 3) + 1);
    m_nTexCoordIndex = static_cast<uint16_t>(source.nTexCoordChannel);

    // Frames are appended to those already held. An image that gives no texture adds no frame, so
    // later ones move up: of a, b, c with b absent, c becomes frame 1.
    for (size_t i = 0; i < n; ++i)
    {
        const std::string& name = source.textures[i];
        const std::string fullName = prefix + name;
        // Copies, because the modifier changes them by reference and the unmodified source width
        // is still needed for the mip levels to skip.
        int32_t nWidth = source.nWidth, nHeight = source.nHeight;
        if (s_pSizeModifier)
            s_pSizeModifier->ModifyTextureSize(name, nWidth, nHeight);

        // Size is not part of the key, so a cached texture is used at whatever size it was first
        // loaded.
        IDirect3DBaseTexture9* pTexture = cache.Find(fullName, nKind);
        if (pTexture)
            m_bLoadedHere = false;
        else
        {
            TextureLoadInfo info;
            info.nWidth = uint32_t(std::max(nWidth, 0));
            info.nHeight = uint32_t(std::max(nHeight, 0));
            info.name = name;
            info.nTextureCount = uint32_t(n);
            info.nTextureIndex = uint32_t(i);
            info.nMipLevelsToSkip = GetMipLevelsToSkip(uint32_t(std::max(source.nWidth, 0)), info.nWidth);
            const CImageBytes bytes(images, name);
            if (!bytes.m_bFound)
                g_Log.Printf("FAILED to find and load texture: %s\n", name.c_str());
            else if (bytes.m_nSize > 0 && bytes.m_pData)
            {
                ComPtr<IDirect3DTexture9> pLoaded;
                pLoaded.Attach(LoadTexture(bytes.m_pData, bytes.m_nSize, info));
                if (pLoaded)
                {
                    // pLoaded lets go of its reference at the end of this block; the cache's
                    // reference keeps the texture alive after that, so it has to be added here.
                    cache.Add(fullName, nKind, pLoaded.Get());
                    pTexture = pLoaded.Get();
                }
            }
            // Set even when the image gave no texture; after the loop the flag tells about the
            // last name handled.
            m_bLoadedHere = true;
        }
        if (pTexture)
            m_Textures.push_back(pTexture);
        // Asked after the first image is loaded, since loading a DDS cube registers it under this
        // very name. A cube already registered by another map makes the remaining face images
        // unnecessary.
        if (i == 0 && nKind == 4 && TakeRegisteredCube(fullName))
            return;
    }
}

void Map::SetAddressModes(D3DTEXTUREADDRESS u, D3DTEXTUREADDRESS v)
{
    m_AddressU = u;
    m_AddressV = v;
    m_bChanged = true;
}

void Map::ClearTextures()
{
    m_Textures.clear();
    m_bChanged = true;
}

void Map::SetTextureOffset(float u, float v)
{
    m_fBaseOffsetU = u;
    m_fBaseOffsetV = v;
}

void Map::SetTextureScale(float u, float v)
{
    m_fBaseScaleU = u;
    m_fBaseScaleV = v;
}

bool Map::HasChanged()
{
    // Returns before touching m_bChanged, so an edit made while frames run is still reported once
    // after they stop.
    if (!m_Textures.empty() && (m_fFramesPerSecond > 0 || m_nFixedFrame >= 0))
        return true;
    const bool bChanged = m_bChanged;
    m_bChanged = false;
    return bChanged;
}

void EnvironmentMap::UpdateTransform()
{
    Map::UpdateTransform();
    if (!m_pCube)
    {
        // Without a cube the map is a flat image, and any coordinate animation the base class has
        // just computed is thrown away.
        D3DXMatrixIdentity(&m_TransformMatrix);
        m_bChanged = true;
        return;
    }
    if (!s_bHasEnvironmentCamera)
        return;
    // Row vectors (x, y, z) to (x, z, y): the world's z is the cube's y.
    static const D3DXMATRIX s_ToCube = []
    {
        D3DXMATRIX rotation, scaling;
        // The world's up (0, 0, 1) turns into (0, 1, 0). The y axis turns into (0, 0, -1), which
        // the z flip brings to (0, 0, 1).
        D3DXMatrixRotationX(&rotation, -D3DX_PI / 2);
        D3DXMatrixScaling(&scaling, 1, 1, -1);
        return rotation * scaling;
    }();
    D3DXMATRIX inverseView;
    // D3DXMatrixInverse returns null for a matrix without an inverse; the matrix from the base
    // class then stays.
    if (!D3DXMatrixInverse(&inverseView, nullptr, &s_EnvironmentView))
        return;
    // A cube is looked up by direction, so the camera's position must not shift the vector.
    inverseView._41 = inverseView._42 = inverseView._43 = 0;
    m_TransformMatrix = inverseView * s_ToCube;
    m_bChanged = true;
}

IDirect3DBaseTexture9* EnvironmentMap::GetTexture()
{
    // The cube wins over the flat images, and of those only the first is used: an environment map
    // does not step through frames.
    if (m_pCube)
        return m_pCube.Get();
    return m_Textures.empty() ? nullptr : m_Textures.front();
}

void EnvironmentMap::SetCubeTexture(IDirect3DCubeTexture9* pCube)
{
    m_pCube = pCube;
    // Marks the cube as finished so that LoadTexture skips separate face images from now on.
    m_bCubeComplete = true;
}

bool EnvironmentMap::TakeRegisteredCube(const std::string& name)
{
    IDirect3DCubeTexture9* pCube = FindEnvironmentCube(name);
    if (!pCube)
        return false;
    SetCubeTexture(pCube);
    return true;
}
