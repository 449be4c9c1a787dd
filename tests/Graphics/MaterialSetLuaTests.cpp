// The Lua libraries of the shipped set, function by function: what each
// writes assembles inside a minimal shader, its elements are XML, and the
// same input always gives the same text.

#include <gtest/gtest.h>

#include <d3dx9.h>
#include <tinyxml.h>

#include <string>
#include <vector>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/ResourceStorage.h"
#include "Graphics/Effects/LuaMetaText.h"
#include "Graphics/Effects/LuaScriptHost.h"
#include "Support/LogCapture.h"

namespace
{
// Runs Lua snippets through CLuaMetaText and checks the text they print. Each entry of kRows goes
// between a shared prologue, which makes a vertex and a pixel shader and a link between them, and
// an epilogue that prints vertex code, pixel code and XML elements with '@@' between. The first
// test generates each text twice, compares the two, and hands the parts to the D3DX assembler and
// to TinyXML. The second compares the exact output of small helpers, without prologue or epilogue.
constexpr const char* kPrologue =
    "<lua>require('Utils', 'PhotoshopMathFP.lua', 'BumpVS', 'BumpPS', 'EnvironmentBumpVS', "
    "'EnvironmentBumpPS', 'ExpHeightFog')\n"
    "local vs, ps = Utils.Shader('vs_3_0'), Utils.Shader('ps_3_0')\n"
    "local link = Utils.Link(vs, ps)\n"
    "local function In(kind) return kind == 'ps' and ps:Temp() or vs:Temp() end\n";
// The order of the parts is what the first test relies on when it splits the text. The leading
// newline is needed too: the last row ends in 'end', which would otherwise join with 'print' into
// one name.
constexpr const char* kEpilogue =
    "\nprint(vs:Code(), '@@', ps:Code(), '@@', vs:Elements(), ps:Elements(), ps:Stages())</lua>";

// Gives an empty string on success and the assembler's message on failure, so that a comparison
// with "" shows the reason. Without a message buffer it gives 'failed', which keeps a failure from
// looking like success.
std::string Assembled(const std::string& code)
{
    ComPtr<ID3DXBuffer> pCode, pErrors;
    const HRESULT hr = D3DXAssembleShader(code.c_str(), UINT(code.size()), nullptr, nullptr, 0, pCode.GetAddressOf(),
                                          pErrors.GetAddressOf());
    if (SUCCEEDED(hr) && pCode)
        return "";
    return pErrors ? std::string(static_cast<const char*>(pErrors->GetBufferPointer())) : "failed";
}

class MaterialSetLua : public testing::Test
{
protected:
    void SetUp() override { ConfigureMetaEffectHost(m_Host, &m_Resources); }

    // One update of the text's blocks.
    std::string Generated(const std::string& text)
    {
        // A new text object for each call, so two runs of one snippet share the host and its
        // resources and nothing else from here.
        CLuaMetaText meta;
        meta.SetHost(&m_Host);
        meta.SetText(text.data(), text.size());
        meta.Prepare();
        // The second member of the returned pair is the generated text; the first is not looked
        // at.
        return meta.Update({}).second;
    }
    std::string Run(const std::string& code) { return Generated(kPrologue + code + kEpilogue); }

    // Declared before the host, which is configured with its address, so it is destroyed after the
    // host.
    Storage::CResourceStorage m_Resources;
    LuaScriptHost m_Host;
};

// One snippet for the prologue's environment: vs, ps, link and In are already defined when its
// code runs. The name serves to tell which row failed.
struct Row
{
    const char* pszName;
    const char* pszCode;
};

// In('ps') hands a row a temporary it has not written. That is enough as an input, because the
// text is assembled and never executed. The first row also asserts in Lua that asking twice for
// the same constant gives an equal result.
const Row kRows[] = {
    {"Utils.Shader",
     "local c = vs:Constant('WorldMatrix', 'Matrix')\n"
     "assert(vs:Constant('WorldMatrix', 'Matrix') == c)\n"
     "local a = vs:Constant('LightPosition', 'Float4Array', 4)\n"
     "vs:Op('mov o0, ' .. vs:Def(0.5, 0.00001, -2, 1e6), 'm4x4 o0, ' .. Utils.InputPosition(vs) .. ', ' .. c)\n"
     "local s = Utils.MapSampler(ps, '2d', 'Diffuse')\n"
     "local cube = ps:Sampler('cube', 'Environment', {'AddressU', 'Clamp'})\n"
     "local r = ps:Temp()\n"
     "ps:Op('texld ' .. r .. ', ' .. r .. ', ' .. s, 'texld ' .. r .. ', ' .. r .. ', ' .. cube,"
     " 'mov oC0, ' .. r)"},
    {"Utils.Link", "local o, v = link:Value()\nlocal o2, v2 = link:Value('.xy')\n"
                   "vs:Op('mov ' .. o .. ', ' .. Utils.InputNormal(vs), 'mov ' .. o2 .. '.xy, ' .. "
                   "Utils.InputTexCoord(vs, 3))\n"
                   "ps:Op('add oC0, ' .. v .. ', ' .. v2 .. '.xyxy')"},
    {"Utils.InputTexCoord all sets", "for set = 0, 3 do vs:Op('mov o0, ' .. Utils.InputTexCoord(vs, set)) end\n"
                                     "Utils.InputTexCoord(vs, 2)\n"
                                     "local t, b = Utils.InputTangentFrame(vs)\nvs:Op('add o0, ' .. t .. ', ' .. b)"},
    {"BumpVS.Position Normal MapTexCoord",
     "local p = BumpVS.Position(vs)\nlocal n = BumpVS.Normal(vs)\n"
     "local o = link:Value()\nBumpVS.MapTexCoord(vs, o, 'xy', 'Diffuse', 0)\n"
     "BumpVS.MapTexCoord(vs, o, 'zw', 'Light', 3)\nvs:Op('add o0, ' .. p .. ', ' .. n)"},
    {"BumpVS.Lighting one light", "local p = BumpVS.Position(vs)\n"
                                  "vs:Op('mov o1, ' .. BumpVS.Lighting(vs, p, BumpVS.Normal(vs), 1))"},
    {"BumpVS.Lighting four lights", "local p = BumpVS.Position(vs)\n"
                                    "vs:Op('mov o1, ' .. BumpVS.Lighting(vs, p, BumpVS.Normal(vs), 4))"},
    {"BumpVS.TangentLight", "local p = BumpVS.Position(vs)\nlocal t, b = BumpVS.TangentFrame(vs)\n"
                            "local o = link:Value()\nBumpVS.TangentLight(vs, o, p, BumpVS.Normal(vs), t, b)"},
    {"BumpPS.Normal LightPass", "local s = Utils.MapSampler(ps, '2d', 'Bump')\nlocal uv, texel = In('ps'), In('ps')\n"
                                "local n = BumpPS.Normal(ps, s, uv)\nlocal c = ps:Temp()\n"
                                "BumpPS.LightPass(ps, c, texel, n, In('ps'))\nps:Op('mov oC0, ' .. c)"},
    {"EnvironmentBumpVS", "local p = BumpVS.Position(vs)\nlocal a, b, c = link:Value('.xyz'), link:Value('.xyz'), "
                          "link:Value('.xyz')\n"
                          "EnvironmentBumpVS.Reflection(vs, a, p, BumpVS.Normal(vs))\n"
                          "EnvironmentBumpVS.ToEye(vs, b, p)\nEnvironmentBumpVS.CubeAxes(vs, c, p)"},
    {"EnvironmentBumpPS.Add", "local c = ps:Temp()\nEnvironmentBumpPS.Add(ps, c, ps:Sampler('cube', 'Environment'), "
                              "In('ps'), Utils.MapSampler(ps, '2d', 'EnvironmentAlpha'), In('ps'))\n"
                              "ps:Op('mov oC0, ' .. c)"},
    {"EnvironmentBumpPS.BumpedReflection",
     "local r = EnvironmentBumpPS.BumpedReflection(ps, In('ps'), In('ps'), In('ps'), In('ps'), In('ps'))\n"
     "ps:Op('texld ' .. r .. ', ' .. r .. ', ' .. ps:Sampler('cube', 'Environment'), 'mov oC0, ' .. r)"},
    {"ExpHeightFog.Blend", "local a, b = ExpHeightFog.Vertex(vs, link, BumpVS.Position(vs))\nlocal c = ps:Temp()\n"
                           "ExpHeightFog.Blend(ps, c, a, b)\nps:Op('mov oC0, ' .. c)"},
    {"ExpHeightFog.Attenuate", "local a, b = ExpHeightFog.Vertex(vs, link, BumpVS.Position(vs))\n"
                               "local c = ps:Temp()\nExpHeightFog.Attenuate(ps, c, a, b)\nps:Op('mov oC0, ' .. c)"},
    {"PhotoshopMathFP modes 0 to 6", "for mode = 0, 6 do local d = ps:Temp()\n"
                                     "PhotoshopMathFP.Blend(ps, mode, d, In('ps'), In('ps'))\n"
                                     "ps:Op('mov oC0, ' .. d) end"},
};

TEST_F(MaterialSetLua, EveryFunctionAssemblesAndRepeatsItsText)
{
    LogCapture log;
    for (const Row& row : kRows)
    {
        SCOPED_TRACE(row.pszName);
        const std::string text = Run(row.pszCode);
        // The second run uses the same host, so a counter or name left over from the first would
        // change the text and show here.
        EXPECT_EQ(Run(row.pszCode), text);
        const size_t nFirst = text.find("@@");
        const size_t nSecond = text.find("@@", nFirst + 2);
        // One check covers both markers: if there is none, nFirst is npos, nFirst + 2 wraps round
        // to 1, and the second search fails as well.
        ASSERT_NE(nSecond, std::string::npos) << text;
        const std::string vs = text.substr(0, nFirst);
        // For 'A@@B@@C' nFirst is 1 and nSecond 4: the pixel part starts at 3 with length 4 - 1 -
        // 2 = 1, and the elements start at 6.
        const std::string ps = text.substr(nFirst + 2, nSecond - nFirst - 2);
        EXPECT_EQ(Assembled(vs), "") << vs;
        EXPECT_EQ(Assembled(ps), "") << ps;
        TiXmlDocument document;
        // The elements have no common parent, so they get one to form a document with a single
        // root. It also gives TinyXML something to parse when a row prints no elements, as it
        // reports an empty document as an error.
        document.Parse(("<Pass>" + text.substr(nSecond + 2) + "</Pass>").c_str());
        EXPECT_FALSE(document.Error()) << document.ErrorDesc() << "\n" << text;
    }
    // Checked once after the loop, so a message from any row fails the test, but without that
    // row's name.
    EXPECT_EQ(log.Text(), "");
}

TEST_F(MaterialSetLua, ElementsNumbersAndLayouts)
{
    // Expected texts are exact. Numbers such as 0.00001 and 1e6 have to come out without an
    // exponent, and CoordinateSet gives 1 for 1 but 0 for 65536, -1 and nil, which reads as
    // '1000'.
    const struct
    {
        const char* pszCode;
        // print puts nothing between its arguments: 'c6' and 'v0' are expected as 'c6v0', and the
        // Number row prints its own spaces.
        const char* pszExpected;
    } rows[] = {
        {"print(Utils.Element('Register', {'Number', 2, 'Type', 'Float2'}))",
         "<Register Number=\"2\" Type=\"Float2\"/>"},
        {"print(Utils.Wrap('Name', 'X') .. Utils.Open('Pass') .. Utils.Close('Pass'))", "<Name>X</Name><Pass></Pass>"},
        {"print(Utils.RenderState('ZFunc', 'LessEqual'))", "<RenderState State=\"ZFunc\" Value=\"LessEqual\"/>\r\n"},
        {"print(Utils.Offset('c4', 2), Utils.Offset('v0', 0))", "c6v0"},
        {"print(Utils.Number(2), ' ', Utils.Number(0.00001), ' ', Utils.Number(-1.5), ' ', Utils.Number(1e6))",
         "2 0.00001 -1.5 1000000"},
        {"print(Utils.CoordinateSet(1), Utils.CoordinateSet(65536), Utils.CoordinateSet(-1), Utils.CoordinateSet(nil))",
         "1000"},
        {"print(Utils.Declaration(2, false))",
         "<Declaration><Stream><Register Number=\"0\" Type=\"Float3\" Semantics=\"Position\"/>"
         "<Register Number=\"1\" Type=\"Float3\" Semantics=\"Normal\"/>"
         "<Register Number=\"2\" Type=\"Float2\" Semantics=\"TexCoord\"/>"
         "<Register Number=\"3\" Type=\"Float2\" Semantics=\"TexCoord\"/></Stream></Declaration>"},
        {"print(Utils.Declaration(1, true))",
         "<Declaration><Stream><Register Number=\"0\" Type=\"Float3\" Semantics=\"Position\"/>"
         "<Register Number=\"1\" Type=\"Float3\" Semantics=\"Normal\"/>"
         "<Register Number=\"2\" Type=\"Float2\" Semantics=\"TexCoord\"/></Stream>"
         "<Stream><Register Number=\"6\" Type=\"Float4\" Semantics=\"Tangent\"/>"
         "<Register Number=\"7\" Type=\"Float4\" Semantics=\"Binormal\"/></Stream></Declaration>"},
    };
    for (const auto& row : rows)
    {
        // The whole output has to match, down to the line ending that follows the RenderState
        // element. These rows use Utils alone, so no shader is made for them.
        EXPECT_EQ(Generated(std::string("<lua>require('Utils')\n") + row.pszCode + "</lua>"), row.pszExpected)
            << row.pszCode;
    }
}
} // namespace
