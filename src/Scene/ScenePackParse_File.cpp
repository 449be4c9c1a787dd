/*
 * Opens a pack through a storage, parses it into a fresh message and returns that message with its
 * flags and step count. The overload without a storage only forwards to the other.
 */
#include "Scene/ScenePackParse.h"

#include <string>
#include <vector>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"
#include "Scene/ScenePackCheck.h"
#include "Scene/StorageFileInputStream.h"

TScenePackParse ParseScenePackFile(Storage::IStorage& storage, const char* pszName)
{
    TScenePackParse result;
    Storage::IStorageFile* pFile = storage.OpenFile(pszName);
    if (!pFile)
        return result;
    result.bOpened = true;
    result.pScene = std::make_unique<ScenePack::Scene>();
    {
        // The inner scope ends the stream before CloseFile, as the stream refers to the open file.
        StorageFileInputStream stream(*pFile);
        result.bParsed = ParseScenePack(stream, *result.pScene);
    }
    storage.CloseFile(pFile);
    if (!result.bParsed)
        g_Log.Printf("FAILED to parse scene file: %s\n", pszName);

    std::vector<std::string> messages;
    // Runs after a failed parse too, so the partial message handed back has also been checked; the
    // steps are counted afterwards.
    ValidateScenePack(*result.pScene, messages);
    for (const std::string& message : messages)
        g_Log.Printf("Scene file %s: %s\n", pszName, message.c_str());
    result.nSteps = CountScenePackSteps(*result.pScene);
    return result;
}

TScenePackParse ParseScenePackFile(const char* pszName)
{
    return ParseScenePackFile(GetMainStorage(), pszName);
}
