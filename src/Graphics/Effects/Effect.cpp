/*
 * Keeps an effect's techniques, name and texture conditions, picks a technique the device accepts,
 * and builds effects from plain or Lua meta text. Plain text goes straight to an EffectLoader,
 * which fills the effect through AddTechnique, AddCondition and SetName. A meta effect is built in
 * two stages: SetMetaText reads just the name and conditions from the source, and
 * MakeMetaEffectWithoutStaticVariables later updates the text and has CompileMeta load the result
 * in full. The m_bCompiled flag and the text's own updated state decide which of these later steps
 * run again.
 */
#include "Engine/Graphics/Effects/Effect.h"

#include <algorithm>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/Log.h"
#include "Graphics/Effects/EffectLoader.h"
#include "Graphics/Effects/LuaMetaText.h"

Effect::Effect() : m_pMetaText(std::make_unique<CLuaMetaText>()) {}

// The meta text is held by unique_ptr, so it is cloned: each copy can update its own text without
// touching the other's.
Effect::Effect(const Effect& other)
    : m_Techniques(other.m_Techniques), m_Name(other.m_Name), m_Conditions(other.m_Conditions),
      m_pMetaText(std::make_unique<CLuaMetaText>(*other.m_pMetaText)), m_bMeta(other.m_bMeta),
      m_bCompiled(other.m_bCompiled), m_FileName(other.m_FileName)
{
}

Effect& Effect::operator=(const Effect& other)
{
    m_Techniques = other.m_Techniques;
    m_Name = other.m_Name;
    m_Conditions = other.m_Conditions;
    *m_pMetaText = *other.m_pMetaText;
    m_bMeta = other.m_bMeta;
    m_bCompiled = other.m_bCompiled;
    m_FileName = other.m_FileName;
    return *this;
}

Effect::~Effect() = default;

// The stored copy takes the effect's name as it is at this moment; this function does not rename
// techniques added earlier.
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

// The first technique in list order whose passes all validate wins, so the preferred ones must be
// added first. Without a device a technique with passes fails, while one with no passes counts as
// valid. When none fits, the caller gets the shared empty technique, not a null.
Technique& Effect::FindValidTechnique()
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = cache.GetDevice();
    for (Technique& technique : m_Techniques)
    {
        bool bValid = true;
        for (int nPass = 0; bValid && nPass < technique.GetPassCount(); ++nPass)
        {
            // ValidateDevice judges the states currently set, so the pass has to be applied first.
            // The push and pop around it keep a trial pass from leaking into the next one or into
            // the caller's states.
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

bool Effect::LoadFromText(const std::string& text, std::vector<std::string>* pMessages)
{
    EffectLoader loader;
    const bool bLoaded = loader.Load(text.data(), text.size(), *this);
    if (pMessages)
        *pMessages = loader.GetMessages();
    return bLoaded;
}

Technique& Effect::EmptyTechnique()
{
    static Technique s_Empty;
    return s_Empty;
}

// Without blocks this returns false with the new text already stored, but the name, techniques and
// conditions stay as they were. With blocks the techniques stay empty until CompileMeta fills
// them.
bool Effect::SetMetaText(const char* pText, size_t nLength)
{
    m_pMetaText->SetText(pText, nLength);
    m_pMetaText->Prepare();
    if (!m_pMetaText->HasBlocks())
        return false;
    m_Name.clear();
    m_Techniques.clear();
    m_Conditions.clear();
    m_bMeta = true;
    ParseMetaBlock("Name");
    ParseMetaBlock("Condition");
    return true;
}

namespace
{
// The first "<name>…</name>" with no line end inside, as [begin, end);
// searched from nFrom.
bool FindOneLineBlock(const std::string& text, const std::string& name, size_t nFrom, size_t& nBegin, size_t& nEnd)
{
    const std::string open = "<" + name + ">";
    const std::string close = "</" + name + ">";
    for (size_t nOpen = text.find(open, nFrom); nOpen != std::string::npos; nOpen = text.find(open, nOpen + 1))
    {
        const size_t nContent = nOpen + open.size();
        const size_t nClose = text.find(close, nContent);
        // No closing tag after this opening one means none after any later one either, so the
        // search can end.
        if (nClose == std::string::npos)
            return false;
        // With no line end left, find_first_of gives npos, which is never below nClose, so the
        // block is accepted. For "<Name>\n<Name>Glow</Name>" the line end at 6 rejects the first
        // tag, and the second gives [7, 24).
        if (text.find_first_of("\r\n", nContent) < nClose)
            continue;
        nBegin = nOpen;
        nEnd = nClose + close.size();
        return true;
    }
    return false;
}
} // namespace

void Effect::ParseMetaBlock(const std::string& name)
{
    const std::string& source = m_pMetaText->GetSource();
    size_t nBegin = 0;
    size_t nEnd = 0;
    if (!FindOneLineBlock(source, name, 0, nBegin, nEnd))
        return;
    const std::string block = source.substr(nBegin, nEnd - nBegin);
    EffectLoader loader;
    if (name == "Name")
        loader.LoadNameFromText(block, *this);
    else if (name == "Condition")
        loader.LoadConditionsFromText(block, *this);
    else
        g_Log.Printf("Error: unknown block name '%s' in meta effect \n", name.c_str());
    // Only the first one-line Condition block is used; a second is reported and otherwise ignored.
    size_t nNextBegin = 0;
    size_t nNextEnd = 0;
    if (name == "Condition" && FindOneLineBlock(source, name, nEnd, nNextBegin, nNextEnd))
        g_Log.Printf("Error: second %s block in meta effect \n", name.c_str());
}

// Loading appends, so the conditions taken from the source are cleared first or they would appear
// twice. The name is kept unless the result holds a "Name" of its own. The effect counts as
// compiled even when the load failed, so the same text is not loaded again on the next call.
void Effect::CompileMeta()
{
    m_Conditions.clear();
    m_Techniques.clear();
    const std::string& text = m_pMetaText->GetResult();
    EffectLoader loader;
    loader.Load(text.data(), text.size(), *this);
    loader.LogMessages("Messages on load meta effect %s:\n", m_Name);
    m_bCompiled = true;
}

void MakeMetaEffectWithoutStaticVariables(Effect* pEffect, const LuaVariableTable* pVariables)
{
    if (!pEffect || !pEffect->IsMetaEffect())
        return;
    CLuaMetaText& text = pEffect->GetMetaText();
    // An outdated text also makes the loaded techniques outdated, hence the mark before the
    // update. Accessed variables reported by Update are only logged; compilation still follows.
    if (!text.IsUpdated())
    {
        pEffect->MarkNotCompiled();
        const LuaVariableTable empty;
        if (!text.Update(pVariables ? *pVariables : empty).first.empty())
            g_Log.Printf("Error in MakeMetaEffectWithoutStaticVariables - pNewAccessedVariables exist \n");
    }
    if (!pEffect->IsCompiled())
        pEffect->CompileMeta();
}
