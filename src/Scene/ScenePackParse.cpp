#include "Scene/ScenePackParse.h"

#include <google/protobuf/io/coded_stream.h>

bool ParseScenePack(google::protobuf::io::ZeroCopyInputStream& stream, ScenePack::Scene& scene)
{
    google::protobuf::io::CodedInputStream coded(&stream);
    coded.SetTotalBytesLimit(kMaxScenePackBytes);
    scene.Clear();
    // A zero or end-group tag stops the merge with success; the rest of the
    // file would be lost silently, so the parse must also reach the end.
    if (!scene.MergePartialFromCodedStream(&coded) || !coded.ConsumedEntireMessage())
        return false;
    return scene.IsInitialized();
}

int32_t CountScenePackSteps(const ScenePack::Scene& scene)
{
    return scene.textureimage_size() + scene.material_size() + scene.geomobject_size() + scene.light_size() +
           scene.camera_size();
}
