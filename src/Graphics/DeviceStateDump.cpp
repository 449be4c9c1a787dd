/*
 * Writes the current Direct3D state into a folder as a set of text files and bitmaps, so that a
 * draw call can be studied afterwards. DumpDeviceState makes the folder and runs one writer per
 * kind of state. Most writers ask the device held by the state cache, while the matrices come from
 * the cache's own transforms. Two constant tables drive the state files: a row holds the state
 * number, the printed name and the way its value reads, and the public name and value functions
 * search the same rows. Each writer opens its own file and returns quietly when it cannot, so one
 * failure does not stop the rest.
 */
#include "Engine/Graphics/DeviceStateDump.h"

#include <d3dx9.h>

#include <cstring>
#include <memory>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"

namespace
{
// Pairs a raw value with the text printed for it. The values are stored and not implied by
// position, because some enumerations have gaps.
struct TValueName
{
    DWORD nValue;
    const char* pszText;
};

// Selects the branch of ValueText that turns a raw DWORD into text. A new kind needs a branch
// there too.
enum EValueKind
{
    kBool,
    kHex,
    kFloat,
    kNamed,
};

// A view of a name array that does not own it. Pointer and count let arrays of different lengths
// sit in rows of one type; the arrays must outlive the view, which the constants at namespace
// scope do.
struct TValueTable
{
    const TValueName* pNames;
    size_t nCount;
};

// Takes the count from the array type, so a name added to an array is picked up without a number
// to keep in step.
template <size_t N>
constexpr TValueTable Table(const TValueName (&names)[N])
{
    return TValueTable{names, N};
}

// One dumped state: its number, name and how its value reads.
struct TDumpedState
{
    // Either a render state or a texture stage state number, depending on the table. The two
    // ranges overlap, so a number means something only together with its table.
    DWORD nState;
    const char* pszName;
    EValueKind kind;
    // Read only for kNamed; rows of the other kinds carry kNone.
    TValueTable names;
};

constexpr TValueName kFillModes[] = {{1, "Point"}, {2, "WireFrame"}, {3, "Solid"}};
constexpr TValueName kShadeModes[] = {{1, "Flat"}, {2, "Gouraud"}, {3, "Phong"}};
// Shared by source and destination blend. A value that is not in a name table prints as empty
// text, here and in the tables below.
constexpr TValueName kBlends[] = {
    {1, "Zero"},         {2, "One"},           {3, "SrcColor"},         {4, "InvSrcColor"}, {5, "SrcAlpha"},
    {6, "InvSrcAlpha"},  {7, "DestAlpha"},     {8, "InvDestAlpha"},     {9, "DestColor"},   {10, "InvDestColor"},
    {11, "SrcAlphaSat"}, {12, "BothSrcAlpha"}, {13, "BothInvSrcAlpha"},
};
// Direct3D defines 2 and 3 by winding order, clockwise and counter-clockwise. The dump prints them
// as Front and Back.
constexpr TValueName kCullModes[] = {{1, "None"}, {2, "Front"}, {3, "Back"}};
// Serves the depth, alpha and stencil comparisons, which use one enumeration in Direct3D.
constexpr TValueName kCompares[] = {{1, "Never"},   {2, "Less"},     {3, "Equal"},        {4, "LessEqual"},
                                    {5, "Greater"}, {6, "NotEqual"}, {7, "GreaterEqual"}, {8, "Always"}};
constexpr TValueName kFogModes[] = {{0, "None"}, {1, "Exp"}, {2, "Exp2"}, {3, "Linear"}};
constexpr TValueName kStencilOps[] = {{1, "Keep"},    {2, "Zero"},   {3, "Replace"}, {4, "IncrSat"},
                                      {5, "DecrSat"}, {6, "Invert"}, {7, "Incr"},    {8, "Decr"}};
constexpr TValueName kMaterialSources[] = {{0, "Material"}, {1, "Diffuse"}, {2, "Specular"}};
// The jump from 3 to 255 is why values are searched for and not used as an index.
constexpr TValueName kVertexBlends[] = {{0, "Disable"},  {1, "1Weights"},   {2, "2Weights"},
                                        {3, "3Weights"}, {255, "Tweening"}, {256, "0Weights"}};
constexpr TValueName kPatchEdgeStyles[] = {{0, "Discrete"}, {1, "Continuous"}};
constexpr TValueName kBlendOps[] = {{1, "Add"}, {2, "Subtract"}, {3, "RevSubtract"}, {4, "Min"}, {5, "Max"}};

// The count of 0 means that a search through it ends at once without reading the null pointer.
constexpr TValueTable kNone{nullptr, 0};

// The states the device state cache resets, in the order of its name table.
constexpr TDumpedState kRenderStates[] = {
    {D3DRS_ZENABLE, "ZEnable", kBool, kNone},
    {D3DRS_FILLMODE, "FillMode", kNamed, Table(kFillModes)},
    {D3DRS_SHADEMODE, "ShadeMode", kNamed, Table(kShadeModes)},
    {D3DRS_ZWRITEENABLE, "ZWriteEnable", kBool, kNone},
    {D3DRS_ALPHATESTENABLE, "AlphaTestEnable", kBool, kNone},
    {D3DRS_LASTPIXEL, "LastPixel", kBool, kNone},
    {D3DRS_SRCBLEND, "SrcBlend", kNamed, Table(kBlends)},
    {D3DRS_DESTBLEND, "DestBlend", kNamed, Table(kBlends)},
    {D3DRS_CULLMODE, "CullMode", kNamed, Table(kCullModes)},
    {D3DRS_ZFUNC, "ZFunc", kNamed, Table(kCompares)},
    {D3DRS_ALPHAREF, "AlphaRef", kHex, kNone},
    {D3DRS_ALPHAFUNC, "AlphaFunc", kNamed, Table(kCompares)},
    {D3DRS_DITHERENABLE, "DitherEnable", kBool, kNone},
    {D3DRS_ALPHABLENDENABLE, "AlphaBlendEnable", kBool, kNone},
    {D3DRS_FOGENABLE, "FogEnable", kBool, kNone},
    {D3DRS_SPECULARENABLE, "SpecularEnable", kBool, kNone},
    {D3DRS_FOGCOLOR, "FogColor", kHex, kNone},
    {D3DRS_FOGTABLEMODE, "FogTableMode", kNamed, Table(kFogModes)},
    {D3DRS_FOGSTART, "FogStart", kFloat, kNone},
    {D3DRS_FOGEND, "FogEnd", kFloat, kNone},
    {D3DRS_FOGDENSITY, "FogDensity", kFloat, kNone},
    {D3DRS_DEPTHBIAS, "DepthBias", kHex, kNone},
    {D3DRS_RANGEFOGENABLE, "RangeFogEnable", kBool, kNone},
    {D3DRS_STENCILENABLE, "StencilEnable", kBool, kNone},
    {D3DRS_STENCILFAIL, "StencilFail", kNamed, Table(kStencilOps)},
    {D3DRS_STENCILZFAIL, "StencilZFail", kNamed, Table(kStencilOps)},
    {D3DRS_STENCILPASS, "StencilPass", kNamed, Table(kStencilOps)},
    {D3DRS_STENCILFUNC, "StencilFunc", kNamed, Table(kCompares)},
    {D3DRS_STENCILREF, "StencilRef", kHex, kNone},
    {D3DRS_STENCILMASK, "StencilMask", kHex, kNone},
    {D3DRS_STENCILWRITEMASK, "StencilWriteMask", kHex, kNone},
    {D3DRS_TEXTUREFACTOR, "TextureFactor", kHex, kNone},
    {D3DRS_WRAP0, "Wrap0", kHex, kNone},
    {D3DRS_WRAP1, "Wrap1", kHex, kNone},
    {D3DRS_WRAP2, "Wrap2", kHex, kNone},
    {D3DRS_WRAP3, "Wrap3", kHex, kNone},
    {D3DRS_WRAP4, "Wrap4", kHex, kNone},
    {D3DRS_WRAP5, "Wrap5", kHex, kNone},
    {D3DRS_WRAP6, "Wrap6", kHex, kNone},
    {D3DRS_WRAP7, "Wrap7", kHex, kNone},
    {D3DRS_CLIPPING, "Clipping", kBool, kNone},
    {D3DRS_LIGHTING, "Lighting", kBool, kNone},
    {D3DRS_AMBIENT, "Ambient", kHex, kNone},
    {D3DRS_FOGVERTEXMODE, "FogVertexMode", kNamed, Table(kFogModes)},
    {D3DRS_COLORVERTEX, "ColorVertex", kBool, kNone},
    {D3DRS_LOCALVIEWER, "LocalViewer", kBool, kNone},
    {D3DRS_NORMALIZENORMALS, "NormalizeNormals", kBool, kNone},
    {D3DRS_DIFFUSEMATERIALSOURCE, "DiffuseMaterialSource", kNamed, Table(kMaterialSources)},
    {D3DRS_SPECULARMATERIALSOURCE, "SpecularMaterialSource", kNamed, Table(kMaterialSources)},
    {D3DRS_AMBIENTMATERIALSOURCE, "AmbientMaterialSource", kNamed, Table(kMaterialSources)},
    {D3DRS_EMISSIVEMATERIALSOURCE, "EmissiveMaterialSource", kNamed, Table(kMaterialSources)},
    {D3DRS_VERTEXBLEND, "VertexBlend", kNamed, Table(kVertexBlends)},
    {D3DRS_CLIPPLANEENABLE, "ClipPlaneEnable", kBool, kNone},
    {D3DRS_POINTSIZE, "PointSize", kFloat, kNone},
    {D3DRS_POINTSIZE_MIN, "PointSizeMin", kFloat, kNone},
    {D3DRS_POINTSPRITEENABLE, "PointSpriteEnable", kBool, kNone},
    {D3DRS_POINTSCALEENABLE, "PointScaleEnable", kBool, kNone},
    {D3DRS_POINTSCALE_A, "PointScaleA", kFloat, kNone},
    {D3DRS_POINTSCALE_B, "PointScaleB", kFloat, kNone},
    {D3DRS_POINTSCALE_C, "PointScaleC", kFloat, kNone},
    // Both spelled as the dumps have always spelled them.
    {D3DRS_MULTISAMPLEANTIALIAS, "MultisampleAntialias", kBool, kNone},
    {D3DRS_MULTISAMPLEMASK, "MustisampleMask", kHex, kNone},
    {D3DRS_PATCHEDGESTYLE, "PatchEdgeStyle", kNamed, Table(kPatchEdgeStyles)},
    {D3DRS_DEBUGMONITORTOKEN, "DebugMonitorToken", kBool, kNone},
    {D3DRS_POINTSIZE_MAX, "PointSizeMax", kFloat, kNone},
    {D3DRS_INDEXEDVERTEXBLENDENABLE, "IndexedVertexBlendEnable", kBool, kNone},
    {D3DRS_COLORWRITEENABLE, "ColorWriteEnable", kBool, kNone},
    {D3DRS_TWEENFACTOR, "TweenFactor", kFloat, kNone},
    {D3DRS_BLENDOP, "BlendOp", kNamed, Table(kBlendOps)},
};
// Stops the build when a row is added or lost, as a reminder that this list has to stay in step
// with the states of the cache.
static_assert(sizeof(kRenderStates) / sizeof(kRenderStates[0]) == 69, "the cache's render states");

constexpr TValueName kTextureOps[] = {
    {1, "Disable"},
    {2, "SelectArg1"},
    {3, "SelectArg2"},
    {4, "Modulate"},
    {5, "Modulate2x"},
    {6, "Modulate4x"},
    {7, "Add"},
    {8, "AddSigned"},
    {9, "AddSigned2x"},
    {10, "Subtract"},
    {11, "AddSmooth"},
    {12, "BlendDiffuseAlpha"},
    {13, "BlendTextureAlpha"},
    {14, "BlendFactorAlpha"},
    {15, "BlendTextureAlphaPM"},
    {16, "BlendCurrentAlpha"},
    {17, "Premodulate"},
    {18, "ModulateAlpha_AddColor"},
    {19, "ModulateAlpha_AddAlpha"},
    {20, "ModulateInvAlpha_AddColor"},
    {21, "ModulateInvColor_AddAlpha"},
    {22, "BumpenvMap"},
    {23, "BumpenvMapLuminance"},
    {24, "DotProduct3"},
    {25, "MultiplyAdd"},
    {26, "Lerp"},
};
// The whole value is looked up: an argument with a modifier has no text.
constexpr TValueName kTextureArgs[] = {{0, "Diffuse"},     {1, "Current"},     {2, "Texture"},
                                       {3, "TFactor"},     {4, "Specular"},    {5, "Temp"},
                                       {15, "SelectMask"}, {16, "Complement"}, {32, "AlphaReplicate"}};
// Projected is a flag that Direct3D combines with a count. The lookup compares the whole value, so
// Count3 with Projected, 3 + 256 = 259, finds no entry and prints as empty text.
constexpr TValueName kTransformFlags[] = {{0, "Disable"}, {1, "Count1"}, {2, "Count2"},
                                          {3, "Count3"},  {4, "Count4"}, {256, "Projected"}};

// The row order is the order of the lines under each stage in the dump. All arguments share one
// name table, and so do the colour and alpha operations.
constexpr TDumpedState kTextureStageStates[] = {
    {D3DTSS_COLOROP, "ColorOp", kNamed, Table(kTextureOps)},
    {D3DTSS_COLORARG1, "ColorArg1", kNamed, Table(kTextureArgs)},
    {D3DTSS_COLORARG2, "ColorArg2", kNamed, Table(kTextureArgs)},
    {D3DTSS_ALPHAOP, "AlphaOp", kNamed, Table(kTextureOps)},
    {D3DTSS_ALPHAARG1, "AlphaArg1", kNamed, Table(kTextureArgs)},
    {D3DTSS_ALPHAARG2, "AlphaArg2", kNamed, Table(kTextureArgs)},
    {D3DTSS_BUMPENVMAT00, "BumpenvMat00", kFloat, kNone},
    {D3DTSS_BUMPENVMAT01, "BumpenvMat01", kFloat, kNone},
    {D3DTSS_BUMPENVMAT10, "BumpenvMat10", kFloat, kNone},
    {D3DTSS_BUMPENVMAT11, "BumpenvMat11", kFloat, kNone},
    {D3DTSS_TEXCOORDINDEX, "TexcoordIndex", kHex, kNone},
    {D3DTSS_BUMPENVLSCALE, "BumpenvScale", kFloat, kNone},
    {D3DTSS_BUMPENVLOFFSET, "BumpenvLoffSet", kFloat, kNone},
    {D3DTSS_TEXTURETRANSFORMFLAGS, "TextureTransformFlags", kNamed, Table(kTransformFlags)},
    {D3DTSS_COLORARG0, "ColorArg0", kNamed, Table(kTextureArgs)},
    {D3DTSS_ALPHAARG0, "AlphaArg0", kNamed, Table(kTextureArgs)},
    {D3DTSS_RESULTARG, "ResultArg", kNamed, Table(kTextureArgs)},
};
static_assert(sizeof(kTextureStageStates) / sizeof(kTextureStageStates[0]) == 17, "the cache's stage states");

// Used for both the stage states and the stage textures, so the two parts of a dump cover the same
// range, 0 to 7.
constexpr unsigned kDumpedStages = 8;
// Indexed by D3DCUBEMAP_FACES, which runs from positive X as 0 to negative Z as 5, so the order
// must not change.
constexpr const char* kCubeFaceNames[] = {"PosX", "NegX", "PosY", "NegY", "PosZ", "NegZ"};

// Searches the rows from the front and returns a pointer into the constant table, which stays
// valid for the whole run, or null for a number the table lacks.
template <size_t N>
const TDumpedState* FindState(const TDumpedState (&states)[N], DWORD nState)
{
    for (const TDumpedState& state : states)
        if (state.nState == nState)
            return &state;
    return nullptr;
}

// A number without a row gives a visible placeholder instead of an empty name: 1000 becomes
// "Undefined: 1000".
template <size_t N>
std::string DumpName(const TDumpedState (&states)[N], DWORD nState)
{
    const TDumpedState* pState = FindState(states, nState);
    return pState ? std::string(pState->pszName) : FormatString("Undefined: %u", static_cast<unsigned>(nState));
}

// Finds the row of the state and formats the value by its kind. For an unknown state the text
// holds the state number, not the value, because nothing says how the value should read.
template <size_t N>
std::string ValueText(const TDumpedState (&states)[N], DWORD nState, DWORD nValue)
{
    const TDumpedState* pState = FindState(states, nState);
    if (!pState)
        return FormatString("Undefined: %u", static_cast<unsigned>(nState));
    switch (pState->kind)
    {
    // Any value other than 0 reads as True, including those above 1.
    case kBool: return nValue != 0 ? "True" : "False";
    case kHex: return FormatString("0x%08x", static_cast<unsigned>(nValue));
    case kFloat:
    {
        // Direct3D passes float states as the raw bits of a DWORD. Copying the bytes recovers the
        // number, where a cast would convert the integer: 0x3f800000 prints as 1.000000.
        float fValue;
        std::memcpy(&fValue, &nValue, sizeof(fValue));
        return FormatString("%f", fValue);
    }
    case kNamed:
        for (size_t i = 0; i < pState->names.nCount; ++i)
            if (pState->names.pNames[i].nValue == nValue)
                return pState->names.pNames[i].pszText;
        // The value has no name in the table. The line in the dump then ends after the equals
        // sign.
        return std::string();
    }
    // Not reached for the four kinds above, each of which returns inside the switch.
    return std::string();
}

// Fetched anew by each writer and not stored. The result can be null, so callers test it before
// use.
IDirect3DDevice9* Device()
{
    return CDeviceStateCache::Instance().GetDevice();
}

// Closes the file when it goes.
struct TFileCloser
{
    // unique_ptr calls this only for a pointer that is not null, so a file that failed to open is
    // never passed to fclose.
    void operator()(FILE* pFile) const { std::fclose(pFile); }
};
using FilePtr = std::unique_ptr<FILE, TFileCloser>;

// Text mode: every "\n" is written as CR LF.
FilePtr CreateTextFile(const std::string& path)
{
    // Mode "w" empties an existing file, so a repeated dump into the same folder replaces the
    // earlier text. A failed open gives a null pointer, which the writers test.
    return FilePtr(std::fopen(path.c_str(), "wt"));
}

void WriteColour(FILE* pFile, const char* pszName, const D3DCOLORVALUE& colour)
{
    std::fprintf(pFile, "%s: R:%f G:%f B:%f A:%f\n", pszName, colour.r, colour.g, colour.b, colour.a);
}
} // namespace

// Turns an object name into a single path component. Backslashes, slashes, colons and dots that
// touch another dot become underscores, while a lone dot stays: "tree.x" is unchanged and "..\a"
// becomes "___a". The length never changes.
std::string MakeDumpFileName(const std::string& name)
{
    std::string safe = name;
    for (size_t i = 0; i < safe.size(); ++i)
    {
        // Looks at the original name, not the copy being edited. In "a..b" the first dot is
        // already an underscore in the copy when the second is tested, so the second would look
        // like a lone dot and stay. The index checks keep both neighbours inside the string.
        const bool bDotPair =
            name[i] == '.' && ((i + 1 < name.size() && name[i + 1] == '.') || (i > 0 && name[i - 1] == '.'));
        if (safe[i] == '\\' || safe[i] == '/' || safe[i] == ':' || bDotPair)
            safe[i] = '_';
    }
    return safe;
}

// Cleans only the object name, as the rest is made of digits and letters. "tree/oak" with mesh 3
// and pass 1 gives "tree_oak_Mesh03_Pass01". Two digits are a minimum, so mesh 100 prints in full.
std::string MakeDeviceStateDumpFolder(const std::string& objectName, unsigned nMesh, unsigned nPass)
{
    return FormatString("%s_Mesh%02u_Pass%02u", MakeDumpFileName(objectName).c_str(), nMesh, nPass);
}

// Runs all the writers on the state as it is at the moment of the call, so it belongs right beside
// the draw call of interest. CreateDirectoryA makes only the last folder of a path; its parent
// must exist already.
void DumpDeviceState(const std::string& folder)
{
    // A folder left from an earlier dump is accepted. Any other failure is logged and the writers
    // still run, each giving up when its own file cannot be opened.
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        g_Log.Printf("DumpDeviceState: cannot create folder '%s'\n", folder.c_str());
    WriteRenderStatesFile(folder + "\\RenderStates.txt");
    WriteTextureStageStatesFile(folder + "\\TextureStageStates.txt");
    WriteMatricesFile(folder + "\\Matrices.txt");
    SaveStageTextures(folder);
    WriteMaterialFile(folder + "\\Material.txt");
    WriteShadersFile(folder + "\\Shaders.txt");
}

// Writes one line per row of kRenderStates, such as "CullMode = Back", reading from the device and
// not from the cache.
void WriteRenderStatesFile(const std::string& path)
{
    IDirect3DDevice9* pDevice = Device();
    // The device is tested first, so no empty file is left behind when there is none.
    const FilePtr pFile = pDevice ? CreateTextFile(path) : nullptr;
    if (!pFile)
        return;
    for (const TDumpedState& state : kRenderStates)
    {
        // Starts at 0 so that a failed query, as on a pure device, prints a defined value.
        DWORD nValue = 0;
        pDevice->GetRenderState(static_cast<D3DRENDERSTATETYPE>(state.nState), &nValue);
        std::fprintf(pFile.get(), "%s = %s\n", state.pszName, GetRenderStateValueText(state.nState, nValue).c_str());
    }
}

// Writes a heading for each stage and below it one indented line per row of kTextureStageStates.
void WriteTextureStageStatesFile(const std::string& path)
{
    IDirect3DDevice9* pDevice = Device();
    const FilePtr pFile = pDevice ? CreateTextFile(path) : nullptr;
    if (!pFile)
        return;
    for (unsigned nStage = 0; nStage < kDumpedStages; ++nStage)
    {
        std::fprintf(pFile.get(), "Stage: %u\n", nStage);
        for (const TDumpedState& state : kTextureStageStates)
        {
            DWORD nValue = 0;
            pDevice->GetTextureStageState(nStage, static_cast<D3DTEXTURESTAGESTATETYPE>(state.nState), &nValue);
            std::fprintf(pFile.get(), "\t%s = %s\n", state.pszName,
                         GetTextureStageStateValueText(state.nState, nValue).c_str());
        }
    }
}

// Reads the transforms from the state cache, so unlike the other text writers it does not ask for
// the device.
void WriteMatricesFile(const std::string& path)
{
    const FilePtr pFile = CreateTextFile(path);
    if (!pFile)
        return;
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    const auto write = [&](const char* pszHeading, D3DTRANSFORMSTATETYPE kind)
    {
        std::fprintf(pFile.get(), "%s", pszHeading);
        WriteMatrix(pFile.get(), *cache.GetTransform(kind));
    };
    write("World:\n", D3DTS_WORLD);
    write("View:\n", D3DTS_VIEW);
    write("Projections:\n", D3DTS_PROJECTION);
    // The eight texture transforms have consecutive numbers from D3DTS_TEXTURE0, so adding the
    // index selects the stage. The headings run from Texture00 to Texture07.
    for (int i = 0; i < 8; ++i)
        write(FormatString("Texture%02i:\n", i).c_str(), static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + i));
}

// Saves every level of the bound textures as a bitmap of its own, with stage, cube face and level
// in the file name.
void SaveStageTextures(const std::string& folder)
{
    IDirect3DDevice9* pDevice = Device();
    if (!pDevice)
        return;
    for (unsigned nStage = 0; nStage < kDumpedStages; ++nStage)
    {
        // GetTexture adds a reference. The smart pointer gives it back at the end of each round,
        // so the dump does not keep textures alive.
        ComPtr<IDirect3DBaseTexture9> pTexture;
        // The first stage without a texture ends the whole search, not just this round: with
        // textures on stages 0 and 2 only, stage 0 alone is saved.
        if (FAILED(pDevice->GetTexture(nStage, pTexture.GetAddressOf())) || !pTexture)
            return;
        const DWORD nLevels = pTexture->GetLevelCount();
        ComPtr<IDirect3DTexture9> pPlain;
        ComPtr<IDirect3DCubeTexture9> pCube;
        // The type decides which interface to ask for. Volume textures match neither branch and
        // are passed over.
        if (pTexture->GetType() == D3DRTYPE_TEXTURE && SUCCEEDED(pTexture.As(&pPlain)))
        {
            // Level 2 of the texture on stage 0 goes to Texture_0_2.bmp. A level whose surface
            // cannot be fetched is skipped and the others are still saved.
            for (DWORD nLevel = 0; nLevel < nLevels; ++nLevel)
            {
                ComPtr<IDirect3DSurface9> pSurface;
                if (SUCCEEDED(pPlain->GetSurfaceLevel(nLevel, pSurface.GetAddressOf())))
                    SaveSurfaceToBmp(pSurface.Get(), FormatString("%s\\Texture_%u_%u.bmp", folder.c_str(), nStage,
                                                                  static_cast<unsigned>(nLevel)));
            }
        }
        else if (pTexture->GetType() == D3DRTYPE_CUBETEXTURE && SUCCEEDED(pTexture.As(&pCube)))
        {
            // Each level yields six files, one per face, such as Texture_0_PosX_0.bmp.
            for (DWORD nLevel = 0; nLevel < nLevels; ++nLevel)
                for (int nFace = 0; nFace < 6; ++nFace)
                {
                    ComPtr<IDirect3DSurface9> pSurface;
                    if (SUCCEEDED(pCube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(nFace), nLevel,
                                                           pSurface.GetAddressOf())))
                        SaveSurfaceToBmp(pSurface.Get(),
                                         FormatString("%s\\Texture_%u_%s_%u.bmp", folder.c_str(), nStage,
                                                      kCubeFaceNames[nFace], static_cast<unsigned>(nLevel)));
                }
        }
    }
}

void WriteMaterialFile(const std::string& path)
{
    IDirect3DDevice9* pDevice = Device();
    const FilePtr pFile = pDevice ? CreateTextFile(path) : nullptr;
    if (!pFile)
        return;
    // Cleared first, so a failed query prints zeros and not leftover memory.
    D3DMATERIAL9 material = {};
    pDevice->GetMaterial(&material);
    WriteColour(pFile.get(), "Ambient", material.Ambient);
    WriteColour(pFile.get(), "Diffuse", material.Diffuse);
    WriteColour(pFile.get(), "Emissive", material.Emissive);
    WriteColour(pFile.get(), "Specular", material.Specular);
    std::fprintf(pFile.get(), "Power: %f\n", material.Power);
}

// Records only the addresses of the bound shaders, not their code. They show whether two dumps
// from one run used the same shader; a null pointer means none is bound.
void WriteShadersFile(const std::string& path)
{
    IDirect3DDevice9* pDevice = Device();
    const FilePtr pFile = pDevice ? CreateTextFile(path) : nullptr;
    if (!pFile)
        return;
    // The getters add a reference to the shader they return, which these pointers release when the
    // function ends.
    ComPtr<IDirect3DVertexShader9> pVertexShader;
    ComPtr<IDirect3DPixelShader9> pPixelShader;
    pDevice->GetVertexShader(pVertexShader.GetAddressOf());
    pDevice->GetPixelShader(pPixelShader.GetAddressOf());
    std::fprintf(pFile.get(), "VertexShader: 0x%p\n", static_cast<void*>(pVertexShader.Get()));
    std::fprintf(pFile.get(), "PixelShader: 0x%p\n", static_cast<void*>(pPixelShader.Get()));
}

// Expects 16 floats stored row by row and prints four lines of four. Element 12 opens the last
// line, where Direct3D matrices keep the translation.
void WriteMatrix(FILE* pFile, const float* pMatrix)
{
    for (int nRow = 0; nRow < 4; ++nRow)
    {
        for (int nColumn = 0; nColumn < 4; ++nColumn)
            std::fprintf(pFile, "%f ", pMatrix[nRow * 4 + nColumn]);
        std::fprintf(pFile, "\n");
    }
}

void SaveSurfaceToBmp(IDirect3DSurface9* pSurface, const std::string& fileName)
{
    // The two null pointers stand for no palette and no source rectangle, so the whole surface is
    // saved. The result is not passed on, so a failed save does not stop the dump.
    D3DXSaveSurfaceToFileA(fileName.c_str(), D3DXIFF_BMP, pSurface, nullptr, nullptr);
}

std::string GetRenderStateDumpName(DWORD nState)
{
    return DumpName(kRenderStates, nState);
}

// Formats any given value without asking the device, so it also works for stored values:
// D3DRS_FILLMODE with 3 gives "Solid".
std::string GetRenderStateValueText(DWORD nState, DWORD nValue)
{
    return ValueText(kRenderStates, nState, nValue);
}

std::string GetTextureStageStateDumpName(DWORD nType)
{
    return DumpName(kTextureStageStates, nType);
}

// Looks in the stage table only. Passing a render state number here would find an unrelated row or
// none.
std::string GetTextureStageStateValueText(DWORD nType, DWORD nValue)
{
    return ValueText(kTextureStageStates, nType, nValue);
}
