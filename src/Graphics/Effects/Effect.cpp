#include "Graphics/Effects/Effect.h"

#include <algorithm>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Log.h"
#include "Graphics/Effects/EffectLoader.h"

void Effect::AddTechnique(const Technique& technique)
{
    m_Techniques.push_back(technique);
    m_Techniques.back().SetEffectName(m_Name);
}

void Effect::AddCondition(const std::string& texture, const std::string& type)
{
    m_Conditions.emplace_back(texture, type);
}

std::vector<std::string> Effect::GetConditionTextures() const
{
    std::vector<std::string> textures;
    for (const Condition& condition : m_Conditions)
        textures.push_back(condition.first);
    return textures;
}

bool Effect::MatchesTextures(const std::vector<std::string>& textures) const
{
    // Compared as multisets: two maps of one role (Diffuse and DiffuseAlpha
    // both give "Diffuse") never stand in for a role the list lacks.
    if (textures.size() != m_Conditions.size())
        return false;
    std::vector<std::string> wanted = GetConditionTextures();
    std::vector<std::string> given = textures;
    std::sort(wanted.begin(), wanted.end());
    std::sort(given.begin(), given.end());
    return wanted == given;
}

Technique& Effect::FindValidTechnique()
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = cache.GetDevice();
    for (Technique& technique : m_Techniques)
    {
        bool bValid = true;
        for (int nPass = 0; bValid && nPass < technique.GetPassCount(); ++nPass)
        {
            cache.PushStates();
            technique.ApplyPass(nPass);
            DWORD nPasses = 0;
            bValid = pDevice && SUCCEEDED(pDevice->ValidateDevice(&nPasses));
            cache.PopStates();
        }
        if (bValid)
            return technique;
    }
    g_Log.Printf("Error: Can't find valid technique in effect %s\n", m_Name.c_str());
    return EmptyTechnique();
}

bool Effect::LoadFromText(const std::string& text)
{
    EffectLoader loader;
    const bool bLoaded = loader.Load(text.data(), text.size(), *this);
    loader.LogMessages("Messages on load effect file %s:\n", m_FileName.empty() ? m_Name : m_FileName);
    return bLoaded;
}

Technique& Effect::EmptyTechnique()
{
    static Technique s_Empty;
    return s_Empty;
}
