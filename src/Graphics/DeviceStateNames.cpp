/*
 * Gives names to render and texture stage states and tests the state cache against the device with
 * random changes. The two name tables have a double role: they are turned into lookup maps and
 * they are the pool from which the test draws its states. A test step picks a state, makes a value
 * for it, sets it through the cache, then reads it back from both device and cache and logs any
 * difference. Now and then the test also pushes or pops the saved states. All choices come from
 * rand(), so the seed decides the sequence, and the changes are made on the live device.
 */
#include "Graphics/DeviceStateNames.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"

namespace
{
// The full check runs 1000 of these passes, which makes 5000000 state changes.
constexpr unsigned kOperationsPerPass = 5000;
// The test pushes only below this depth, so it never holds more than nine saved scopes of its own.
constexpr unsigned kDeepestCheckScope = 9;
constexpr unsigned kFullCheckPasses = 1000;

// The number is a plain int so that one row type serves both Direct3D enumerations.
struct TStateName
{
    int nState;
    const char* pszName;
};

// Each row is equally likely to be drawn by the test. A new row also needs a case in
// MakeRandomTextureStageStateValue, or the test will only ever set it to 0.
constexpr TStateName kTextureStageStateNames[] = {
    {D3DTSS_COLOROP, "ColorOp"},
    {D3DTSS_COLORARG1, "ColorArg1"},
    {D3DTSS_COLORARG2, "ColorArg2"},
    {D3DTSS_ALPHAOP, "AlphaOp"},
    {D3DTSS_ALPHAARG1, "AlphaArg1"},
    {D3DTSS_ALPHAARG2, "AlphaArg2"},
    {D3DTSS_BUMPENVMAT00, "BumpEnvMat00"},
    {D3DTSS_BUMPENVMAT01, "BumpEnvMat01"},
    {D3DTSS_BUMPENVMAT10, "BumpEnvMat10"},
    {D3DTSS_BUMPENVMAT11, "BumpEnvMat11"},
    {D3DTSS_TEXCOORDINDEX, "TexCoordIndex"},
    {D3DTSS_BUMPENVLSCALE, "BumpEnvLScale"},
    {D3DTSS_BUMPENVLOFFSET, "BumpEnvLOffset"},
    {D3DTSS_TEXTURETRANSFORMFLAGS, "TextureTransformFlags"},
    {D3DTSS_COLORARG0, "ColorArg0"},
    {D3DTSS_ALPHAARG0, "AlphaArg0"},
    {D3DTSS_RESULTARG, "ResultArg"},
};
static_assert(sizeof(kTextureStageStateNames) / sizeof(kTextureStageStateNames[0]) == 17);

// Also the order in which the check picks render states.
constexpr TStateName kRenderStateNames[] = {
    {D3DRS_ZENABLE, "ZEnable"},
    {D3DRS_FILLMODE, "FillMode"},
    {D3DRS_SHADEMODE, "ShadeMode"},
    {D3DRS_ZWRITEENABLE, "ZWriteEnable"},
    {D3DRS_ALPHATESTENABLE, "AlphaTestEnable"},
    {D3DRS_LASTPIXEL, "LastPixel"},
    {D3DRS_SRCBLEND, "SrcBlend"},
    {D3DRS_DESTBLEND, "DestBlend"},
    {D3DRS_CULLMODE, "CullMode"},
    {D3DRS_ZFUNC, "ZFunc"},
    {D3DRS_ALPHAREF, "AlphaRef"},
    {D3DRS_ALPHAFUNC, "AlphaFunc"},
    {D3DRS_DITHERENABLE, "DitherEnable"},
    {D3DRS_ALPHABLENDENABLE, "AlphaBlendEnable"},
    {D3DRS_FOGENABLE, "FogEnable"},
    {D3DRS_SPECULARENABLE, "SpecularEnable"},
    {D3DRS_FOGCOLOR, "FogColor"},
    {D3DRS_FOGTABLEMODE, "FogTableMode"},
    {D3DRS_FOGSTART, "FogStart"},
    {D3DRS_FOGEND, "FogEnd"},
    {D3DRS_FOGDENSITY, "FogDensity"},
    {D3DRS_DEPTHBIAS, "DepthBias"},
    {D3DRS_RANGEFOGENABLE, "RangeFogEnable"},
    {D3DRS_STENCILENABLE, "StencilEnable"},
    {D3DRS_STENCILFAIL, "StencilFail"},
    {D3DRS_STENCILZFAIL, "StencilZFail"},
    {D3DRS_STENCILPASS, "StencilPass"},
    {D3DRS_STENCILFUNC, "StencilFunc"},
    {D3DRS_STENCILREF, "StencilRef"},
    {D3DRS_STENCILMASK, "StencilMask"},
    {D3DRS_STENCILWRITEMASK, "StencilWriteMask"},
    {D3DRS_TEXTUREFACTOR, "TextureFactor"},
    {D3DRS_WRAP0, "Wrap0"},
    {D3DRS_WRAP1, "Wrap1"},
    {D3DRS_WRAP2, "Wrap2"},
    {D3DRS_WRAP3, "Wrap3"},
    {D3DRS_WRAP4, "Wrap4"},
    {D3DRS_WRAP5, "Wrap5"},
    {D3DRS_WRAP6, "Wrap6"},
    {D3DRS_WRAP7, "Wrap7"},
    {D3DRS_CLIPPING, "Clipping"},
    {D3DRS_LIGHTING, "Lighting"},
    {D3DRS_AMBIENT, "Ambient"},
    {D3DRS_FOGVERTEXMODE, "FogVertexMode"},
    {D3DRS_COLORVERTEX, "ColorVertex"},
    {D3DRS_LOCALVIEWER, "LocalViewer"},
    {D3DRS_NORMALIZENORMALS, "NormalizeNormals"},
    {D3DRS_DIFFUSEMATERIALSOURCE, "DiffuseMaterialSource"},
    {D3DRS_SPECULARMATERIALSOURCE, "SpecularMaterialSource"},
    {D3DRS_AMBIENTMATERIALSOURCE, "AmbientMaterialSource"},
    {D3DRS_EMISSIVEMATERIALSOURCE, "EmissiveMaterialSource"},
    {D3DRS_VERTEXBLEND, "VertexBlend"},
    {D3DRS_CLIPPLANEENABLE, "ClipPlaneEnable"},
    {D3DRS_POINTSIZE, "PointSize"},
    {D3DRS_POINTSIZE_MIN, "PointSizeMin"},
    {D3DRS_POINTSPRITEENABLE, "PointSpriteEnable"},
    {D3DRS_POINTSCALEENABLE, "PointScaleEnable"},
    {D3DRS_POINTSCALE_A, "PointScaleA"},
    {D3DRS_POINTSCALE_B, "PointScaleB"},
    {D3DRS_POINTSCALE_C, "PointScaleC"},
    {D3DRS_MULTISAMPLEANTIALIAS, "MultiSampleAntialias"},
    {D3DRS_MULTISAMPLEMASK, "MultiSampleMask"},
    {D3DRS_PATCHEDGESTYLE, "PatchEdgeStyle"},
    {D3DRS_DEBUGMONITORTOKEN, "DebugMonitorToken"},
    {D3DRS_POINTSIZE_MAX, "PointSizeMax"},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, "IndexedVertexBlendEnable"},
    {D3DRS_COLORWRITEENABLE, "ColorWriteEnable"},
    {D3DRS_TWEENFACTOR, "TweenFactor"},
    {D3DRS_BLENDOP, "BlendOp"},
};
// Guards the size of the list, from which PickRandomRenderState also takes its range.
static_assert(sizeof(kRenderStateNames) / sizeof(kRenderStateNames[0]) == 69);

using TNameMap = std::map<int, const char*>;

// Builds the lookup map from a table. Should a number appear twice, emplace keeps the first name.
// The map holds pointers to the string literals, which live as long as the program.
template <size_t N>
TNameMap MakeNameMap(const TStateName (&table)[N])
{
    TNameMap names;
    for (const TStateName& entry : table)
        names.emplace(entry.nState, entry.pszName);
    return names;
}

// Uses find and not the index operator, which would insert missing numbers. An unknown number
// gives an empty string.
std::string FindName(const TNameMap& names, int nState)
{
    const auto it = names.find(nState);
    return it == names.end() ? std::string() : std::string(it->second);
}

// Makes a float and returns its bits, the form in which Direct3D takes float states. With the
// Microsoft runtime rand() ends at 32767, so the range is 0 to 1, and the top value gives
// 0x3f800000.
DWORD RandomFloatBits()
{
    const float fValue = static_cast<float>(rand()) / 32767.0f;
    DWORD nBits;
    std::memcpy(&nBits, &fValue, sizeof(nBits));
    return nBits;
}

// Joins two draws, because one call to rand() yields only 15 bits with the Microsoft runtime.
// Draws of 0x1234 and 0x0567 give 0x12340567. The separate statements fix which draw becomes the
// high half.
DWORD RandomWideValue()
{
    const DWORD nHigh = static_cast<DWORD>(rand());
    const DWORD nLow = static_cast<DWORD>(rand());
    return (nHigh << 16) | nLow;
}

// Makes one random change on stages 0 to 3 and compares the two readings with each other, not with
// the value that was sent. Nothing is logged when they agree.
void CheckTextureStageChange(CDeviceStateCache& cache, IDirect3DDevice9* pDevice)
{
    const DWORD nStage = static_cast<DWORD>(rand() % 4);
    const int nType = PickRandomTextureStageState();
    const D3DTEXTURESTAGESTATETYPE type = static_cast<D3DTEXTURESTAGESTATETYPE>(nType);
    // The change has to go through the cache. Set directly on the device, it would pass the cache
    // by and the comparison would mean nothing.
    cache.SetTextureStageState(nStage, type, MakeRandomTextureStageStateValue(nType));
    DWORD nDeviceValue = 0;
    pDevice->GetTextureStageState(nStage, type, &nDeviceValue);
    const DWORD nCachedValue = cache.GetTextureStageState(nStage, type);
    if (nDeviceValue != nCachedValue)
        g_Log.Printf("Error: TextureStageState values not equal(Stage: %u; State: %s; ManagerValue: %s; DeviceValue: "
                     "%s)\n",
                     static_cast<unsigned>(nStage), GetTextureStageStateName(nType).c_str(),
                     FormatStateValue(static_cast<int>(nCachedValue)).c_str(),
                     FormatStateValue(static_cast<int>(nDeviceValue)).c_str());
}

// The render state counterpart of CheckTextureStageChange, with the same order: set through the
// cache, read the device, read the cache, compare.
void CheckRenderStateChange(CDeviceStateCache& cache, IDirect3DDevice9* pDevice)
{
    const int nState = PickRandomRenderState();
    const D3DRENDERSTATETYPE state = static_cast<D3DRENDERSTATETYPE>(nState);
    cache.SetRenderState(state, MakeRandomRenderStateValue(nState));
    DWORD nDeviceValue = 0;
    pDevice->GetRenderState(state, &nDeviceValue);
    const DWORD nCachedValue = cache.GetRenderState(state);
    if (nDeviceValue != nCachedValue)
        g_Log.Printf("Error: RenderState values not equal(State: %s; ManagerValue: %s; DeviceValue: %s)\n",
                     GetRenderStateName(nState).c_str(), FormatStateValue(static_cast<int>(nCachedValue)).c_str(),
                     FormatStateValue(static_cast<int>(nDeviceValue)).c_str());
}
} // namespace

std::string GetTextureStageStateName(int nType)
{
    // Built on the first call and kept for the rest of the run, so later calls only search.
    static const TNameMap s_Names = MakeNameMap(kTextureStageStateNames);
    return FindName(s_Names, nType);
}

std::string GetRenderStateName(int nState)
{
    static const TNameMap s_Names = MakeNameMap(kRenderStateNames);
    return FindName(s_Names, nState);
}

// Prints the raw bits as a signed number. A float state therefore shows its bit pattern,
// 1065353216 for 1.0, and a value with all bits set shows as -1.
std::string FormatStateValue(int nValue)
{
    return FormatString("%i", nValue);
}

int PickRandomTextureStageState()
{
    constexpr unsigned kCount = sizeof(kTextureStageStateNames) / sizeof(kTextureStageStateNames[0]);
    // The remainder is 0 to 16, a valid index for the 17 rows, and follows the table when it
    // grows.
    return kTextureStageStateNames[rand() % kCount].nState;
}

// Chooses a value from a range that suits the type of state. Types without a case get 0.
DWORD MakeRandomTextureStageStateValue(int nType)
{
    switch (nType)
    {
    case D3DTSS_COLOROP:
    // Gives 1 to 24, from D3DTOP_DISABLE to D3DTOP_DOTPRODUCT3. The two operations with three
    // arguments, 25 and 26, are not drawn.
    case D3DTSS_ALPHAOP: return rand() % 24 + 1;
    case D3DTSS_COLORARG1:
    case D3DTSS_COLORARG2:
    case D3DTSS_ALPHAARG1:
    case D3DTSS_ALPHAARG2:
    case D3DTSS_TEXTURETRANSFORMFLAGS:
    case D3DTSS_COLORARG0:
    case D3DTSS_ALPHAARG0:
    // Gives 0 to 4. For the arguments that is diffuse to specular without modifiers, and for the
    // transform flags it is disabled to four coordinates without projection.
    case D3DTSS_RESULTARG: return rand() % 5;
    case D3DTSS_BUMPENVMAT00:
    case D3DTSS_BUMPENVMAT01:
    case D3DTSS_BUMPENVMAT10:
    case D3DTSS_BUMPENVMAT11:
    case D3DTSS_BUMPENVLSCALE:
    case D3DTSS_BUMPENVLOFFSET: return RandomFloatBits();
    // Selects one of eight coordinate sets; the flags for generated coordinates in the upper bits
    // stay clear.
    case D3DTSS_TEXCOORDINDEX: return rand() % 8;
    default: return 0;
    }
}

int PickRandomRenderState()
{
    constexpr unsigned kCount = sizeof(kRenderStateNames) / sizeof(kRenderStateNames[0]);
    return kRenderStateNames[rand() % kCount].nState;
}

// Consulted only after the cases of MakeRandomRenderStateValue. ZEnable is absent because it has a
// case of its own there and is not a plain switch in Direct3D, which also defines a third value
// for it.
bool IsBooleanRenderState(int nState)
{
    switch (nState)
    {
    case D3DRS_ZWRITEENABLE:
    case D3DRS_ALPHATESTENABLE:
    case D3DRS_LASTPIXEL:
    case D3DRS_DITHERENABLE:
    case D3DRS_ALPHABLENDENABLE:
    case D3DRS_FOGENABLE:
    case D3DRS_SPECULARENABLE:
    case D3DRS_RANGEFOGENABLE:
    case D3DRS_STENCILENABLE:
    case D3DRS_CLIPPING:
    case D3DRS_LIGHTING:
    case D3DRS_COLORVERTEX:
    case D3DRS_LOCALVIEWER:
    case D3DRS_NORMALIZENORMALS:
    case D3DRS_POINTSPRITEENABLE:
    case D3DRS_POINTSCALEENABLE:
    case D3DRS_MULTISAMPLEANTIALIAS:
    case D3DRS_INDEXEDVERTEXBLENDENABLE: return true;
    default: return false;
    }
}

// Names the states whose DWORD carries the bits of a float. DepthBias is among them, yet
// MakeRandomRenderStateValue handles it in an earlier case and does not use this answer for it.
bool IsFloatRenderState(int nState)
{
    switch (nState)
    {
    case D3DRS_FOGSTART:
    case D3DRS_FOGEND:
    case D3DRS_FOGDENSITY:
    case D3DRS_POINTSIZE:
    case D3DRS_POINTSIZE_MIN:
    case D3DRS_POINTSCALE_A:
    case D3DRS_POINTSCALE_B:
    case D3DRS_POINTSCALE_C:
    case D3DRS_POINTSIZE_MAX:
    case D3DRS_TWEENFACTOR:
    case D3DRS_DEPTHBIAS: return true;
    default: return false;
    }
}

// Special ranges come first, then the boolean and float groups, so a state named in a case never
// reaches the group tests. The enumerations that start at 1 in Direct3D get + 1 after the
// remainder, the others start at 0.
DWORD MakeRandomRenderStateValue(int nState)
{
    switch (nState)
    {
    case D3DRS_ZENABLE:
    case D3DRS_PATCHEDGESTYLE:
    case D3DRS_DEBUGMONITORTOKEN:
    case D3DRS_COLORWRITEENABLE: return rand() % 2;
    case D3DRS_FILLMODE:
    case D3DRS_SHADEMODE:
    case D3DRS_CULLMODE: return rand() % 3 + 1;
    case D3DRS_SRCBLEND:
    // Gives 1 to 13, the values from D3DBLEND_ZERO to D3DBLEND_BOTHINVSRCALPHA.
    case D3DRS_DESTBLEND: return rand() % 13 + 1;
    case D3DRS_ZFUNC:
    case D3DRS_ALPHAFUNC:
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
    // Comparisons and stencil operations both number their values from 1 to 8, so they can share a
    // case.
    case D3DRS_STENCILFUNC: return rand() % 8 + 1;
    case D3DRS_ALPHAREF:
    case D3DRS_FOGCOLOR:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
    case D3DRS_STENCILWRITEMASK:
    case D3DRS_TEXTUREFACTOR:
    case D3DRS_AMBIENT:
    case D3DRS_CLIPPLANEENABLE:
    // Colours, masks and reference values accept wide bit patterns, so they are drawn from two
    // joined random numbers.
    case D3DRS_MULTISAMPLEMASK: return RandomWideValue();
    case D3DRS_DIFFUSEMATERIALSOURCE:
    case D3DRS_SPECULARMATERIALSOURCE:
    case D3DRS_AMBIENTMATERIALSOURCE:
    case D3DRS_EMISSIVEMATERIALSOURCE: return rand() % 3;
    case D3DRS_VERTEXBLEND:
        // Tweening and zero weights, or one of the weight counts.
        if (rand() % 2 == 0)
            return rand() % 2 + D3DVBF_TWEENING;
        // Gives 0 to 3, from disabled to three weights. The branch above yields 255 or 256, as
        // D3DVBF_TWEENING is 255.
        return rand() % 4;
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE: return rand() % 4;
    case D3DRS_BLENDOP: return rand() % 5 + 1;
    // Sends small whole numbers from 0 to 16 as raw bits, not as a converted float.
    case D3DRS_DEPTHBIAS: return rand() % 17;
    default:
        if (IsBooleanRenderState(nState))
            return rand() % 2;
        if (IsFloatRenderState(nState))
            return RandomFloatBits();
        // Of the states in the name table, only Wrap0 to Wrap7 get this far, so the test always
        // sets them to 0.
        return 0;
    }
}

// Runs the given number of passes, each with a batch of random changes and perhaps one push or pop
// after it. With 0 passes it needs a device but changes nothing.
void CheckStateCache(CDeviceStateCache& cache, unsigned nPasses)
{
    IDirect3DDevice9* pDevice = cache.GetDevice();
    if (!pDevice)
    {
        g_Log.Printf("CheckStateCache: no device\n");
        return;
    }
    // Counts only the pushes made here. Pops are tied to it, so the test never takes off a scope
    // that its caller had pushed.
    unsigned nDepth = 0;
    for (unsigned nPass = 0; nPass < nPasses; ++nPass)
    {
        for (unsigned i = 0; i < kOperationsPerPass; ++i)
        {
            // Stage and render states are equally likely, whatever the length of their tables.
            if (rand() % 2 == 1)
                CheckTextureStageChange(cache, pDevice);
            else
                CheckRenderStateChange(cache, pDevice);
        }
        // Only about one pass in ten goes on to a push or pop, so many changes gather in a scope
        // before it ends.
        if (rand() % 10 != 0)
            continue;
        if (rand() % 2 == 1)
        {
            // At the deepest level a drawn push is simply dropped, just as a drawn pop is at depth
            // 0.
            if (nDepth < kDeepestCheckScope)
            {
                cache.PushStates();
                ++nDepth;
            }
        }
        else if (nDepth > 0)
        {
            // The next pass compares cache and device again, which shows whether the restored
            // states agree on both sides.
            cache.PopStates();
            --nDepth;
        }
    }
}

// Runs the long check on the shared cache. It takes millions of device calls and changes live
// states, so it does not belong in normal rendering.
void CheckStateCache()
{
    CheckStateCache(CDeviceStateCache::Instance(), kFullCheckPasses);
}
