/*
 * Finds the effect files of a storage, picks one by name or by texture set, and hands out effects
 * that are loaded on first request and then shared. One manager object, made by the first Instance
 * call, owns the file entries, the Lua host and the cache of compiled effects. A lookup first
 * lists the files and reads each header; the chosen entry then turns its kept text into an effect.
 * ReloadChangedFiles rereads entries whose file time moved, drops the compiled cache and passes
 * the new effects to the registered observers.
 */
#include "Engine/Graphics/Effects/EffectManager.h"

#include <pugixml.hpp>

#include <algorithm>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/Storage.h"
#include "Graphics/Effects/EffectLoader.h"
#include "Graphics/Effects/LuaMetaText.h"
#include "Graphics/Effects/LuaScriptHost.h"

namespace
{
// Plain, so that observers destroyed at exit after it read null, never a
// destroyed object; Shutdown frees it.
EffectManager* s_pManager = nullptr;

// The whole file through the storage; false when it does not open.
bool ReadWholeFile(Storage::IStorage& storage, const std::string& name, std::string& content)
{
    Storage::IStorageFile* pFile = storage.OpenFile(name.c_str());
    if (!pFile)
        return false;
    const int32_t nSize = pFile->GetSize();
    content.assign(nSize > 0 ? static_cast<size_t>(nSize) : 0, '\0');
    if (nSize > 0)
        pFile->Read(&content[0], nSize);
    storage.CloseFile(pFile);
    return true;
}

// Meta text or plain effect, its messages logged under the file's name or,
// when asked, handed back.
void LoadInto(Effect& effect, const std::string& content, const std::string& fileName, bool& bLoaded,
              std::string* pMessages = nullptr)
{
    bLoaded = true;
    if (effect.SetMetaText(content.data(), content.size()))
        return;
    EffectLoader loader;
    bLoaded = loader.Load(content.data(), content.size(), effect);
    if (!pMessages)
    {
        loader.LogMessages("Messages on load effect file %s:\n", fileName);
        return;
    }
    for (const std::string& message : loader.GetMessages())
    {
        *pMessages += message;
        if (message.empty() || message.back() != '\n')
            *pMessages += '\n';
    }
}
} // namespace

// --- Observers ---------------------------------------------------------------

EffectUpdateObserver::EffectUpdateObserver()
{
    EffectManager::Instance(GetMainStorage()).AddObserver(this);
}

// A copy registers itself as an observer in its own right; the source's registration belongs to
// the source's address and cannot be shared.
EffectUpdateObserver::EffectUpdateObserver(const EffectUpdateObserver&) : EffectUpdateObserver() {}

EffectUpdateObserver::~EffectUpdateObserver()
{
    if (EffectManager* pManager = EffectManager::Existing())
        pManager->RemoveObserver(this);
}

void EffectUpdateManager::AddObserver(EffectUpdateObserver* pObserver)
{
    m_Observers.push_back(pObserver);
}

void EffectUpdateManager::RemoveObserver(EffectUpdateObserver* pObserver)
{
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), pObserver), m_Observers.end());
}

void EffectUpdateManager::NotifyObservers(const EffectPtr& pEffect)
{
    // The callbacks run over a copy, so an observer that adds or removes registrations inside
    // OnEffectUpdate does not disturb this loop; one added there is first called in the next
    // round.
    const std::vector<EffectUpdateObserver*> observers = m_Observers;
    for (EffectUpdateObserver* pObserver : observers)
        pObserver->OnEffectUpdate(pEffect);
}

// --- Entries -------------------------------------------------------------------

EffectFileEntry::EffectFileEntry(Storage::IStorage* pStorage, LuaScriptHost* pHost, const std::string& fileName)
    : m_pStorage(pStorage), m_pHost(pHost), m_FileName(fileName),
      m_nModificationTime(pStorage->GetModificationTime(fileName.c_str()))
{
}

void EffectFileEntry::ReadHeader()
{
    m_EffectName.clear();
    m_Conditions.clear();
    m_SortedConditions.clear();
    // Dropping the effect makes the next GetEffect build a new one; holders of the old shared
    // pointer keep the old effect.
    m_pEffect.reset();
    m_Content.clear();
    m_bOpened = ReadWholeFile(*m_pStorage, m_FileName, m_Content);
    if (!m_bOpened)
        return;
    // load_buffer parses a copy: resource memory is read-only.
    pugi::xml_document document;
    const pugi::xml_parse_result result = document.load_buffer(m_Content.data(), m_Content.size());
    if (!result)
    {
        // Such a file is never chosen; a "<" in its Lua is the usual cause.
        g_Log.Printf("Error: the header of effect file %s does not parse: %s at offset %lld\n", m_FileName.c_str(),
                     result.description(), static_cast<long long>(result.offset));
        return;
    }
    // pugixml returns null nodes for missing children and empty text from those, so a file without
    // Name gets an empty name and one without Condition gets no textures.
    const pugi::xml_node root = document.first_child();
    m_EffectName = root.child("Name").text().get();
    for (const pugi::xml_node texture : root.child("Condition").children("Texture"))
        m_Conditions.push_back(texture.text().get());
    m_SortedConditions = m_Conditions;
    std::sort(m_SortedConditions.begin(), m_SortedConditions.end());
}

EffectPtr EffectFileEntry::GetEffect()
{
    if (m_pEffect)
        return m_pEffect;
    // The pointer is stored before loading, so a file that did not open or load also yields a
    // non-null effect, and the same one each time until ReadHeader runs again.
    m_pEffect = std::make_shared<Effect>();
    m_pEffect->GetMetaText().SetHost(m_pHost);
    m_pEffect->SetFileName(m_FileName);
    bool bLoaded = false;
    if (m_bOpened)
        LoadInto(*m_pEffect, m_Content, m_FileName, bLoaded);
    return m_pEffect;
}

bool EffectFileEntry::HasChanged()
{
    if (!IsOnDisk())
        return false;
    const int64_t nTime = m_pStorage->GetModificationTime(m_FileName.c_str());
    // Comparing with != also notices a file replaced by an older one. Storing the new time uses
    // the change up: a second call returns false until the file moves again.
    const bool bChanged = nTime != m_nModificationTime;
    m_nModificationTime = nTime;
    return bChanged;
}

// --- The manager ---------------------------------------------------------------

EffectManager& EffectManager::Instance(Storage::IStorage& storage)
{
    if (!s_pManager)
        s_pManager = new EffectManager(storage);
    return *s_pManager;
}

EffectManager* EffectManager::Existing()
{
    return s_pManager;
}

void EffectManager::Shutdown()
{
    EffectManager* pManager = s_pManager;
    // Cleared before the delete, so an observer destroyed as part of the teardown gets null from
    // Existing and does not call into a half-destroyed manager.
    s_pManager = nullptr;
    delete pManager;
}

EffectManager::EffectManager(Storage::IStorage& storage)
    : m_Storage(storage), m_pHost(std::make_unique<LuaScriptHost>())
{
    ConfigureMetaEffectHost(*m_pHost, &m_Storage);
}

EffectManager::~EffectManager()
{
    // Compiled effects first, then the entries' effects, then Lua.
    m_CompiledEffects.clear();
    m_Entries.clear();
    m_pHost.reset();
}

void EffectManager::ListFiles()
{
    if (m_bListed)
        return;
    m_bListed = true;
    std::vector<std::string> names;
    m_Storage.Enumerate(".*\\.xml", &names);
    // Entries are added only in this one pass, so pointers into m_Entries, as FindEntry returns
    // and ReloadChangedFiles collects, stay valid afterwards.
    m_Entries.reserve(names.size());
    for (const std::string& name : names)
    {
        m_Entries.emplace_back(&m_Storage, m_pHost.get(), name);
        m_Entries.back().ReadHeader();
    }
}

const std::vector<EffectFileEntry>& EffectManager::GetEntries()
{
    ListFiles();
    return m_Entries;
}

const std::regex* EffectManager::CompiledPattern(const std::string& pattern)
{
    auto found = m_Patterns.find(pattern);
    if (found == m_Patterns.end())
    {
        std::unique_ptr<std::regex> pRegex;
        try
        {
            pRegex = std::make_unique<std::regex>(pattern, std::regex::ECMAScript);
        }
        catch (const std::regex_error& error)
        {
            g_Log.Printf("Error: effect name pattern \"%s\" is not valid: %s\n", pattern.c_str(), error.what());
        }
        // A pattern that failed to compile is stored as null, so it is reported once and later
        // lookups fail quickly without trying again.
        found = m_Patterns.emplace(pattern, std::move(pRegex)).first;
    }
    return found->second.get();
}

EffectFileEntry* EffectManager::FindEntry(const std::vector<std::string>& textures, const std::string& pattern)
{
    const std::regex* pPattern = CompiledPattern(pattern);
    if (!pPattern)
        return nullptr;
    std::vector<std::string> wanted = textures;
    std::sort(wanted.begin(), wanted.end());
    // Compared as multisets, like Effect::MatchesTextures: two maps of one
    // role never stand in for a role the material lacks.
    for (EffectFileEntry& entry : m_Entries)
        if (entry.GetSortedConditionTextures() == wanted && std::regex_match(entry.GetEffectName(), *pPattern))
            return &entry;
    return nullptr;
}

EffectPtr EffectManager::FindEffect(const std::vector<std::string>& textures, const std::string& pattern)
{
    ListFiles();
    EffectFileEntry* pEntry = nullptr;
    // With set name "Winter" and pattern "Skin.*", the first try is "Winter\.Skin.*" and the
    // second plain "Skin.*". The set name becomes part of the expression, so it is read as pattern
    // text itself.
    if (!m_MaterialSetName.empty())
        pEntry = FindEntry(textures, m_MaterialSetName + "\\." + pattern);
    if (!pEntry)
        pEntry = FindEntry(textures, pattern);
    return pEntry ? pEntry->GetEffect() : nullptr;
}

EffectPtr EffectManager::GetEffectByName(const std::string& name)
{
    ListFiles();
    // The outer loop runs over the names, so a set's own effect, such as "Winter.Skin", wins over
    // a plain "Skin" listed earlier. Names are compared exactly here, not as patterns.
    for (const std::string& wanted : {m_MaterialSetName + "." + name, name})
        for (EffectFileEntry& entry : m_Entries)
            if (entry.GetEffectName() == wanted)
                return entry.GetEffect();
    return nullptr;
}

EffectPtr EffectManager::FindWaterDepthEffect()
{
    return GetEffectByName("WaterDepth");
}

void EffectManager::SetMaterialSetName(const std::string& name)
{
    if (!m_MaterialSetName.empty())
        g_Log.Printf("EffectManager::SetMaterialSetName(): Material set name is already set. Loaded materials won't "
                     "be changed.\n");
    m_MaterialSetName = name;
}

// The result is borrowed from the cache: it is gone after ReloadChangedFiles finds a change, or
// once the same file and switches are added again.
const Effect* EffectManager::FindCompiledMetaEffect(const std::string& fileName, const SwitchValues& switches) const
{
    const auto found = m_CompiledEffects.find({fileName, switches});
    return found == m_CompiledEffects.end() ? nullptr : found->second.get();
}

void EffectManager::AddCompiledMetaEffect(const std::string& fileName, const SwitchValues& switches,
                                          const Effect& effect)
{
    m_CompiledEffects[{fileName, switches}] = std::make_unique<Effect>(effect);
}

EffectPtr EffectManager::LoadEffectFile(const std::string& fileName, std::string* pMessages)
{
    EffectPtr pEffect = std::make_shared<Effect>();
    pEffect->GetMetaText().SetHost(m_pHost.get());
    pEffect->SetFileName(fileName);
    std::string content;
    // Three outcomes: a file that does not open gives an effect holding only host and file name, a
    // failed load gives null, and a good load gives the filled effect. Nothing here is cached or
    // shared with the entries.
    if (!ReadWholeFile(m_Storage, fileName, content))
        return pEffect;
    bool bLoaded = false;
    LoadInto(*pEffect, content, fileName, bLoaded, pMessages);
    return bLoaded ? pEffect : nullptr;
}

void EffectManager::ReloadChangedFiles()
{
    std::vector<EffectFileEntry*> changed;
    for (EffectFileEntry& entry : m_Entries)
    {
        if (!entry.HasChanged())
            continue;
        changed.push_back(&entry);
        g_Log.Printf("Update effect file: %s\n", entry.GetEffectName().c_str());
    }
    if (changed.empty())
        return;
    // Cleared before any observer is told, so a lookup made from a callback does not return an
    // effect compiled before this reload. The whole cache goes, whichever files changed.
    m_CompiledEffects.clear();
    for (EffectFileEntry* pEntry : changed)
    {
        pEntry->ReadHeader();
        NotifyObservers(pEntry->GetEffect());
    }
}
