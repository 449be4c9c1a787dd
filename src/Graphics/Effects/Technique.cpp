/*
 * Keeps an effect's named variables together with the passes that draw with them, and lets callers
 * set values by name or drive single vector components from tuning controls. DeclareVariable
 * records which passes use a name, the setters write into the variable objects, and ApplyPass runs
 * the update callback before the pass. Copies get variable objects of their own, while moves carry
 * them along. A shared cell holding the technique's address lets tuning callbacks follow it
 * through moves and notice its end.
 */
#include "Engine/Graphics/Effects/Technique.h"

#include "Engine/Utils/Log.h"
#include "Engine/Utils/TuningControl.h"

namespace
{
uint32_t s_nNextSerial = 1;

// A copy or a Clear takes a fresh serial while a move carries the old one along, so the serial
// belongs to the content and not to the object's address.
uint32_t TakeSerial()
{
    return s_nNextSerial++;
}

// k must be 0 to 3 for X, Y, Z and W; it is not range checked. The result refers into the entry.
const std::string& ParamOf(const TechniqueVariable& entry, int k)
{
    const std::string* params[] = {&entry.ParamX, &entry.ParamY, &entry.ParamZ, &entry.ParamW};
    return *params[k];
}
} // namespace

Technique::Technique() : m_nSerial(TakeSerial()), m_pSelf(std::make_shared<Technique*>(this)) {}

// CopyVariablesFrom rebinds m_Passes, so they must be copied before the body runs. The self cell
// is new, so tuning bound on the source keeps driving the source.
Technique::Technique(const Technique& other)
    : m_nSerial(TakeSerial()), m_Passes(other.m_Passes), m_Uses(other.m_Uses), m_Name(other.m_Name),
      m_EffectName(other.m_EffectName), m_UpdateCallback(other.m_UpdateCallback),
      m_pSelf(std::make_shared<Technique*>(this))
{
    CopyVariablesFrom(other);
}

Technique& Technique::operator=(const Technique& other)
{
    // CopyVariablesFrom clears the map before reading the source, so self-assignment would lose
    // every variable.
    if (&other == this)
        return *this;
    m_nSerial = TakeSerial();
    m_Passes = other.m_Passes;
    m_Uses = other.m_Uses;
    m_Name = other.m_Name;
    m_EffectName = other.m_EffectName;
    m_UpdateCallback = other.m_UpdateCallback;
    CopyVariablesFrom(other);
    return *this;
}

Technique::Technique(Technique&& other) noexcept
    : m_nSerial(other.m_nSerial), m_Passes(std::move(other.m_Passes)), m_Variables(std::move(other.m_Variables)),
      m_Uses(std::move(other.m_Uses)), m_Name(std::move(other.m_Name)), m_EffectName(std::move(other.m_EffectName)),
      m_UpdateCallback(std::move(other.m_UpdateCallback)), m_pSelf(std::move(other.m_pSelf))
{
    *m_pSelf = this;
    // The source gives its cell away and needs a new one, as later bindings on it read its address
    // from there. Clear then gives it another serial, so two techniques do not share the moved
    // one.
    other.m_pSelf = std::make_shared<Technique*>(&other);
    other.Clear();
}

Technique& Technique::operator=(Technique&& other) noexcept
{
    if (&other == this)
        return *this;
    m_nSerial = other.m_nSerial;
    m_Passes = std::move(other.m_Passes);
    m_Variables = std::move(other.m_Variables);
    m_Uses = std::move(other.m_Uses);
    m_Name = std::move(other.m_Name);
    m_EffectName = std::move(other.m_EffectName);
    m_UpdateCallback = std::move(other.m_UpdateCallback);
    // The bindings made on this technique end with what it held.
    m_pSelf = std::move(other.m_pSelf);
    *m_pSelf = this;
    other.m_pSelf = std::make_shared<Technique*>(&other);
    other.Clear();
    return *this;
}

void Technique::CopyVariablesFrom(const Technique& other)
{
    m_Variables.clear();
    for (const auto& [name, source] : other.m_Variables)
    {
        TechniqueVariable copy = source;
        if (source.pVariable)
        {
            // With a shared object, a value set on one technique would show in the other.
            copy.pVariable = std::make_shared<EffectVariable>(std::string(), std::string());
            copy.pVariable->CopyValueFrom(*source.pVariable);
        }
        m_Variables.emplace(name, std::move(copy));
    }
    // Has to come after the loop, because the passes bind to the entries it has just made.
    for (Pass& pass : m_Passes)
        pass.RebindVariables(m_Variables);
}

// Creates a missing variable instead of failing. Such an entry has no parameter names and does not
// count as used until DeclareVariable names a pass for it.
EffectVariablePtr Technique::GetVariable(const std::string& name)
{
    TechniqueVariable& entry = m_Variables[name];
    if (!entry.pVariable)
        entry.pVariable = std::make_shared<EffectVariable>(name, m_EffectName);
    return entry.pVariable;
}

// An existing entry keeps its parameter names, and a further call only adds its pass: declaring a
// name for passes 0 and 2 leaves one variable with the use set {0, 2}.
void Technique::DeclareVariable(const std::string& name, int nPass, const std::string& paramX,
                                const std::string& paramY, const std::string& paramZ, const std::string& paramW)
{
    if (m_Variables.find(name) == m_Variables.end())
        m_Variables.emplace(name, TechniqueVariable{std::make_shared<EffectVariable>(name, m_EffectName), paramX,
                                                    paramY, paramZ, paramW});
    m_Uses[name].insert(nPass);
}

bool Technique::IsVariableUsed(const std::string& name) const
{
    return m_Uses.find(name) != m_Uses.end();
}

bool Technique::IsVariableUsedInPass(const std::string& name, int nPass) const
{
    const auto found = m_Uses.find(name);
    return found != m_Uses.end() && found->second.count(nPass) != 0;
}

// Unlike GetVariable this creates nothing; the null for an unknown name makes the setters below do
// nothing. The map entry owns the returned object.
EffectVariable* Technique::FindSetTarget(const std::string& name)
{
    const auto found = m_Variables.find(name);
    if (found == m_Variables.end() || !found->second.pVariable)
    {
        g_Log.Printf("Error: Can't find variable \"%s\" in effect \"%s\"\n", name.c_str(), m_EffectName.c_str());
        return nullptr;
    }
    return found->second.pVariable.get();
}

void Technique::SetDword(const std::string& name, uint32_t nValue)
{
    if (EffectVariable* pVariable = FindSetTarget(name))
        pVariable->SetDword(nValue);
}

void Technique::SetVector(const std::string& name, const float* pVector)
{
    if (EffectVariable* pVariable = FindSetTarget(name))
        pVariable->SetVector(pVector);
}

void Technique::SetMatrix(const std::string& name, const float* pMatrix)
{
    if (EffectVariable* pVariable = FindSetTarget(name))
        pVariable->SetMatrix(pMatrix);
}

void Technique::SetTexture(const std::string& name, IDirect3DBaseTexture9* pTexture)
{
    if (EffectVariable* pVariable = FindSetTarget(name))
        pVariable->SetTexture(pTexture);
}

void Technique::SetMatrixArray(const std::string& name, const float* pMatrices, uint32_t nCount)
{
    if (EffectVariable* pVariable = FindSetTarget(name))
        pVariable->SetMatrixArray(pMatrices, nCount);
}

void Technique::SetVectorArray(const std::string& name, const float* pVectors, uint32_t nCount)
{
    if (EffectVariable* pVariable = FindSetTarget(name))
        pVariable->SetVectorArray(pVectors, nCount);
}

// The callback goes first so that values it sets are in place for the pass. It runs even when
// nPass is out of range and no pass is applied.
void Technique::ApplyPass(int nPass)
{
    if (m_UpdateCallback)
        m_UpdateCallback(*this);
    if (nPass >= 0 && nPass < GetPassCount())
        m_Passes[nPass].Apply();
}

bool Technique::NeedsTangents() const
{
    for (const Pass& pass : m_Passes)
        if (pass.NeedsTangents())
            return true;
    return false;
}

void Technique::SetEffectName(const std::string& name)
{
    m_EffectName = name;
    for (auto& [variableName, entry] : m_Variables)
        if (entry.pVariable)
            entry.pVariable->SetEffectName(name);
}

// The effect name and the update callback are kept.
void Technique::Clear()
{
    m_Name.clear();
    m_Passes.clear();
    m_Variables.clear();
    m_Uses.clear();
    m_nSerial = TakeSerial();
}

void Technique::DumpVariables() const
{
    g_Log.Printf("Variables========================= \n");
    for (const auto& [name, entry] : m_Variables)
    {
        g_Log.Printf(">>> %s >>>", name.c_str());
        if (entry.pVariable)
            entry.pVariable->Dump();
        g_Log.Printf("\n");
    }
    g_Log.Printf("================================== \n");
}

// Reads the whole vector and writes it back with one component changed: (1, 2, 3, 4) with
// component 2 set to 9 becomes (1, 2, 9, 4). Undeclared names and components outside 0 to 3 are
// ignored silently.
void Technique::SetVectorComponent(const std::string& name, int nComponent, float fValue)
{
    if (!IsVariableUsed(name) || nComponent < 0 || nComponent > 3)
        return;
    EffectVariablePtr pVariable = GetVariable(name);
    float vector[4];
    for (int i = 0; i < 4; ++i)
        vector[i] = pVariable->GetVector()[i];
    vector[nComponent] = fValue;
    pVariable->SetVector(vector);
}

void Technique::ApplyTuning(TuningControl& tuning, const std::string& prefix)
{
    // SetVectorComponent looks the name up through GetVariable, which inserts nothing here because
    // the name is already in the map, so the walk stays valid.
    for (const auto& [name, entry] : m_Variables)
        for (int k = 0; k < 4; ++k)
            if (!ParamOf(entry, k).empty())
                SetVectorComponent(name, k, *tuning.GetOrCreateValuePointer(prefix + ParamOf(entry, k), 0.0f));
}

void Technique::BindTuning(TuningControl& tuning, const std::string& prefix)
{
    // The tuning tree cannot unbind, so a callback holds the technique's
    // place weakly and does nothing once the technique is gone.
    const std::weak_ptr<Technique*> pWeakSelf = m_pSelf;
    BindTuning(tuning, prefix,
               [pWeakSelf]() -> Technique*
               {
                   // The cell gives the present address, which a move may have changed since the
                   // binding was made.
                   const std::shared_ptr<Technique*> pSelf = pWeakSelf.lock();
                   return pSelf ? *pSelf : nullptr;
               });
}

void Technique::BindTuning(TuningControl& tuning, const std::string& prefix, const TargetFunction& target)
{
    // Gathered first so that nothing Bind does can disturb a walk over m_Variables.
    std::vector<std::pair<std::string, std::pair<std::string, int>>> bindings;
    for (const auto& [name, entry] : m_Variables)
        for (int k = 0; k < 4; ++k)
            if (!ParamOf(entry, k).empty())
                bindings.push_back({prefix + ParamOf(entry, k), {name, k}});
    for (const auto& [tuningName, binding] : bindings)
    {
        // Named copies, because a C++17 lambda cannot capture structured bindings.
        const std::string variableName = binding.first;
        const int nComponent = binding.second;
        tuning.Bind(tuningName,
                    [target, variableName, nComponent](float fValue)
                    {
                        // The target is asked for at each value change, not once at binding time.
                        if (Technique* pTarget = target())
                            pTarget->SetVectorComponent(variableName, nComponent, fValue);
                    });
    }
}
