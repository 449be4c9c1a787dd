#pragma once
// A list of passes and the table of named variables they read. Materials
// keep their own copy of a technique, set its variables and apply its
// passes one by one while the geometry draws.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Graphics/Effects/Pass.h"

class TuningControl;

class Technique
{
public:
    using UpdateCallback = std::function<void(Technique&)>;

    Technique();
    // A deep copy: fresh variables with the source's values, every pass
    // rebound to them; a new serial id.
    Technique(const Technique& other);
    Technique& operator=(const Technique& other);
    // Tuning bindings follow the moved technique.
    Technique(Technique&& other) noexcept;
    Technique& operator=(Technique&& other) noexcept;
    ~Technique() = default;

    // Created (with empty Params) when absent.
    EffectVariablePtr GetVariable(const std::string& name);
    // Enters the name with these Params unless present, then marks it used
    // by the pass.
    void DeclareVariable(const std::string& name, int nPass, const std::string& paramX = std::string(),
                         const std::string& paramY = std::string(), const std::string& paramZ = std::string(),
                         const std::string& paramW = std::string());
    bool IsVariableUsed(const std::string& name) const;
    bool IsVariableUsedInPass(const std::string& name, int nPass) const;

    // Set an existing variable; an absent name is logged, never created.
    void SetDword(const std::string& name, uint32_t nValue);
    void SetVector(const std::string& name, const float* pVector);
    void SetMatrix(const std::string& name, const float* pMatrix);
    void SetTexture(const std::string& name, IDirect3DBaseTexture9* pTexture);
    void SetMatrixArray(const std::string& name, const float* pMatrices, uint32_t nCount);
    void SetVectorArray(const std::string& name, const float* pVectors, uint32_t nCount);

    // The update callback runs first, even for an index out of range.
    void ApplyPass(int nPass);
    int GetPassCount() const { return static_cast<int>(m_Passes.size()); }
    const Pass& GetPass(int nPass) const { return m_Passes[nPass]; }
    void AddPass(const Pass& pass) { m_Passes.push_back(pass); }
    bool NeedsTangents() const;

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetEffectName() const { return m_EffectName; }
    // Also written into every variable of the table.
    void SetEffectName(const std::string& name);
    void SetUpdateCallback(const UpdateCallback& callback) { m_UpdateCallback = callback; }
    // Empties the name, passes and tables and takes a new serial id; the
    // effect name and the callback stay.
    void Clear();
    uint32_t GetSerial() const { return m_nSerial; }
    const TechniqueVariableTable& GetVariables() const { return m_Variables; }

    void DumpVariables() const;
    // Each non-empty Param drives its vector component from the tuning
    // variable prefix + Param: once (ApplyTuning, creating it at 0) or on
    // every change (BindTuning). A binding never outlives the technique.
    void ApplyTuning(TuningControl& tuning, const std::string& prefix);
    void BindTuning(TuningControl& tuning, const std::string& prefix);
    // The same bindings of this technique's Params, each change written into
    // the technique the target gives at that moment (nothing when null).
    using TargetFunction = std::function<Technique*()>;
    void BindTuning(TuningControl& tuning, const std::string& prefix, const TargetFunction& target);
    // Component k of the named vector variable, when a pass uses it.
    void SetVectorComponent(const std::string& name, int nComponent, float fValue);

private:
    EffectVariable* FindSetTarget(const std::string& name);
    // Makes fresh variables from the source's table and rebinds the passes.
    void CopyVariablesFrom(const Technique& other);

    uint32_t m_nSerial;
    std::vector<Pass> m_Passes;
    TechniqueVariableTable m_Variables;
    std::unordered_map<std::string, std::set<int>> m_Uses;
    std::string m_Name;
    std::string m_EffectName;
    UpdateCallback m_UpdateCallback;
    // Where this technique lives now, for tuning callbacks that hold it
    // weakly: moved with it, gone with it.
    std::shared_ptr<Technique*> m_pSelf;
};
