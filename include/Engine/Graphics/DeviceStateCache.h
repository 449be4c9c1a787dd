#pragma once
// The program's one mirror of the Direct3D device's state. Every render,
// texture-stage and sampler state, transform, clip plane and light goes
// through it, so a value equal to the cached one never reaches the device;
// save scopes put back every state changed inside them. It also counts the
// video memory created through it and keeps the list of device objects.

#include <windows.h>

#include <d3dx9.h>

#include <cstdint>
#include <list>

class CDeviceObject;
class IShaderLightList;

class CDeviceStateCache
{
public:
    static constexpr unsigned kStageCount = 8;
    static constexpr unsigned kStageTypeCount = 33;
    static constexpr unsigned kTextureStageStateCount = kStageCount * kStageTypeCount;
    static constexpr unsigned kSamplerCount = 8;
    static constexpr unsigned kSamplerTypeCount = 14;
    static constexpr unsigned kSamplerStateCount = kSamplerCount * kSamplerTypeCount;
    static constexpr unsigned kRenderStateCount = 210;
    // The base frame and ten nested save scopes.
    static constexpr unsigned kFrameCount = 11;
    static constexpr unsigned kMaxScopeDepth = kFrameCount - 1;
    static constexpr unsigned kTransformSlotCount = 15;
    static constexpr unsigned kLightCount = 8;

    struct TRenderStateUndo
    {
        uint32_t nState;
        uint32_t nOldValue;
    };
    // Texture-stage (stage, type) and sampler (sampler, type) records.
    struct TStageStateUndo
    {
        uint32_t nStage;
        uint32_t nType;
        uint32_t nOldValue;
    };
    // The old values recorded in one save scope, in recording order; a state
    // has at most one record per scope.
    template <class Record, unsigned Capacity>
    struct TUndoList
    {
        Record Records[Capacity];
        uint32_t nCount;
    };
    using TRenderUndoList = TUndoList<TRenderStateUndo, kRenderStateCount + 1>;
    using TTextureStageUndoList = TUndoList<TStageStateUndo, kTextureStageStateCount + 1>;
    using TSamplerUndoList = TUndoList<TStageStateUndo, kSamplerStateCount + 1>;

    struct TLightRecord
    {
        int32_t bEnabled;
        D3DLIGHT9 Light;
    };

    // The program's cache, made on first use and never destroyed, so that
    // device objects destroyed at exit still find it.
    static CDeviceStateCache& Instance();

    // The program uses Instance(); a cache of its own serves tests and tools.
    CDeviceStateCache();
    CDeviceStateCache(const CDeviceStateCache&) = delete;
    CDeviceStateCache& operator=(const CDeviceStateCache&) = delete;

    // Stores the device (no reference taken) and sets every cached state to
    // the device's default without setting anything on it; forgets the
    // lights.
    void SetDevice(IDirect3DDevice9* pDevice);
    IDirect3DDevice9* GetDevice() const { return m_pDevice; }

    // Equal values cost one comparison. Numbers beyond the tables go to the
    // device uncached.
    void SetRenderState(D3DRENDERSTATETYPE state, DWORD nValue);
    void SetTextureStageState(DWORD nStage, D3DTEXTURESTAGESTATETYPE type, DWORD nValue);
    void SetSamplerState(DWORD nSampler, D3DSAMPLERSTATETYPE type, DWORD nValue);
    // A block of states set together, one (state, value) row each, set in
    // the table's order.
    struct TRenderStateValue
    {
        D3DRENDERSTATETYPE State;
        DWORD nValue;
    };
    struct TTextureStageStateValue
    {
        D3DTEXTURESTAGESTATETYPE Type;
        DWORD nValue;
    };
    template <size_t N>
    void SetRenderStates(const TRenderStateValue (&table)[N])
    {
        for (const TRenderStateValue& row : table)
            SetRenderState(row.State, row.nValue);
    }
    template <size_t N>
    void SetTextureStageStates(DWORD nStage, const TTextureStageStateValue (&table)[N])
    {
        for (const TTextureStageStateValue& row : table)
            SetTextureStageState(nStage, row.Type, row.nValue);
    }
    // The cached value, without asking the device; 0 beyond the tables.
    DWORD GetRenderState(D3DRENDERSTATETYPE state) const;
    DWORD GetTextureStageState(DWORD nStage, D3DTEXTURESTAGESTATETYPE type) const;

    // Every push is paired with a pop. A pop restores render, then
    // texture-stage, then sampler states changed since the push.
    void PushStates();
    void PopStates();
    // The current save scope, 0 being the base frame: which states changed
    // in it and their old values.
    unsigned GetScopeDepth() const { return m_nDepth; }
    const uint8_t* GetRenderStateChangedFlags() const { return m_RenderChanged[m_nDepth]; }
    const uint8_t* GetTextureStageStateChangedFlags() const { return m_TextureStageChanged[m_nDepth]; }
    const uint8_t* GetSamplerStateChangedFlags() const { return m_SamplerChanged[m_nDepth]; }
    const TRenderUndoList& GetRenderStateUndoList() const { return m_RenderUndo[m_nDepth]; }
    const TTextureStageUndoList& GetTextureStageStateUndoList() const { return m_TextureStageUndo[m_nDepth]; }
    const TSamplerUndoList& GetSamplerStateUndoList() const { return m_SamplerUndo[m_nDepth]; }

    // Always reaches the device; the projection may reach it with its near
    // plane moved (SetProjectionNearScale).
    void SetTransform(D3DTRANSFORMSTATETYPE kind, const D3DMATRIX* pMatrix);
    // The cached matrix of the kind's slot; kinds without a slot of their
    // own share one. Valid as long as the cache lives.
    D3DXMATRIX* GetTransform(D3DTRANSFORMSTATETYPE kind);
    // The device's projection gets its near plane at near × (1 + scale).
    void SetProjectionNearScale(float fScale);

    // Stores the plane as the world-space plane, whatever the index.
    HRESULT SetClipPlane(DWORD nIndex, const float* pPlane);
    // Recomputes the clip-space plane when the plane, view or projection
    // changed; false when it was up to date.
    bool UpdateClipSpacePlane();
    bool IsClipPlaneEnabled() const;
    void UseClipSpacePlane();
    void UseWorldSpacePlane();
    void MarkWorldSpacePlane() { m_bWorldSpaceClipPlane = true; }
    // Gives the device plane 0 in the space the bound vertex processing
    // needs; true when a shader is bound and the plane was in world space.
    bool UpdateClipPlaneForShader();
    const float* GetWorldSpacePlane() const { return m_WorldSpacePlane; }
    const float* GetClipSpacePlane() const { return m_ClipSpacePlane; }

    // The cache changes only when the device call succeeds.
    HRESULT LightEnable(DWORD nIndex, BOOL bEnable);
    HRESULT SetLight(DWORD nIndex, const D3DLIGHT9* pLight);
    // Copies the cached light; E_FAIL when it is not enabled.
    HRESULT GetLight(DWORD nIndex, D3DLIGHT9* pLight) const;
    bool IsLightEnabled(DWORD nIndex) const;
    int GetEnabledLightCount() const { return m_nEnabledLights; }
    // The light list that last applied its lights; the cache never reads it.
    void SetActiveLightList(const IShaderLightList* pList) { m_pActiveLightList = pList; }
    const IShaderLightList* GetActiveLightList() const { return m_pActiveLightList; }

    // Creation calls that add the new object's bytes to the counters on
    // success; they return the wrapped call's result.
    HRESULT CreateVertexBuffer(UINT nLength, DWORD nUsage, DWORD nFVF, D3DPOOL pool, IDirect3DVertexBuffer9** ppBuffer);
    HRESULT CreateIndexBuffer(UINT nLength, DWORD nUsage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DIndexBuffer9** ppBuffer);
    HRESULT CreateTexture(UINT nWidth, UINT nHeight, UINT nLevels, DWORD nUsage, D3DFORMAT format, D3DPOOL pool,
                          IDirect3DTexture9** ppTexture);
    HRESULT CreateCubeTexture(UINT nEdge, UINT nLevels, DWORD nUsage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DCubeTexture9** ppTexture);
    HRESULT CreateDepthStencilSurface(UINT nWidth, UINT nHeight, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                      DWORD nQuality, BOOL bDiscard, IDirect3DSurface9** ppSurface,
                                      HANDLE* pSharedHandle = nullptr);
    HRESULT CreateTextureD3DX(UINT nWidth, UINT nHeight, UINT nLevels, DWORD nUsage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** ppTexture);
    // One level, no usage, managed pool.
    HRESULT CreateCubeTextureD3DX(UINT nEdge, D3DFORMAT format, IDirect3DCubeTexture9** ppTexture);
    // No colour key and no palette.
    HRESULT CreateTextureFromFileInMemoryEx(LPCVOID pData, UINT nSize, UINT nWidth, UINT nHeight, UINT nLevels,
                                            DWORD nUsage, D3DFORMAT format, D3DPOOL pool, DWORD nFilter,
                                            DWORD nMipFilter, D3DXIMAGE_INFO* pInfo, IDirect3DTexture9** ppTexture);
    HRESULT CreateTextureFromFileInMemory(LPCVOID pData, UINT nSize, IDirect3DTexture9** ppTexture);
    HRESULT CreateTextureFromFile(const char* pszFile, IDirect3DTexture9** ppTexture);
    HRESULT CreateTextureFromFileEx(const char* pszFile, UINT nWidth, UINT nHeight, UINT nLevels, DWORD nUsage,
                                    D3DFORMAT format, D3DPOOL pool, DWORD nFilter, DWORD nMipFilter, D3DCOLOR colourKey,
                                    D3DXIMAGE_INFO* pInfo, PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture);
    HRESULT CreateTextureFromResource(HMODULE hModule, const char* pszResource, IDirect3DTexture9** ppTexture);
    HRESULT CreateTextureFromResourceEx(HMODULE hModule, const char* pszResource, UINT nWidth, UINT nHeight,
                                        UINT nLevels, DWORD nUsage, D3DFORMAT format, D3DPOOL pool, DWORD nFilter,
                                        DWORD nMipFilter, D3DCOLOR colourKey, D3DXIMAGE_INFO* pInfo,
                                        PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture);
    HRESULT CreateCubeTextureFromFileInMemory(LPCVOID pData, UINT nSize, IDirect3DCubeTexture9** ppTexture);

    // For objects created without the wrappers. Texture bytes are never
    // given back; the caller releases a buffer itself.
    void AddVertexBufferBytes(UINT nBytes);
    void AddIndexBufferBytes(UINT nBytes);
    void AddCreatedTextureBytes(UINT nBytes);
    void AddLoadedTextureBytes(UINT nBytes);
    void ReleaseVertexBufferBytes(UINT nBytes);
    void ReleaseIndexBufferBytes(UINT nBytes);
    // Byte counts.
    int32_t GetTotalMemory() const { return m_nTotalMemory; }
    int32_t GetVertexBufferMemory() const { return m_nVertexBufferMemory; }
    int32_t GetIndexBufferMemory() const { return m_nIndexBufferMemory; }
    int32_t GetLoadedTextureMemory() const { return m_nLoadedTextureMemory; }
    int32_t GetCreatedTextureMemory() const { return m_nCreatedTextureMemory; }

    // The list does not own the objects; the CDeviceObject constructor and
    // destructor call these.
    void AddDeviceObject(CDeviceObject* pObject);
    void RemoveDeviceObject(CDeviceObject* pObject);
    size_t GetDeviceObjectCount() const { return m_DeviceObjects.size(); }
    // Tells every device object, in registration order, to let go of its
    // resources.
    void ReleaseDeviceObjects();
    // Releases the device objects and resets the device; on success the
    // cache again matches the device and holds the same transforms. On
    // failure logs, waits 500 ms and returns false.
    bool ResetDevice(D3DPRESENT_PARAMETERS* pParameters);
    // The device's capabilities, refreshed on each call; all zero while
    // there is no device.
    const D3DCAPS9* GetDeviceCaps();

private:
    enum EOutOfRange : unsigned
    {
        kRenderStateRange = 1u << 0,
        kTextureStageRange = 1u << 1,
        kSamplerRange = 1u << 2,
        kLightRange = 1u << 3,
        kPushRange = 1u << 4,
        kPopRange = 1u << 5,
    };

    void ChangeRenderState(unsigned nState, DWORD nValue);
    void ChangeTextureStageState(DWORD nStage, unsigned nType, DWORD nValue);
    void ChangeSamplerState(DWORD nSampler, unsigned nType, DWORD nValue);
    void LoadDefaultStates();
    void ClearLights();
    void ReapplyTransforms();
    void SetDevicePlane0(const float* pPlane);
    // Logs the first time one kind of out-of-range use happens.
    bool ReportOnce(EOutOfRange kind);
    void AddBytes(int32_t& nCounter, UINT nBytes);

    IDirect3DDevice9* m_pDevice = nullptr; // owned by the application

    DWORD m_TextureStageValues[kTextureStageStateCount];
    uint8_t m_TextureStageChanged[kFrameCount][kTextureStageStateCount];
    TTextureStageUndoList m_TextureStageUndo[kFrameCount];

    DWORD m_SamplerValues[kSamplerStateCount];
    uint8_t m_SamplerChanged[kFrameCount][kSamplerStateCount];
    TSamplerUndoList m_SamplerUndo[kFrameCount];

    DWORD m_RenderValues[kRenderStateCount];
    uint8_t m_RenderChanged[kFrameCount][kRenderStateCount];
    TRenderUndoList m_RenderUndo[kFrameCount];

    unsigned m_nDepth = 0;
    // Pushes past the deepest frame, each undone by one pop.
    unsigned m_nExcessPushes = 0;

    D3DXMATRIX m_Transforms[kTransformSlotCount];
    float m_fNearScale = 0.0f;

    // Bytes.
    int32_t m_nTotalMemory = 0;
    int32_t m_nVertexBufferMemory = 0;
    int32_t m_nIndexBufferMemory = 0;
    int32_t m_nLoadedTextureMemory = 0;
    int32_t m_nCreatedTextureMemory = 0;

    TLightRecord m_Lights[kLightCount];
    int32_t m_nEnabledLights = 0;

    std::list<CDeviceObject*> m_DeviceObjects;
    const IShaderLightList* m_pActiveLightList = nullptr;

    float m_ClipSpacePlane[4] = {};
    float m_WorldSpacePlane[4] = {};
    bool m_bClipPlaneDirty = true;
    bool m_bWorldSpaceClipPlane = true;

    D3DCAPS9 m_Caps = {};
    unsigned m_nReportedRanges = 0;
};

// Bytes per pixel of the formats the counters know; 0 for every other.
unsigned GetFormatBytesPerPixel(D3DFORMAT format);
// Counted sizes over all levels (six faces for a cube); 0 for null.
unsigned GetTextureBytes(IDirect3DTexture9* pTexture);
unsigned GetCubeTextureBytes(IDirect3DCubeTexture9* pTexture);
unsigned GetSurfaceBytes(IDirect3DSurface9* pSurface);

inline void CDeviceStateCache::SetRenderState(D3DRENDERSTATETYPE state, DWORD nValue)
{
    const unsigned nState = static_cast<unsigned>(state);
    if (nState < kRenderStateCount && m_RenderValues[nState] == nValue)
        return;
    ChangeRenderState(nState, nValue);
}

inline void CDeviceStateCache::SetTextureStageState(DWORD nStage, D3DTEXTURESTAGESTATETYPE type, DWORD nValue)
{
    const unsigned nType = static_cast<unsigned>(type);
    if (nStage < kStageCount && nType < kStageTypeCount &&
        m_TextureStageValues[nStage * kStageTypeCount + nType] == nValue)
        return;
    ChangeTextureStageState(nStage, nType, nValue);
}

inline void CDeviceStateCache::SetSamplerState(DWORD nSampler, D3DSAMPLERSTATETYPE type, DWORD nValue)
{
    const unsigned nType = static_cast<unsigned>(type);
    if (nSampler < kSamplerCount && nType < kSamplerTypeCount &&
        m_SamplerValues[nSampler * kSamplerTypeCount + nType] == nValue)
        return;
    ChangeSamplerState(nSampler, nType, nValue);
}
