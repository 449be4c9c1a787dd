/*
 * Binds the BASS functions at run time and brings the library up for the music player. Load() goes
 * through fixed stages: the module, its exports, BASS_Init and then the plug-ins. A failure in the
 * first three leaves m_bUsable false, while trouble with plug-ins is only logged. Unload() undoes
 * the work and also runs from the destructor.
 */
#include "Sound/BassLibrary.h"

#include "Engine/Utils/Log.h"
#include "Engine/Utils/OSUtils.h"

namespace Bass
{
namespace
{
// Writes the lookup result to the caller's pointer even when it is null, so a missing export
// leaves its field null.
template <class TFunction>
bool Find(HMODULE hModule, const char* pszName, TFunction& pFunction)
{
    pFunction = FindSystemFunction<TFunction>(hModule, pszName);
    return pFunction != nullptr;
}

// A bare name by its full path beside the program: searched for by name, a
// DLL planted in the working folder or on PATH would run inside the
// renderer.
std::string BesideTheProgram(const std::string& name)
{
    // "C:\x.dll" and "\\host\x.dll" count as absolute and pass unchanged; "bass.dll" gets the
    // program folder in front, and so does "C:x.dll", which has no separator after the colon.
    const bool bAbsolute = (name.size() > 2 && name[1] == ':' && (name[2] == '\\' || name[2] == '/')) ||
                           (name.size() > 1 && (name[0] == '\\' || name[0] == '/') && name[0] == name[1]);
    return bAbsolute ? name : GetProgramFolder() + name;
}
} // namespace

CLibrary::~CLibrary()
{
    Unload();
}

void CLibrary::Load(const std::string& path)
{
    const std::string fullPath = BesideTheProgram(path);
    g_Log.Printf("Loading bass library %s\n", fullPath.c_str());
    // Its own dependencies from its folder or the system's, never by the
    // search path.
    m_hModule =
        LoadLibraryExA(fullPath.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!m_hModule)
    {
        g_Log.Printf("Loading bass library FAILED!\n");
        return;
    }
    // &= does not short-circuit, so the remaining lookups still run after one has failed.
    bool bComplete = true;
    bComplete &= Find(m_hModule, "BASS_Init", pInit);
    bComplete &= Find(m_hModule, "BASS_Free", pFree);
    bComplete &= Find(m_hModule, "BASS_SetConfig", pSetConfig);
    bComplete &= Find(m_hModule, "BASS_GetConfig", pGetConfig);
    bComplete &= Find(m_hModule, "BASS_GetVersion", pGetVersion);
    bComplete &= Find(m_hModule, "BASS_StreamCreateFile", pStreamCreateFile);
    bComplete &= Find(m_hModule, "BASS_StreamFree", pStreamFree);
    bComplete &= Find(m_hModule, "BASS_ChannelPlay", pChannelPlay);
    bComplete &= Find(m_hModule, "BASS_ChannelStop", pChannelStop);
    // Not counted in bComplete: ErrorCode() gives 0 without it.
    Find(m_hModule, "BASS_ErrorGetCode", pErrorGetCode);
    bComplete &= Find(m_hModule, "BASS_ChannelIsActive", pChannelIsActive);
    bComplete &= Find(m_hModule, "BASS_ChannelFlags", pChannelFlags);
    Find(m_hModule, "BASS_PluginLoad", pPluginLoad);
    bComplete &= Find(m_hModule, "BASS_ChannelGetPosition", pChannelGetPosition);
    bComplete &= Find(m_hModule, "BASS_ChannelBytes2Seconds", pChannelBytes2Seconds);
    bComplete &= Find(m_hModule, "BASS_ChannelGetLength", pChannelGetLength);
    if (!bComplete)
    {
        // The version function may itself be the one that is missing, hence the test before the
        // call.
        g_Log.Printf("Can't use bass library %x\n", pGetVersion ? unsigned(pGetVersion()) : 0u);
        return;
    }
    m_bUsable = true;
    g_Log.Printf("Using bass library %x\n", unsigned(pGetVersion()));
    if (!pInit(-1, 44100, 0, nullptr, nullptr))
    {
        g_Log.Printf("Bass init FAILED with error: %d!\n", ErrorCode());
        // Cleared so that Unload() skips BASS_Free for a library that never initialised.
        m_bUsable = false;
        return;
    }
    // Plug-ins are optional, so the library stays usable from here on whatever happens.
    if (!pPluginLoad)
    {
        g_Log.Printf("Bass: no BASS_PluginLoad function found!\n");
        return;
    }
    for (const char* pszPlugin : {"basswma.dll", "bassmidi.dll", "bassflac.dll", "bass_aac.dll"})
    {
        const std::string pluginPath = BesideTheProgram(pszPlugin);
        g_Log.Printf("Bass: loading %s\n", pluginPath.c_str());
        if (!pPluginLoad(pluginPath.c_str(), 0))
            g_Log.Printf("Bass: FAILED to load %s with error: %d!\n", pszPlugin, ErrorCode());
    }
}

void CLibrary::Unload()
{
    // BASS_Free has to run while the module is still mapped, so it comes before FreeLibrary.
    if (m_bUsable && pFree)
        pFree();
    m_bUsable = false;
    if (m_hModule)
        FreeLibrary(m_hModule);
    m_hModule = nullptr;
}
} // namespace Bass
