#pragma once
// Reading a scene pack: one ScenePack::Scene message per file, parsed in one
// pass from a stream, then checked so that every consumer can use what is
// left without testing it again.

#include <cstdint>
#include <memory>

#include "Scene/Scene.pb.h"

namespace google::protobuf::io
{
class ZeroCopyInputStream;
}
namespace Storage
{
class IStorage;
}

// Packs may be this large; the protobuf reader's own default is 64 MiB.
constexpr int kMaxScenePackBytes = 640 * 1024 * 1024;

// Clears the message and merges the whole stream into it. False when the
// wire data is damaged, ends early, exceeds the size limit or leaves a
// required field missing; the message keeps what was read up to there.
bool ParseScenePack(google::protobuf::io::ZeroCopyInputStream& stream, ScenePack::Scene& scene);

// Loading steps of a pack: one per image, material, object, light and camera.
int32_t CountScenePackSteps(const ScenePack::Scene& scene);

struct TScenePackParse
{
    bool bOpened = false;
    bool bParsed = false;
    // Null only when the file did not open; kept after a failed parse.
    std::unique_ptr<ScenePack::Scene> pScene;
    int32_t nSteps = 0;
};

// Opens the pack by name, parses it, logs a failed parse and checks what was
// read (logging each mend); the file is closed again before the return.
TScenePackParse ParseScenePackFile(Storage::IStorage& storage, const char* pszName);
// The same through the main storage.
TScenePackParse ParseScenePackFile(const char* pszName);
