#pragma once
// The one object per program that knows every effect description in the
// storage: it lists the files once by their headers, loads an effect when a
// material first asks for it, chooses effects by name pattern and texture
// maps, keeps the meta effects' Lua host and compiled copies, and tells its
// observers when a file was read again.

#include <cstdint>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Graphics/Effects/Effect.h"

namespace Storage
{
class IStorage;
}

class LuaScriptHost;

class EffectUpdateObserver
{
public:
    // Registers with the program's manager, and leaves it again, unless the
    // manager was shut down by then.
    EffectUpdateObserver();
    EffectUpdateObserver(const EffectUpdateObserver&);
    EffectUpdateObserver& operator=(const EffectUpdateObserver&) { return *this; }
    virtual ~EffectUpdateObserver();

    // An effect file was read again; this is its new effect.
    virtual void OnEffectUpdate(const EffectPtr& pEffect) = 0;
};

class EffectUpdateManager
{
public:
    virtual ~EffectUpdateManager() = default;

    // The same observer may be added more than once; removing takes every
    // occurrence.
    virtual void AddObserver(EffectUpdateObserver* pObserver);
    virtual void RemoveObserver(EffectUpdateObserver* pObserver);
    // In registration order, over the list as it was when the call began.
    virtual void NotifyObservers(const EffectPtr& pEffect);

private:
    std::vector<EffectUpdateObserver*> m_Observers; // not owned
};

// One listed effect file: its header, and its effect once asked for.
class EffectFileEntry
{
public:
    EffectFileEntry(Storage::IStorage* pStorage, LuaScriptHost* pHost, const std::string& fileName);

    // Reads the file again: its name and condition textures from the XML
    // header, and drops a loaded effect. A header that does not parse is
    // logged and leaves the name empty.
    void ReadHeader();
    // Loaded on first use, kept even when the loader failed; empty when the
    // file did not open.
    EffectPtr GetEffect();
    // For a file on disk: whether its modification time changed since it
    // was last read (and remembers the new one).
    bool HasChanged();

    const std::string& GetFileName() const { return m_FileName; }
    const std::string& GetEffectName() const { return m_EffectName; }
    const std::vector<std::string>& GetConditionTextures() const { return m_Conditions; }
    // The same, sorted: conditions are compared as multisets.
    const std::vector<std::string>& GetSortedConditionTextures() const { return m_SortedConditions; }
    bool IsOnDisk() const { return m_nModificationTime != 0; }

private:
    Storage::IStorage* m_pStorage; // the manager's
    LuaScriptHost* m_pHost;        // the manager's
    std::string m_FileName;
    std::string m_EffectName;
    std::vector<std::string> m_Conditions;
    std::vector<std::string> m_SortedConditions;
    EffectPtr m_pEffect;
    // The whole file as last read, so that loading it does not read again.
    std::string m_Content;
    bool m_bOpened = false;
    int64_t m_nModificationTime = 0;
};

class EffectManager : public EffectUpdateManager
{
public:
    using SwitchValues = std::map<std::string, int32_t>;
    using CompiledEffectKey = std::pair<std::string, SwitchValues>; // file name, switches

    // The program's manager, made over the storage on the first call (later
    // arguments are ignored).
    static EffectManager& Instance(Storage::IStorage& storage);
    // The program's manager while it lives; null before the first Instance
    // and after Shutdown.
    static EffectManager* Existing();
    // Frees the program's manager with its effects, shaders and Lua state;
    // the renderer calls it while the device still lives. Without it the
    // manager is left to the end of the process.
    static void Shutdown();

    explicit EffectManager(Storage::IStorage& storage);
    ~EffectManager() override;
    EffectManager(const EffectManager&) = delete;
    EffectManager& operator=(const EffectManager&) = delete;

    // The first listed effect whose whole name matches "<set>\." + pattern
    // (when a set name is set) or else the pattern, and whose conditions
    // are the textures (as a multiset); null when none. The manager keeps
    // it; callers copy it.
    EffectPtr FindEffect(const std::vector<std::string>& textures, const std::string& pattern);
    // "<set>.<name>" first, then the name itself.
    EffectPtr GetEffectByName(const std::string& name);
    // The water's depth effect: "<set>.WaterDepth", else "WaterDepth".
    EffectPtr FindWaterDepthEffect();
    // A second call logs that chosen effects stay; the name is kept anyway.
    void SetMaterialSetName(const std::string& name);
    const std::string& GetMaterialSetName() const { return m_MaterialSetName; }

    // Compiled meta effects by file and switch values; the cache owns them.
    const Effect* FindCompiledMetaEffect(const std::string& fileName, const SwitchValues& switches) const;
    void AddCompiledMetaEffect(const std::string& fileName, const SwitchValues& switches, const Effect& effect);
    size_t GetCompiledMetaEffectCount() const { return m_CompiledEffects.size(); }

    // A new effect read from the storage file, neither listed nor cached;
    // null when the loader fails, an empty effect when the file is missing.
    // With pMessages the loader's messages are appended there, one a line,
    // instead of being logged.
    EffectPtr LoadEffectFile(const std::string& fileName, std::string* pMessages = nullptr);
    // Reads again the files on disk whose time changed, drops the compiled
    // cache and notifies the observers with each new effect.
    void ReloadChangedFiles();

    LuaScriptHost& GetLuaHost() { return *m_pHost; }
    const std::vector<EffectFileEntry>& GetEntries();

private:
    void ListFiles();
    // The pattern compiled once; null (logged once) when it is not valid.
    const std::regex* CompiledPattern(const std::string& pattern);
    EffectFileEntry* FindEntry(const std::vector<std::string>& textures, const std::string& pattern);

    std::vector<EffectFileEntry> m_Entries;
    bool m_bListed = false;
    Storage::IStorage& m_Storage;
    std::unique_ptr<LuaScriptHost> m_pHost;
    std::map<CompiledEffectKey, std::unique_ptr<Effect>> m_CompiledEffects;
    std::string m_MaterialSetName;
    std::map<std::string, std::unique_ptr<std::regex>> m_Patterns;
};
