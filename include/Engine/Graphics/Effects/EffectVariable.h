#pragma once
// One named value that an effect's passes read when they are applied: a
// state value, a texture, a transform or shader-constant data. Shared by the
// technique's table, every pass entry that reads it and the materials that
// set it, so a value set once is seen by every pass.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <string>

enum EffectVariableKind : int32_t
{
    kEffectVariableUndefined = 0,
    kEffectVariableDword = 1,
    kEffectVariableVector = 2,
    kEffectVariableMatrix = 3,
    kEffectVariableTexture = 4,
    kEffectVariableMatrixArray = 5,
    kEffectVariableVectorArray = 6,
};

class EffectVariable
{
public:
    EffectVariable(const std::string& name, const std::string& effectName);

    // The first of these four setters fixes the kind; a setter of another of
    // the four kinds then leaves the variable unchanged.
    EffectVariable& SetDword(uint32_t nValue);
    EffectVariable& SetVector(const float* pVector);
    EffectVariable& SetMatrix(const float* pMatrix);
    EffectVariable& SetTexture(IDirect3DBaseTexture9* pTexture);
    // Always set their kind. The memory stays the caller's and must outlive
    // every apply; a count above the declared size is logged and clamped.
    void SetMatrixArray(const float* pMatrices, uint32_t nCount);
    void SetVectorArray(const float* pVectors, uint32_t nCount);
    void SetArraySize(uint32_t nSize) { m_nArraySize = nSize; }
    void SetEffectName(const std::string& name) { m_EffectName = name; }

    // Every field, the names included.
    void CopyValueFrom(const EffectVariable& other);
    // Writes the value to the log, one write per line, without a final line
    // end.
    void Dump() const;

    EffectVariableKind GetKind() const { return m_Kind; }
    std::string GetName() const { return m_Name; }
    const std::string& GetEffectName() const { return m_EffectName; }
    uint32_t GetArraySize() const { return m_nArraySize; }
    const uint32_t* GetDword() const { return &m_nDword; }
    const float* GetVector() const { return m_Vector; }
    const float* GetMatrix() const { return m_Matrix; }
    IDirect3DBaseTexture9* const* GetTexture() const { return &m_pTexture; }
    const float* GetMatrixArray() const { return m_pMatrixArray; }
    uint32_t GetMatrixCount() const { return m_nMatrixCount; }
    const float* GetVectorArray() const { return m_pVectorArray; }
    uint32_t GetVectorCount() const { return m_nVectorCount; }

private:
    // True when the kind is (or now becomes) the given one.
    bool TakeKind(EffectVariableKind kind);
    // The count within the declared size, logged when it was above.
    uint32_t ClampArrayCount(uint32_t nCount, const char* pszArray) const;

    uint32_t m_nDword = 0;
    float m_Vector[4] = {};
    float m_Matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    IDirect3DBaseTexture9* m_pTexture = nullptr; // kept alive by whoever set it
    EffectVariableKind m_Kind = kEffectVariableUndefined;
    std::string m_Name;
    std::string m_EffectName;
    const float* m_pMatrixArray = nullptr; // caller's memory, 16 floats each
    uint32_t m_nMatrixCount = 0;
    const float* m_pVectorArray = nullptr; // caller's memory, 4 floats each
    uint32_t m_nVectorCount = 0;
    uint32_t m_nArraySize = 0;
};
