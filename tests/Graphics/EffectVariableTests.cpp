// Effect variables without a device: the kind lock, the array clamp, the
// dump of each kind and the full copy.

#include <gtest/gtest.h>

#include <string>

#include "Engine/Graphics/Effects/EffectVariable.h"
#include "EffectTestSupport.h"
#include "Support/LogCapture.h"

namespace
{
const float kVector[4] = {1.0f, 2.0f, 3.0f, 4.0f};
const float kMatrix[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, 6, 7, 1};

TEST(EffectVariable, TheFirstValueSetterFixesTheKind)
{
    struct Row
    {
        const char* pszName;
        void (*pfnFirst)(EffectVariable&);
        EffectVariableKind kind;
    };
    const Row rows[] = {
        {"dword", [](EffectVariable& v) { v.SetDword(7); }, kEffectVariableDword},
        {"vector", [](EffectVariable& v) { v.SetVector(kVector); }, kEffectVariableVector},
        {"matrix", [](EffectVariable& v) { v.SetMatrix(kMatrix); }, kEffectVariableMatrix},
        {"texture", [](EffectVariable& v) { v.SetTexture(nullptr); }, kEffectVariableTexture},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        EffectVariable variable("V", "E");
        row.pfnFirst(variable);
        EXPECT_EQ(variable.GetKind(), row.kind);
        // Every other value setter is ignored.
        variable.SetDword(99).SetVector(kMatrix).SetMatrix(kVector).SetTexture(
            reinterpret_cast<IDirect3DBaseTexture9*>(0x10));
        EXPECT_EQ(variable.GetKind(), row.kind);
        if (row.kind != kEffectVariableDword)
            EXPECT_EQ(*variable.GetDword(), 0u);
        else
            EXPECT_EQ(*variable.GetDword(), 99u);
        if (row.kind == kEffectVariableVector)
            EXPECT_EQ(variable.GetVector()[0], kMatrix[0]);
        else
            EXPECT_EQ(variable.GetVector()[0], 0.0f);
        if (row.kind == kEffectVariableTexture)
            EXPECT_NE(*variable.GetTexture(), nullptr);
        else
            EXPECT_EQ(*variable.GetTexture(), nullptr);
    }
}

TEST(EffectVariable, ArraySettersAlwaysTakeTheirKindAndClampToTheDeclaredSize)
{
    float vectors[70 * 4] = {};
    EffectVariable variable("Lights", "AH.Basic");
    variable.SetDword(3);
    variable.SetArraySize(64);
    LogCapture log;
    variable.SetVectorArray(vectors, 70);
    EXPECT_EQ(Unstamped(log.Text()), "Error: constant float4 vector array too big (70 > 64) [AH.Basic: Lights]\n");
    EXPECT_EQ(variable.GetKind(), kEffectVariableVectorArray);
    EXPECT_EQ(variable.GetVectorArray(), vectors);
    EXPECT_EQ(variable.GetVectorCount(), 64u);

    // Declared size 0: any count is too big and nothing is kept.
    EffectVariable bones("Bones", "AH.Skin");
    LogCapture boneLog;
    bones.SetMatrixArray(vectors, 2);
    EXPECT_EQ(Unstamped(boneLog.Text()), "Error: constant float4x4 matrix array too big (2 > 0) [AH.Skin: Bones]\n");
    EXPECT_EQ(bones.GetKind(), kEffectVariableMatrixArray);
    EXPECT_EQ(bones.GetMatrixCount(), 0u);
    // The other array is left as it was.
    bones.SetArraySize(4);
    bones.SetVectorArray(vectors, 3);
    bones.SetMatrixArray(vectors, 1);
    EXPECT_EQ(bones.GetVectorCount(), 3u);
    EXPECT_EQ(bones.GetMatrixCount(), 1u);
}

TEST(EffectVariable, DumpWritesEachKind)
{
    float vectors[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    struct Row
    {
        const char* pszName;
        void (*pfnSet)(EffectVariable&, float*);
        const char* pszDump;
    };
    const Row rows[] = {
        {"undefined", [](EffectVariable&, float*) {}, "TVUndefined:?;"},
        {"dword", [](EffectVariable& v, float*) { v.SetDword(0xFFFFFFFF); }, "TVDWORD:-1"},
        {"vector", [](EffectVariable& v, float*) { v.SetVector(kVector); },
         "TVVector:(1.000000, 2.000000, 3.000000, 4.000000)"},
        {"identity", [](EffectVariable& v, float*) { v.SetMatrix(kMatrix); },
         "TVMatrix:(2.000000, 0.000000, 0.000000, 0.000000\n"
         "          0.000000, 2.000000, 0.000000, 0.000000\n"
         "          0.000000, 0.000000, 2.000000, 0.000000\n"
         "          5.000000, 6.000000, 7.000000, 1.000000)"},
        {"texture", [](EffectVariable& v, float*) { v.SetTexture(nullptr); }, "TVTexture:(-----)"},
        {"vectors",
         [](EffectVariable& v, float* p)
         {
             v.SetArraySize(2);
             v.SetVectorArray(p, 2);
         },
         "TVVectorArray[0]:(1.000000, 2.000000, 3.000000, 4.000000)"
         "TVVectorArray[1]:(5.000000, 6.000000, 7.000000, 8.000000)"},
        {"matrices",
         [](EffectVariable& v, float* p)
         {
             v.SetArraySize(1);
             v.SetMatrixArray(p, 1);
         },
         "TVMatrixArray[0]:(1.000000, 2.000000, 3.000000, 4.000000\n"
         "                  5.000000, 6.000000, 7.000000, 8.000000\n"
         "                  9.000000, 10.000000, 11.000000, 12.000000\n"
         "                  13.000000, 14.000000, 15.000000, 16.000000)"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        EffectVariable variable("V", "E");
        row.pfnSet(variable, vectors);
        LogCapture log;
        variable.Dump();
        EXPECT_EQ(Unstamped(log.Text()), row.pszDump);
    }

    // A matrix never set dumps as the identity.
    EffectVariable matrix("M", "E");
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(matrix.GetMatrix()[i], identity[i]);
}

TEST(EffectVariable, CopyValueFromTakesTheWholeIdentity)
{
    EffectVariable source("Diffuse", "AH.Basic_D");
    source.SetVector(kVector);
    source.SetArraySize(9);
    EffectVariable copy("", "");
    copy.CopyValueFrom(source);
    EXPECT_EQ(copy.GetName(), "Diffuse");
    EXPECT_EQ(copy.GetEffectName(), "AH.Basic_D");
    EXPECT_EQ(copy.GetKind(), kEffectVariableVector);
    EXPECT_EQ(copy.GetVector()[3], 4.0f);
    EXPECT_EQ(copy.GetArraySize(), 9u);

    // Copying from an undefined variable is the only way back to Undefined.
    copy.CopyValueFrom(EffectVariable("X", "Y"));
    EXPECT_EQ(copy.GetKind(), kEffectVariableUndefined);
    copy.SetDword(1);
    EXPECT_EQ(copy.GetKind(), kEffectVariableDword);
}
} // namespace
