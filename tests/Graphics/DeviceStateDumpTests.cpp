// The device state dump's tables, and dumps of a real device.

#include <gtest/gtest.h>

#include <windows.h>

#include <d3d9.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/DeviceStateDump.h"
#include "Support/TestPaths.h"
#include "Support/SuiteDevice.h"

namespace
{
using Strings = std::vector<std::string>;

DWORD Bits(float fValue)
{
    DWORD nBits;
    std::memcpy(&nBits, &fValue, sizeof(nBits));
    return nBits;
}

// The file's lines, each of which must end in CR LF.
Strings ReadLines(const std::string& path)
{
    // Binary mode keeps Windows from turning CR LF into LF while reading, which would leave the
    // search below with nothing to find.
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses round the first iterator keep the line from being parsed as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Strings lines;
    size_t nStart = 0;
    // Each turn cuts the text from nStart up to the next break and then steps over both of its
    // characters. For "a\r\nb\r\n" this gives "a" and "b" and leaves nStart at 6, the length of
    // the text.
    for (size_t nBreak = text.find("\r\n"); nBreak != std::string::npos; nBreak = text.find("\r\n", nStart))
    {
        lines.push_back(text.substr(nStart, nBreak - nStart));
        nStart = nBreak + 2;
    }
    // Anything after the last break leaves nStart short of the end. A missing file reads as empty
    // text and passes this check with no lines, so callers must check the number of lines
    // themselves.
    EXPECT_EQ(nStart, text.size()) << path << " ends without CR LF";
    return lines;
}

using DeviceStateDumpDevice = SuiteDevice<>;
} // namespace

TEST(DeviceStateDumpNames, NamesAndValueTexts)
{
    struct Row
    {
        const char* name;
        std::string text;
        const char* expected;
    };
    // The texts are compared exactly, spelling included, since the dump writes these same names to
    // its files. A state with no entry gives "Undefined: " and its number, while a known state
    // with an unlisted value gives an empty text. The argument 0x12 is such a value: the texture
    // argument 2 combined with the modifier bit 0x10.
    const Row rows[] = {
        {"state 161", GetRenderStateDumpName(D3DRS_MULTISAMPLEANTIALIAS), "MultisampleAntialias"},
        {"state 162", GetRenderStateDumpName(D3DRS_MULTISAMPLEMASK), "MustisampleMask"},
        {"state 195", GetRenderStateDumpName(D3DRS_DEPTHBIAS), "DepthBias"},
        {"unlisted state", GetRenderStateDumpName(D3DRS_SCISSORTESTENABLE), "Undefined: 174"},
        {"stage 23", GetTextureStageStateDumpName(D3DTSS_BUMPENVLOFFSET), "BumpenvLoffSet"},
        {"unlisted type", GetTextureStageStateDumpName(D3DTSS_CONSTANT), "Undefined: 32"},
        {"bool", GetRenderStateValueText(D3DRS_ZENABLE, D3DZB_USEW), "True"},
        {"bool off", GetRenderStateValueText(D3DRS_COLORWRITEENABLE, 0), "False"},
        {"hex", GetRenderStateValueText(D3DRS_TEXTUREFACTOR, 0xFF00ABCD), "0xff00abcd"},
        {"float bits", GetRenderStateValueText(D3DRS_FOGEND, Bits(2.5f)), "2.500000"},
        {"vertex blend", GetRenderStateValueText(D3DRS_VERTEXBLEND, 256), "0Weights"},
        {"missing value", GetRenderStateValueText(D3DRS_CULLMODE, 7), ""},
        {"value of an unlisted state", GetRenderStateValueText(D3DRS_SCISSORTESTENABLE, 1), "Undefined: 174"},
        {"op", GetTextureStageStateValueText(D3DTSS_ALPHAOP, D3DTOP_LERP), "Lerp"},
        {"argument", GetTextureStageStateValueText(D3DTSS_RESULTARG, D3DTA_TEMP), "Temp"},
        {"argument with a modifier", GetTextureStageStateValueText(D3DTSS_COLORARG1, 0x12), ""},
        {"coordinate index", GetTextureStageStateValueText(D3DTSS_TEXCOORDINDEX, 0x10001), "0x00010001"},
        {"projected", GetTextureStageStateValueText(D3DTSS_TEXTURETRANSFORMFLAGS, 256), "Projected"},
        {"stage float", GetTextureStageStateValueText(D3DTSS_BUMPENVMAT10, Bits(-1.0f)), "-1.000000"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text, row.expected);
    }
}

TEST(DeviceStateDumpNames, FolderNamesStayInside)
{
    struct Row
    {
        const char* object;
        const char* folder;
    };
    // Slashes, backslashes, colons and pairs of dots become underscores character by character, so
    // "..\\..\\Windows" starts with six of them. A single dot, as in "Gate.Left", is kept. An
    // empty object name still gives a usable folder name, because the mesh and pass numbers follow
    // it.
    const Row rows[] = {
        {"Gargoyle01", "Gargoyle01_Mesh02_Pass00"},
        {"Gate.Left", "Gate.Left_Mesh02_Pass00"},
        {"..\\..\\Windows", "______Windows_Mesh02_Pass00"},
        {"a/../b", "a____b_Mesh02_Pass00"},
        {"C:\\x", "C__x_Mesh02_Pass00"},
        {"", "_Mesh02_Pass00"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.object);
        EXPECT_EQ(MakeDeviceStateDumpFolder(row.object, 2, 0), row.folder);
    }
}

TEST_F(DeviceStateDumpDevice, FreshDeviceDump)
{
    const std::string folder = TestPaths::FreshFolder("FreshDump");
    DumpDeviceState(folder);

    const Strings states = ReadLines(folder + "\\RenderStates.txt");
    // One line for each named render state. The size is asserted before the lines are indexed, so
    // a short file ends the test instead of reading past the vector.
    ASSERT_EQ(states.size(), 69u);
    EXPECT_EQ(states[0], "ZEnable = True");
    EXPECT_EQ(states[1], "FillMode = Solid");
    EXPECT_EQ(states[2], "ShadeMode = Gouraud");
    EXPECT_EQ(states[8], "CullMode = Back");
    EXPECT_EQ(states.back(), "BlendOp = Add");
    EXPECT_NE(std::find(states.begin(), states.end(), "MustisampleMask = 0xffffffff"), states.end());
    // The dump must walk the named states only; an unnamed one would appear as "Undefined: " and
    // its number.
    for (const std::string& line : states)
        EXPECT_EQ(line.find("Undefined"), std::string::npos) << line;

    const Strings stages = ReadLines(folder + "\\TextureStageStates.txt");
    ASSERT_EQ(stages.size(), 8u * 18u);
    EXPECT_EQ(stages[0], "Stage: 0");
    EXPECT_EQ(stages[1], "\tColorOp = Modulate");
    EXPECT_EQ(stages[18], "Stage: 1");
    EXPECT_EQ(stages[19], "\tColorOp = Disable");
    EXPECT_EQ(stages[143], "\tResultArg = Current");

    const Strings matrices = ReadLines(folder + "\\Matrices.txt");
    ASSERT_EQ(matrices.size(), 11u * 5u);
    EXPECT_EQ(matrices[0], "World:");
    // Each number is followed by a space, the last one in the row as well.
    EXPECT_EQ(matrices[1], "1.000000 0.000000 0.000000 0.000000 ");
    EXPECT_EQ(matrices[10], "Projections:");
    EXPECT_EQ(matrices[15], "Texture00:");
    EXPECT_EQ(matrices[50], "Texture07:");

    const Strings material = ReadLines(folder + "\\Material.txt");
    ASSERT_EQ(material.size(), 5u);
    EXPECT_EQ(material[0], "Ambient: R:0.000000 G:0.000000 B:0.000000 A:0.000000");
    EXPECT_EQ(material[4], "Power: 0.000000");

    const Strings shaders = ReadLines(folder + "\\Shaders.txt");
    ASSERT_EQ(shaders.size(), 2u);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    // The address after it differs from run to run and is left out.
    EXPECT_EQ(shaders[0].rfind("VertexShader: 0x", 0), 0u) << shaders[0];
    EXPECT_EQ(shaders[1].rfind("PixelShader: 0x", 0), 0u) << shaders[1];
    EXPECT_TRUE(TestPaths::FileNames(folder, "*.bmp").empty());
}

TEST_F(DeviceStateDumpDevice, StageTexturesAsBitmaps)
{
    IDirect3DDevice9* pDevice = m_pDevice;
    ComPtr<IDirect3DTexture9> pTexture;
    // The three levels are 16, 8 and 4 texels wide, and each should become a file of its own.
    ASSERT_HRESULT_SUCCEEDED(
        pDevice->CreateTexture(16, 16, 3, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pTexture.GetAddressOf(), nullptr));
    ComPtr<IDirect3DCubeTexture9> pCube;
    ASSERT_HRESULT_SUCCEEDED(
        pDevice->CreateCubeTexture(256, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, pCube.GetAddressOf(), nullptr));

    // Stage 0 has no texture, so nothing is looked at.
    pDevice->SetTexture(1, pTexture.Get());
    std::string folder = TestPaths::FreshFolder("StageOneOnly");
    SaveStageTextures(folder);
    EXPECT_TRUE(TestPaths::FileNames(folder, "*.bmp").empty());

    // With a texture on stage 0 the walk goes on to stage 1, whose texture has been bound all
    // along.
    pDevice->SetTexture(0, pCube.Get());
    folder = TestPaths::FreshFolder("CubeAndLevels");
    SaveStageTextures(folder);
    // A cube map's file names carry the face before the level, a flat texture's only the level.
    // Six faces of one level and three levels of one texture make nine files.
    EXPECT_EQ(TestPaths::FileNames(folder, "*.bmp"),
              (std::set<std::string>{"Texture_0_PosX_0.bmp", "Texture_0_NegX_0.bmp", "Texture_0_PosY_0.bmp",
                                     "Texture_0_NegY_0.bmp", "Texture_0_PosZ_0.bmp", "Texture_0_NegZ_0.bmp",
                                     "Texture_1_0.bmp", "Texture_1_1.bmp", "Texture_1_2.bmp"}));
}
