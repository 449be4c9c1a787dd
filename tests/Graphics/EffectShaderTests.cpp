// Shader elements of effect files without drawing: constant registers, the
// generated HLSL declarations, vertex declarations, error reports, and
// shader creation on the recording device.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "EffectTestSupport.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/ComPtr.h"
#include "Support/RecordingDevice.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace
{
// Feeds short effect documents to EffectLoader while a recording device stands in the device state
// cache, then checks the resulting pass, the loader's messages and the device calls. The fixture's
// Load wraps the text of one pass into a one-technique effect and replaces the previous effect.
// The loader lives on, so its messages and generated declarations can be read afterwards. Tests
// that need two techniques, or expect one to be dropped, build their own document with a local
// effect and loader. Error formatting is tested without the fixture, since it works on two strings
// alone.
constexpr const char* kVertexCode = "<Code>vs_1_1\ndcl_position v0\nmov oPos, v0\n</Code>";
// Complete ps_2_0 text that assembles by itself, so a test using it sees only the failures it sets
// up elsewhere.
constexpr const char* kPixelCode = "<Code>ps_2_0\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n</Code>";

// Each test gets a new fixture object, so call counts and forced results on the device never carry
// over from another test.
class EffectShaders : public testing::Test
{
protected:
    // The loader is never handed a device. It reaches m_Device through this cache, so the cache
    // must be set before the first Load.
    void SetUp() override { CDeviceStateCache::Instance().SetDevice(&m_Device); }
    // Runs before the members are destroyed, so the cache does not keep a pointer to a dead
    // m_Device.
    void TearDown() override { CDeviceStateCache::Instance().SetDevice(nullptr); }

    // The pass's text inside one technique; the loader stays for inspection.
    bool Load(const std::string& pass)
    {
        // The technique and the pass carry no names, so tests reach them by index.
        const std::string text =
            "<Effect><Name>AH.Shaders</Name><Technique><Pass>" + pass + "</Pass></Technique></Effect>";
        // Starts from an empty effect. A test that calls Load in a loop then finds the newest pass
        // at index 0, not one from an earlier round.
        m_Effect = Effect();
        // True does not mean that every element was accepted: refused constants and shaders still
        // load and only leave messages. The messages belong to the latest call, which the tests
        // that load repeatedly rely on.
        return m_Loader.Load(text.data(), text.size(), m_Effect);
    }
    // Needs a technique that survived loading, so tests assert Load first.
    const Pass& FirstPass() const { return m_Effect.GetTechnique(0).GetPass(0); }
    // Lists the first register of each constant in the order of the entries, which is document
    // order and not register order.
    std::vector<uint32_t> Registers(bool bVertex) const
    {
        std::vector<uint32_t> registers;
        for (const Pass::ConstantEntry& entry :
             bVertex ? FirstPass().GetVertexShaderConstants() : FirstPass().GetPixelShaderConstants())
            registers.push_back(entry.nRegister);
        return registers;
    }

    // Declared before m_Effect and so destroyed after it: the shaders and declarations an effect
    // holds are released while the device still exists.
    RecordingDevice m_Device;
    EffectLoader m_Loader;
    Effect m_Effect;
};

// A constant without Register continues after the previous one, even when that one had an explicit
// register. Vertex and pixel constants count separately.
TEST_F(EffectShaders, ConstantsTakeRegistersInOrder)
{
    // Type is matched without regard to case, which the second constant checks with a lower-case
    // matrix.
    ASSERT_TRUE(Load("<VertexShaderConstant Type='Matrix' Value='Variable:WorldViewProjectionMatrix'/>"
                     "<VertexShaderConstant Type='matrix' Value='Variable:WorldMatrix'/>"
                     "<VertexShaderConstant Type='Float4' Value='Variable:SceneSizeFog'/>"
                     "<VertexShaderConstant Register='30' Type='Float4' Value='(1, 4000, 0.001, 0)'/>"
                     "<VertexShaderConstant Type='Float4' Value='Variable:Next'/>"
                     "<VertexShaderConstant Register='10' Type='MatrixArray4x3' ArraySize='70' "
                     "Value='Variable:BoneMatrices' Params='Bones'/>"
                     "<VertexShaderConstant Type='Float4Array' ArraySize='1' Value='Variable:One'/>"
                     "<VertexShaderConstant Type='Float4Array' ArraySize='8' Value='Variable:Eight'/>"
                     "<PixelShaderConstant Type='Float4' Value='Variable:Tint' ParamX='R' ParamW='A'/>"));
    // The streamed text is evaluated only when the check fails, so index 0 is never read from an
    // empty list.
    EXPECT_TRUE(m_Loader.GetMessages().empty()) << m_Loader.GetMessages()[0];
    // A matrix takes four registers: c0, c4, then c8 for the vector. Register 30 moves the count,
    // so Next gets c31. Register 10 moves it back, and 70 matrices of three registers fill c10 to
    // c219, which puts One at c220 and Eight at c221.
    EXPECT_THAT(Registers(true), ElementsAre(0u, 4u, 8u, 30u, 31u, 10u, 220u, 221u));
    EXPECT_THAT(Registers(false), ElementsAre(0u));
    // The literal at c30 gets no line, as it has no variable name for the shader to use. Lines
    // follow document order, so c31 stands before c10. An array of size 1 is declared as a plain
    // float4, without brackets.
    EXPECT_EQ(m_Loader.MakeVertexShaderDeclarations("body"), "float4x4 WorldViewProjectionMatrix : register(c0);\n"
                                                             "float4x4 WorldMatrix : register(c4);\n"
                                                             "float4 SceneSizeFog : register(c8);\n"
                                                             "float4 Next : register(c31);\n"
                                                             "float4x3 BoneMatrices[70] : register(c10);\n"
                                                             "float4 One : register(c220);\n"
                                                             "float4 Eight[8] : register(c221);\n"
                                                             "body");

    const Pass& pass = FirstPass();
    // Index 3 is the fourth vertex constant, the literal with Register 30.
    const Pass::ConstantEntry& literal = pass.GetVertexShaderConstants()[3];
    EXPECT_EQ(literal.nCount, 0u);
    EXPECT_EQ(literal.pVariable->GetKind(), kEffectVariableVector);
    EXPECT_EQ(literal.pVariable->GetVector()[1], 4000.0f);
    // Literals share a fixed name instead of one from the document.
    EXPECT_EQ(literal.pVariable->GetName(), "LocalVertexShaderConstant");
    const Pass::ConstantEntry& bones = pass.GetVertexShaderConstants()[5];
    EXPECT_EQ(bones.type, kShaderConstantMatrixArray4x3);
    // The count is in registers, not matrices: 70 * 3 = 210. The variable behind it is a vector
    // array of the same length.
    EXPECT_EQ(bones.nCount, 210u);
    EXPECT_EQ(bones.pVariable->GetArraySize(), 210u);
    EXPECT_EQ(bones.pVariable->GetKind(), kEffectVariableVectorArray);
    const TechniqueVariable& boneEntry = m_Effect.GetTechnique(0).GetVariables().at("BoneMatrices");
    // Params sets ParamX and ParamW alike. Joining the two strings checks both in one comparison.
    EXPECT_EQ(boneEntry.ParamX + boneEntry.ParamW, "BonesBones");
    const TechniqueVariable& tint = m_Effect.GetTechnique(0).GetVariables().at("Tint");
    // The separators show which part is empty: ParamY was not given and stays blank between R and
    // A.
    EXPECT_EQ(tint.ParamX + "|" + tint.ParamY + "|" + tint.ParamW, "R||A");
}

// A refused constant costs neither the pass nor the load. It leaves one message and no entry.
TEST_F(EffectShaders, RefusedConstantsGiveOneMessageEach)
{
    // The range rows show the arithmetic: two matrices from c250 need eight registers and end at
    // c257, beyond the vertex limit c255. Pixel constants end at c223. The huge ArraySize is cut
    // to 1048576 registers before the range check, so the report ends at c1048575 instead of a
    // wrapped number.
    const struct
    {
        const char* pszConstant;
        const char* pszMessage;
    } rows[] = {
        {"<VertexShaderConstant Type='Float3' Value='Variable:X'/>",
         "Error in VertexShaderConstant->Type: Find Float3; Expected \"Matrix\", \"Float4\", \"MatrixArray\", "
         "\"MatrixArray4x3\" or \"Float4Array\"\n"},
        {"<PixelShaderConstant Register='c4' Type='Float4' Value='Variable:X'/>",
         "Error in PixelShaderConstant->Register: Find c4; Expected Integer\n"},
        {"<VertexShaderConstant Type='Float4' Value='1, 2, 3, 4'/>",
         "Error in VertexShaderConstant->Value: Find 1, 2, 3, 4; Expected variable or vector\n"},
        {"<VertexShaderConstant Register='250' Type='MatrixArray' ArraySize='2' Value='Variable:X'/>",
         "Error in VertexShaderConstant->Register: c250 to c257 is outside c0 to c255\n"},
        {"<PixelShaderConstant Register='-2' Type='Float4' Value='Variable:X'/>",
         "Error in PixelShaderConstant->Register: c-2 to c-2 is outside c0 to c223\n"},
        {"<VertexShaderConstant Type='Float4Array' ArraySize='99999999999' Value='Variable:X'/>",
         "Error in VertexShaderConstant->Register: c0 to c1048575 is outside c0 to c255\n"},
        {"<VertexShaderConstant Value='Variable:X'/>", "Error: VertexShaderConstant without \"Type\"; left out."},
    };
    for (const auto& row : rows)
    {
        // Names the failing row, as all rows share the checks below.
        SCOPED_TRACE(row.pszConstant);
        ASSERT_TRUE(Load(row.pszConstant));
        // Exactly one message: it fails on a second report and on one left over from the previous
        // row.
        EXPECT_THAT(m_Loader.GetMessages(), ElementsAre(row.pszMessage));
        // Both lists are checked, whichever kind of constant the row holds.
        EXPECT_TRUE(FirstPass().GetVertexShaderConstants().empty());
        EXPECT_TRUE(FirstPass().GetPixelShaderConstants().empty());
    }
}

// Samplers and constants use separate registers, so the first constant is still c0 after two
// samplers.
TEST_F(EffectShaders, PixelDeclarationsNameTheSamplersBeforeTheConstants)
{
    // The sampler register is the index of the stage: the first Stage gives s0, the second s1.
    ASSERT_TRUE(Load("<Stage><Texture Value='Variable:DiffuseMap'/></Stage>"
                     "<Stage><Texture Value='Variable:LightMap'/></Stage>"
                     "<PixelShaderConstant Type='Float4' Value='Variable:Tint'/>"));
    // A blank line closes each of the two groups before the body.
    EXPECT_EQ(m_Loader.MakePixelShaderDeclarations("body"), "sampler DiffuseMap : register(s0);\n"
                                                            "sampler LightMap : register(s1);\n"
                                                            "\n"
                                                            "float4 Tint : register(c0);\n"
                                                            "\n"
                                                            "body");
}

// Offsets restart at 0 in each stream, and a repeated semantic gets the next usage index. The
// faulty registers come last, so the offsets expected for the good ones do not depend on how
// faults are handled.
TEST_F(EffectShaders, DeclarationsNumberUsagesAndOffsetsPerStream)
{
    ASSERT_TRUE(Load("<VertexShader><Declaration>"
                     "<Stream><Register Number='0' Type='Float3' Semantics='Position'/>"
                     "<Register Number='1' Type='Float3' Semantics='Normal'/>"
                     "<Register Number='2' Type='Float2' Semantics='TexCoord'/>"
                     "<Register Number='3' Type='Float2' Semantics='TexCoord'/></Stream>"
                     "<Stream><Register Number='4' Type='Float4' Semantics='Tangent'/>"
                     "<Register Number='5' Type='Float4' Semantics='Binormal'/>"
                     "<Register Number='6' Type='Float5' Semantics='Fog'/>"
                     "<Register Number='x' Type='Float4' Semantics='Color'/>"
                     "<Register Number='7' Type='Float4'/></Stream>"
                     "</Declaration>" +
                     std::string(kVertexCode) + "</VertexShader>"));
    // Three faulty registers give four messages, because the sixth has both an unknown type and an
    // unknown semantic and each is reported.
    EXPECT_THAT(m_Loader.GetMessages(),
                ElementsAre("Error in Declaration->Stream->Register->Type: Find Float5; Expected one of: COLOR, "
                            "FLOAT1, FLOAT2, FLOAT3, FLOAT4, SHORT2, SHORT4, UBYTE4\n",
                            "Error in Declaration->Stream->Register->Semantic: Find Fog; Expected one of: "
                            "BINORMAL, BLENDINDICES, BLENDWEIGHT, COLOR, NORMAL, POSITION, TANGENT, TEXCOORD\n",
                            "Error in Declaration->Stream->Register->Number: Find x; Expected Integer\n",
                            "Error in Declaration->Stream->Register->Semantics: empty value\n"));
    // The shader is still created from the registers that were understood.
    ASSERT_EQ(FirstPass().GetVertexShaders().size(), 1u);
    IDirect3DVertexDeclaration9* pDeclaration = FirstPass().GetVertexShaders()[0].pDeclaration.Get();
    ASSERT_NE(pDeclaration, nullptr);
    D3DVERTEXELEMENT9 elements[16];
    // Passed in as the room in the array and overwritten with the number of elements.
    UINT nCount = 16;
    ASSERT_TRUE(SUCCEEDED(pDeclaration->GetDeclaration(elements, &nCount)));
    // Six accepted registers and the end marker.
    ASSERT_EQ(nCount, 7u);
    // Columns are stream, offset, type, usage and usage index. In stream 0 the two Float3 take 12
    // bytes each and the first Float2 takes 8, giving offsets 0, 12, 24 and 32. In stream 1 the
    // Float4 takes 16, so Binormal starts at 16.
    const uint32_t expected[6][5] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},  {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0}, {0, 32, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 1},
        {1, 0, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_TANGENT, 0},   {1, 16, D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_BINORMAL, 0},
    };
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(elements[i].Stream, expected[i][0]);
        EXPECT_EQ(elements[i].Offset, expected[i][1]);
        EXPECT_EQ(elements[i].Type, expected[i][2]);
        EXPECT_EQ(elements[i].Usage, expected[i][3]);
        EXPECT_EQ(elements[i].UsageIndex, expected[i][4]);
    }
    // Stream 0xFF is how Direct3D marks the end of a declaration.
    EXPECT_EQ(elements[6].Stream, 0xFF);
    // Fog and Color are recorded as semantics too: an unknown name needs
    // the position.
    EXPECT_EQ(FirstPass().GetNeededComponents(), (1u << kComponentPosition) | (1u << kComponentNormal) |
                                                     (1u << kComponentTexCoord) | (1u << kComponentTangent) |
                                                     (1u << kComponentBinormal));
}

// Vertex code needs a declaration that comes before it. Without one the whole technique goes, not
// just the shader.
TEST_F(EffectShaders, CodeBeforeAnyDeclarationDropsTheTechnique)
{
    // Technique B is empty on purpose: it must survive the loss of A and move up to index 0.
    const std::string text =
        std::string("<Effect><Name>AH.NoDecl</Name><Technique><Name>A</Name><Pass><VertexShader>") + kVertexCode +
        "</VertexShader></Pass></Technique><Technique><Name>B</Name></Technique></Effect>";
    Effect effect;
    EffectLoader loader;
    // Losing one technique still counts as a successful load.
    EXPECT_TRUE(loader.Load(text.data(), text.size(), effect));
    ASSERT_EQ(effect.GetTechniqueCount(), 1);
    EXPECT_EQ(effect.GetTechnique(0).GetName(), "B");
    EXPECT_THAT(loader.GetMessages(),
                ElementsAre("Effect AH.NoDecl: Failed to create vertex declaration: no Declaration before the Code\n"));
    // The fault is found before the device is asked for anything.
    EXPECT_EQ(m_Device.CountOf("CreateVertexDeclaration"), 0u);
}

// Here the text assembles and the device refuses it, which drops the technique. Text that does not
// build leaves its technique in place, as a later test shows.
TEST_F(EffectShaders, ARefusedPixelShaderDropsOnlyItsTechnique)
{
    // Must be set before the load, since shaders are created while loading.
    m_Device.SetResult("CreatePixelShader", D3DERR_OUTOFVIDEOMEMORY);
    const std::string text = std::string("<Effect><Name>AH.Refused</Name>"
                                         "<Technique><Name>Shaded</Name><Pass><PixelShader>") +
                             kPixelCode +
                             "</PixelShader></Pass></Technique>"
                             "<Technique><Name>Fixed</Name><Pass/></Technique></Effect>";
    Effect effect;
    EffectLoader loader;
    EXPECT_TRUE(loader.Load(text.data(), text.size(), effect));
    ASSERT_EQ(effect.GetTechniqueCount(), 1);
    // Fixed has no shader, so the forced failure never touches it.
    EXPECT_EQ(effect.GetTechnique(0).GetName(), "Fixed");
    EXPECT_THAT(loader.GetMessages(),
                ElementsAre("Effect AH.Refused: Failed to create pixel shader: D3DERR_OUTOFVIDEOMEMORY\n"));
}

// Link adds another selector value for a shader already created under that Name, instead of
// building it again.
TEST_F(EffectShaders, MatchAndLinkAddChoices)
{
    ASSERT_TRUE(
        Load(std::string("<PixelShader Name='Red'><Match Value='Variable:Pow' Equal='3' Default='3'/>") + kPixelCode +
             "</PixelShader>"
             "<PixelShader Link='Red'><Match Value='Variable:Pow' Equal='4'/></PixelShader>"
             "<PixelShader Link='Blue'/>"
             "<PixelShader><Match Value='Pow' Equal='1'/><Match Value='Variable:Pow' Equal='x'/></PixelShader>"));
    // The link to Blue gives the first message. The last shader gives the other two, one for each
    // Match: a Value without the Variable prefix, and an Equal that is no number.
    EXPECT_THAT(m_Loader.GetMessages(),
                ElementsAre("Can't find link to pixel shader Blue\n", "Expected variable in 'Value' attribute\n",
                            "Expected integer in 'Equal' attribute\n"));
    const std::vector<Pass::PixelShaderChoice>& choices = FirstPass().GetPixelShaders();
    // Only Red and its link count. The unknown link and the faulty matches add no choice.
    ASSERT_EQ(choices.size(), 2u);
    // Pointer equality shows one shared shader object, and below, one shared selector variable.
    EXPECT_EQ(choices[0].pShader, choices[1].pShader);
    EXPECT_EQ(choices[0].nSelectorValue, 3u);
    EXPECT_EQ(choices[1].nSelectorValue, 4u);
    EXPECT_EQ(choices[0].pSelector, choices[1].pSelector);
    // The value comes from Default='3' on the first Match. The linked one gives no Default.
    EXPECT_EQ(*choices[0].pSelector->GetDword(), 3u);
    EXPECT_TRUE(m_Effect.GetTechnique(0).IsVariableUsedInPass("Pow", 0));
}

// One fault for the assembler, a register ps_2_0 does not have, and one for the HLSL compiler, an
// undeclared name. Both are reported under the same heading.
TEST_F(EffectShaders, ShaderTextThatDoesNotBuildLeavesThePassWithoutIt)
{
    ASSERT_TRUE(Load("<PixelShader><Code>ps_2_0\nmov oC0, r99\n</Code></PixelShader>"
                     "<PixelShader><Code Type='HLSL'>float4 main() : COLOR { return Missing; }</Code></PixelShader>"));
    // An assertion, because the next lines index both messages.
    ASSERT_EQ(m_Loader.GetMessages().size(), 2u);
    EXPECT_THAT(m_Loader.GetMessages()[0], testing::StartsWith("Error in pixel shader: \n"));
    EXPECT_THAT(m_Loader.GetMessages()[1], testing::StartsWith("Error in pixel shader: \n"));
    EXPECT_THAT(m_Loader.GetMessages()[1], HasSubstr("Missing"));
    EXPECT_TRUE(FirstPass().GetPixelShaders().empty());
    // The technique stays, only without a pixel shader.
    EXPECT_EQ(m_Effect.GetTechniqueCount(), 1);
}

TEST_F(EffectShaders, CodeKeepsItsLinesForCommentsAndErrorPlaces)
{
    // A comment ends with its line: the instructions after it are built.
    const std::string code = "\nps_2_0 // a red pixel\ndef c0, 1, 0, 0, 1\nmov oC0, c0\n";
    // Joining the lines would let the comment on the first instruction line swallow the rest of
    // the shader.
    ASSERT_TRUE(Load("<PixelShader><Code>" + code + "</Code></PixelShader>"));
    EXPECT_TRUE(m_Loader.GetMessages().empty()) << m_Loader.GetMessages()[0];
    ASSERT_EQ(FirstPass().GetPixelShaders().size(), 1u);
    ComPtr<ID3DXBuffer> pExpected;
    // Assembles the same text directly, to learn the size a complete shader must have.
    ASSERT_HRESULT_SUCCEEDED(D3DXAssembleShader(code.c_str(), UINT(code.size()), nullptr, nullptr, 0,
                                                pExpected.GetAddressOf(), nullptr));
    UINT nBytes = 0;
    // With a null buffer GetFunction only reports the size in bytes.
    FirstPass().GetPixelShaders()[0].pShader->GetFunction(nullptr, &nBytes);
    EXPECT_EQ(nBytes, pExpected->GetBufferSize());

    // The error names the fourth line of the text, and the report shows it.
    ASSERT_TRUE(Load("<PixelShader><Code>\nps_2_0 // a red pixel\ndef c0, 1, 0, 0, 1\nmov oC0, r99\n</Code>"
                     "</PixelShader>"));
    ASSERT_EQ(m_Loader.GetMessages().size(), 1u);
    EXPECT_THAT(m_Loader.GetMessages()[0], testing::StartsWith("Error in pixel shader: \n"));
    EXPECT_THAT(m_Loader.GetMessages()[0], HasSubstr("Line 4: "));
    EXPECT_THAT(m_Loader.GetMessages()[0], HasSubstr("\nmov oC0, r99\n"));
    EXPECT_TRUE(FirstPass().GetPixelShaders().empty());
}

// The two attributes read numbers differently, so the same text can give two values.
TEST_F(EffectShaders, MatchReadsEqualInDecimalAndDefaultInAnyBase)
{
    const struct
    {
        const char* pszEqual;
        const char* pszDefault;
        uint32_t nEqual;
        // In the first row 010 is ten for Equal but octal eight for Default. Equal='0x10' stops at
        // the x and gives 0 without a message, and -1 wraps to 0xFFFFFFFF.
        uint32_t nDefault;
    } rows[] = {{"010", "010", 10, 8}, {"7", "0x7", 7, 7}, {"0x10", "16", 0, 16}, {"-1", "3", 0xFFFFFFFF, 3}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszEqual);
        // Every row uses the variable Pow. Its default comes from the current row because Load
        // starts a new effect.
        ASSERT_TRUE(Load(std::string("<PixelShader><Match Value='Variable:Pow' Equal='") + row.pszEqual +
                         "' Default='" + row.pszDefault + "'/>" + kPixelCode + "</PixelShader>"));
        EXPECT_TRUE(m_Loader.GetMessages().empty());
        ASSERT_EQ(FirstPass().GetPixelShaders().size(), 1u);
        EXPECT_EQ(FirstPass().GetPixelShaders()[0].nSelectorValue, row.nEqual);
        EXPECT_EQ(*FirstPass().GetPixelShaders()[0].pSelector->GetDword(), row.nDefault);
    }
}

// The shader uses Tint without declaring it, so it compiles only if the generated declarations are
// put in front.
TEST_F(EffectShaders, HlslIsCompiledWithItsDeclarationsAndCreated)
{
    ASSERT_TRUE(Load("<PixelShaderConstant Type='Float4' Value='Variable:Tint'/>"
                     "<PixelShader><Code Type='hlsl'>float4 main() : COLOR { return Tint; }</Code></PixelShader>"));
    EXPECT_TRUE(m_Loader.GetMessages().empty()) << m_Loader.GetMessages()[0];
    EXPECT_EQ(FirstPass().GetPixelShaders().size(), 1u);
    // One Code element leads to exactly one creation on the device.
    EXPECT_EQ(m_Device.CountOf("CreatePixelShader"), 1u);
}

// Each recognised error line is followed by the source line it names, and by a caret line if it
// gives a column.
TEST(FormatShaderErrors, ReadsThePlacesOfEachErrorForm)
{
    // Mixed line ends on purpose: the quoted lines must come out without the carriage return.
    const std::string source = "line one\nline two\r\n  x = y;\r\n";
    EXPECT_EQ(FormatShaderErrors("memory(3,5): error X3004: undeclared identifier 'y'\n", source),
              "memory(3,5): error X3004: undeclared identifier 'y'\n  x = y;\n     ^\n");
    // The second form separates line and column with colons. Its carriage return and the empty
    // line after it disappear.
    EXPECT_EQ(FormatShaderErrors("<anonymous>:3:5: E5005: Function \"y\" is not defined.\r\n\r\n", source),
              "<anonymous>:3:5: E5005: Function \"y\" is not defined.\n  x = y;\n     ^\n");
    // This form has no column, so no caret line follows.
    EXPECT_EQ(FormatShaderErrors("Line 2: unknown instruction\n", source), "Line 2: unknown instruction\nline two\n");
    // Places outside the source show the error line alone; columns are
    // capped; nothing recognised keeps the raw text.
    EXPECT_EQ(FormatShaderErrors("x(9,1): far\n", source), "x(9,1): far\n");
    // Column 99999 is cut to 400 spaces, so a wild column cannot produce a huge report.
    EXPECT_EQ(FormatShaderErrors("x(1,99999): wide\n", source),
              "x(1,99999): wide\nline one\n" + std::string(400, ' ') + "^\n");
    // The raw text comes back unchanged, without an added line break.
    EXPECT_EQ(FormatShaderErrors("something went wrong", source), "something went wrong");
}
} // namespace
