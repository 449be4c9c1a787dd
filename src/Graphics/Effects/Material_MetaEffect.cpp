// The material's meta effect: its Lua run with the material's switches until
// no switch is missing, and the compiled copy shared through the manager's
// cache by every material with the same values.

#include <cstdio>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Graphics/DeviceStateDump.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Graphics/Effects/LuaMetaText.h"
#include "Graphics/Effects/LuaScriptHost.h"

namespace
{
constexpr const char* kDumpFolder = "CompiledMetaEffects";
constexpr const char* kTexCoordIndexSuffix = "TexCoordIndex";
} // namespace

void Material::CompileMetaEffect()
{
    if (!m_Binding.IsMetaEffect())
    {
        // The table's values pointed into the entries.
        m_MetaVariables.clear();
        m_IntegerVariables.clear();
        return;
    }
    if (m_Binding.IsMetaReset())
    {
        m_MetaVariables.clear();
        for (auto& [name, entry] : m_IntegerVariables)
            entry.bUsedByMeta = false;
        m_Binding.ClearMetaReset();
    }

    CLuaMetaText& text = m_Binding.GetMetaText();
    if (!text.IsUpdated())
    {
        m_Binding.MarkNotCompiled();
        bool bComplete = false;
        for (int nRound = 0; nRound < kMaxMetaRounds && !bComplete; ++nRound)
        {
            if (LuaScriptHost* pHost = text.GetHost())
                pHost->Context().fileName = m_Binding.GetFileName();
            bComplete = !TakeMissingVariables(text.Update(m_MetaVariables).first);
        }
        if (!bComplete)
            g_Log.Printf("Error: meta effect %s of material %s asks for new switches on every run; it is made with "
                         "the %u it has.\n",
                         m_Binding.GetName().c_str(), m_Name.c_str(), static_cast<unsigned>(m_MetaVariables.size()));
        if (MaterialEffectBinding::IsCompiledMetaEffectsDumpOn())
            DumpCompiledText();
    }
    if (m_Binding.IsCompiled())
        return;

    EffectManager::SwitchValues values;
    for (const auto& [name, pValue] : m_MetaVariables)
        if (pValue)
            values[name] = *pValue;
    EffectManager& manager = EffectManager::Instance(GetMainStorage());
    if (const Effect* pCompiled = manager.FindCompiledMetaEffect(m_Binding.GetFileName(), values))
    {
        m_Binding.TakeEffect(*pCompiled);
    }
    else
    {
        m_Binding.CompileMeta();
        manager.AddCompiledMetaEffect(m_Binding.GetFileName(), values, m_Binding);
    }
    m_Binding.ClearTechniqueValid();
}

bool Material::TakeMissingVariables(const std::set<std::string>& missing)
{
    for (const std::string& name : missing)
    {
        IntegerVariableEntry& entry = MarkUsedByMeta(name);
        const int32_t*& pValue = m_MetaVariables[name];
        pValue = nullptr;
        bool bTracked = false;
        const std::vector<MaterialMapEntry>& maps = m_Binding.GetMapList();
        for (size_t nRole = 0; nRole < maps.size(); ++nRole)
        {
            if (!maps[nRole].bEnabled || maps[nRole].name + kTexCoordIndexSuffix != name)
                continue;
            // Both Diffuse and DiffuseAlpha answer to "Diffuse": the later wins.
            int32_t& nIndex = m_Binding.GetTrackedTexCoordIndices()[static_cast<int>(nRole)];
            nIndex = static_cast<int32_t>(maps[nRole].pMap->GetTexCoordIndex());
            pValue = &nIndex;
            bTracked = true;
        }
        if (bTracked)
            continue;
        // The value also when the entry has no variable yet: a copy of the
        // material, or a reloaded effect, keeps the switches but not their
        // variables, and must generate what its source did.
        if (entry.pVariable && entry.pVariable->GetKind() == kEffectVariableUndefined)
            entry.pVariable->SetDword(static_cast<uint32_t>(entry.nValue));
        pValue = &entry.nValue;
    }
    return !missing.empty();
}

void Material::DumpCompiledText() const
{
    if (!CreateDirectoryA(kDumpFolder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return;
    const std::string path = std::string(kDumpFolder) + "\\" + MakeDumpFileName(m_Binding.GetName()) + ".xml";
    FILE* pFile = std::fopen(path.c_str(), "wb");
    if (!pFile)
        return;
    const std::string& text = m_Binding.GetMetaText().GetResult();
    std::fwrite(text.data(), 1, text.size(), pFile);
    std::fclose(pFile);
}
