/*
 * Keeps one named effect value together with its kind, and the kind decides which member holds the
 * value. The first single-value setter to reach an undefined variable fixes the kind through
 * TakeKind, and a later setter of another such kind is ignored without a message. The array
 * setters bypass that check: they replace the kind and keep only the caller's pointer. Dump
 * follows the kind to print the matching member.
 */
#include "Engine/Graphics/Effects/EffectVariable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Engine/Utils/CheckHResult.h"
#include "Engine/Utils/Log.h"

namespace
{
// One float4x4 as four log writes, the later rows indented by nIndent.
void DumpMatrix(const char* pszPrefix, int nIndent, const float* m)
{
    // The last row has no line feed, so whatever is logged next continues on its line. An empty
    // string printed with "%*s" gives nIndent spaces.
    g_Log.Printf("%s(%f, %f, %f, %f\n", pszPrefix, m[0], m[1], m[2], m[3]);
    g_Log.Printf("%*s%f, %f, %f, %f\n", nIndent, "", m[4], m[5], m[6], m[7]);
    g_Log.Printf("%*s%f, %f, %f, %f\n", nIndent, "", m[8], m[9], m[10], m[11]);
    g_Log.Printf("%*s%f, %f, %f, %f)", nIndent, "", m[12], m[13], m[14], m[15]);
}
} // namespace

EffectVariable::EffectVariable(const std::string& name, const std::string& effectName)
    : m_Name(name), m_EffectName(effectName)
{
}

// Example: after SetVector, a call with kEffectVariableDword leaves the kind alone and returns
// false, so SetDword stores nothing.
bool EffectVariable::TakeKind(EffectVariableKind kind)
{
    if (m_Kind == kEffectVariableUndefined)
        m_Kind = kind;
    return m_Kind == kind;
}

EffectVariable& EffectVariable::SetDword(uint32_t nValue)
{
    if (TakeKind(kEffectVariableDword))
        m_nDword = nValue;
    return *this;
}

EffectVariable& EffectVariable::SetVector(const float* pVector)
{
    if (TakeKind(kEffectVariableVector))
        std::memcpy(m_Vector, pVector, sizeof(m_Vector));
    return *this;
}

EffectVariable& EffectVariable::SetMatrix(const float* pMatrix)
{
    if (TakeKind(kEffectVariableMatrix))
        std::memcpy(m_Matrix, pMatrix, sizeof(m_Matrix));
    return *this;
}

// A null texture claims the kind too, so the variable then refuses a vector or matrix.
EffectVariable& EffectVariable::SetTexture(IDirect3DBaseTexture9* pTexture)
{
    if (TakeKind(kEffectVariableTexture))
        m_pTexture = pTexture;
    return *this;
}

// Cuts the count instead of refusing the array: 12 entries for a size of 8 log an error and give
// 8.
uint32_t EffectVariable::ClampArrayCount(uint32_t nCount, const char* pszArray) const
{
    if (nCount > m_nArraySize)
        g_Log.Printf("Error: constant %s array too big (%u > %u) [%s: %s]\n", pszArray, nCount, m_nArraySize,
                     m_EffectName.c_str(), m_Name.c_str());
    return std::min(nCount, m_nArraySize);
}

// The floats are not copied, so they must stay valid for as long as Dump or another reader may use
// them. nCount counts matrices of 16 floats.
void EffectVariable::SetMatrixArray(const float* pMatrices, uint32_t nCount)
{
    m_pMatrixArray = pMatrices;
    m_Kind = kEffectVariableMatrixArray;
    m_nMatrixCount = ClampArrayCount(nCount, "float4x4 matrix");
}

// As with matrices, the caller keeps the floats alive; nCount counts vectors of four floats.
void EffectVariable::SetVectorArray(const float* pVectors, uint32_t nCount)
{
    m_pVectorArray = pVectors;
    m_Kind = kEffectVariableVectorArray;
    m_nVectorCount = ClampArrayCount(nCount, "float4 vector");
}

void EffectVariable::CopyValueFrom(const EffectVariable& other)
{
    if (&other != this)
        *this = other;
}

void EffectVariable::Dump() const
{
    switch (m_Kind)
    {
    case kEffectVariableUndefined: g_Log.Printf("TVUndefined:?;"); break;
    // Shown as signed, so 0xFFFFFFFF prints as -1.
    case kEffectVariableDword: g_Log.Printf("TVDWORD:%i", static_cast<int32_t>(m_nDword)); break;
    case kEffectVariableVector:
        g_Log.Printf("TVVector:(%f, %f, %f, %f)", m_Vector[0], m_Vector[1], m_Vector[2], m_Vector[3]);
        break;
    // The indent of 10 is "TVMatrix:" plus the bracket, which lines up the rows.
    case kEffectVariableMatrix: DumpMatrix("TVMatrix:", 10, m_Matrix); break;
    case kEffectVariableTexture: g_Log.Printf("TVTexture:(-----)"); break;
    case kEffectVariableVectorArray:
        for (uint32_t i = 0; i < m_nVectorCount; ++i)
        {
            const float* v = m_pVectorArray + 4 * i;
            g_Log.Printf("TVVectorArray[%i]:(%f, %f, %f, %f)", static_cast<int>(i), v[0], v[1], v[2], v[3]);
        }
        break;
    case kEffectVariableMatrixArray:
        for (uint32_t i = 0; i < m_nMatrixCount; ++i)
        {
            char prefix[40];
            // With a one-digit index the prefix and bracket take 18 characters, matching the
            // indent below.
            std::snprintf(prefix, sizeof(prefix), "TVMatrixArray[%i]:", static_cast<int>(i));
            DumpMatrix(prefix, 18, m_pMatrixArray + 16 * i);
        }
        break;
    default: LOG_ERROR_AT(__FILE__); break;
    }
}
