#pragma once
// What a mesh needs of the object it belongs to, of the scene it was built
// from and of the scene's occluders. The scene object, the scene and the
// occluder set implement these; a mesh borrows them and owns none.

#include <d3dx9math.h>

#include <string>
#include <vector>

class Material;
class Object;

class IMeshOwner
{
public:
    // Names the mesh's buffers and log lines.
    virtual const std::string& GetName() const = 0;
    // Object space to world space.
    virtual const D3DXMATRIX& GetWorldMatrix() const = 0;
    // Whether the owner's meshes are tested against the occluders at all.
    virtual bool IsOcclusionTestEnabled() const = 0;
    // The owner as a scene node, whose bind pose skinning starts from; null
    // when it is none.
    virtual Object* GetSceneNode() = 0;

protected:
    ~IMeshOwner() = default;
};

class IMeshScene
{
public:
    // The scene's material of that name, owned by the scene; null when it
    // has none.
    virtual Material* FindMaterial(const std::string& name) = 0;
    // The scene's node of that name (a skinned mesh's bones), owned by the
    // scene; null when it has none.
    virtual Object* FindObject(const std::string& name) = 0;

protected:
    ~IMeshScene() = default;
};

// Five world-space planes, positive inside, bounding the space one occluder
// hides from the camera.
struct OcclusionVolume
{
    D3DXPLANE planes[5];
};

class IOccluderSet
{
public:
    // The volumes of the set's latest update, made once a frame by the
    // scene, never for a single mesh.
    virtual const std::vector<OcclusionVolume>& GetVolumes() const = 0;

protected:
    ~IOccluderSet() = default;
};
