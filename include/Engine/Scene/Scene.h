#pragma once
// The scene: what scene packs bring into the running program. Packs load one
// after another into one tree of nodes under a root, every node registered
// by its unique name; the scene owns the nodes, the materials, the textures
// they loaded, the lights' list and the occluders, and each frame updates
// the tree and draws it through its render queue.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Geometry/MeshServices.h"
#include "Engine/Scene/RenderQueue.h"
#include "Engine/Scene/StaticObjectScene.h"

namespace ScenePack
{
class Scene;
}
class Camera;
class GeomObject;
class Light;
class LightList;
class Object;
class CControlledCamera;
class COctreeManager;
class OccluderSet;
class TuningControl;

class Scene : public EffectUpdateObserver, public IMeshScene, public IStaticObjectScene
{
public:
    // Told after every item a load creates.
    class CLoadingProgressHandler
    {
    public:
        // step counts from 0 within one Load; total is the scene's step
        // total at the call. The result is not used.
        virtual int OnLoadingProgress(int32_t nStep, int32_t nTotal) = 0;

    protected:
        ~CLoadingProgressHandler() = default;
    };
    // Node types of FindObject: GetType's codes, and any.
    enum : int
    {
        kGeomObjectType = 0,
        kLightType = 1,
        kCameraType = 2,
        kAnyType = 3,
    };
    // True before a matching item is made, false after.
    using LoadHook = std::function<void(bool)>;
    using ObjectCallback = std::function<void(Object*)>;
    using TextureEntries = CTextureCache::Entries;

    explicit Scene(IDirect3DDevice9* pDevice);
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    // Deletes every node the scene owns (registered, clones included, or
    // taken out by RemoveObject), the materials, the textures, its own light
    // list, the occluders and every parsed pack not yet loaded; a shared
    // light list loses the scene's lights.
    ~Scene() override;

    // --- Loading (Scene_Load.cpp) -------------------------------------------------
    // Parses the pack through the main storage into the parse cache and
    // gives its step count; 0, caching nothing, when it does not open.
    int32_t ParseSceneFile(const std::string& fileName);
    // Builds one pack into the scene, parsing it first unless it was. The
    // folder named like it with ".textures" for its extension is searched
    // for loose images, after every other storage, during the load only.
    // The handler may be null.
    void Load(const std::string& fileName, CLoadingProgressHandler* pHandler);
    const std::string& GetMainSceneName() const { return m_MainSceneName; }
    void SetMainSceneName(const std::string& name) { m_MainSceneName = name; }
    const std::string& GetSceneFileName() const { return m_SceneFileName; }
    int32_t GetStepTotal() const { return m_nStepTotal; }

    // --- Registry -------------------------------------------------------------------
    // Registers and takes the node. A name already taken is refused with a
    // log line and the node stays the caller's; false then.
    bool AddObject(Object* pNode);
    // Unregisters the node, which stays in the tree and owned by the scene.
    void RemoveObject(Object* pNode);
    // The node of that name when its type matches (kAnyType: any); null
    // otherwise.
    Object* FindObject(const std::string& name, int nType) const;
    // Any node of that name: the bones of the meshes' skinning.
    Object* FindObject(const std::string& name) override { return FindObject(name, kAnyType); }
    GeomObject* FindGeomObject(const std::string& name) const override;
    // Every registered geometry object, in name order.
    std::vector<GeomObject*> GetGeomObjects() const override;
    Light* FindLight(const std::string& name) const;
    Camera* FindCamera(const std::string& name) const;
    // Every registered node whose whole name matches, in name order; a bad
    // pattern is logged and matches nothing.
    void ForEachObject(const std::string& pattern, const ObjectCallback& callback) const;
    // The same, handing each call a fresh copy of the value.
    template <typename T>
    void ForEachObject(const std::string& pattern, const std::function<void(Object*, T&)>& callback,
                       const T& value) const
    {
        ForEachObject(pattern,
                      [&](Object* pNode)
                      {
                          T copy = value;
                          callback(pNode, copy);
                      });
    }
    // The matching nodes of that type (kAnyType: any), in name order.
    std::vector<Object*> FindObjects(const std::string& pattern, int nType) const;
    const std::map<std::string, Object*>& GetObjects() const { return m_Objects; }

    // Takes the material; one of the same name is replaced in the table but
    // stays owned, since meshes may still draw with it.
    void AddMaterial(const std::string& name, Material* pMaterial);
    Material* FindMaterial(const std::string& name) override;
    int GetMaterialCount() const { return static_cast<int>(m_Materials.size()); }
    // In name order; null past the count.
    Material* GetMaterial(int nIndex) const;
    void ForEachMaterial(const std::string& pattern, void (*pfnCallback)(Material*, void*), void* pUserData) const;
    void ForEachMaterial(const std::string& pattern, void (*pfnCallback)(Material*)) const;

    // The texture cache the materials' maps load through.
    void AddTexture(const std::string& name, int nKind, IDirect3DBaseTexture9* pTexture);
    IDirect3DBaseTexture9* FindTexture(const std::string& name, int nKind) const;
    CTextureCache& GetTextureCache() { return m_Textures; }
    TextureEntries::const_iterator GetTexturesBegin() const { return m_Textures.GetEntries().begin(); }
    TextureEntries::const_iterator GetTexturesEnd() const { return m_Textures.GetEntries().end(); }

    // Replaces a hook of the same pattern text; a bad pattern is logged and
    // the hook never runs.
    void AddLoadHook(const std::string& pattern, const LoadHook& hook);

    GeomObject* GetRoot() const override { return m_pRoot.get(); }
    // While the scene uses the controlled camera, whatever camera is the
    // program's controlled one (null once it is gone).
    Camera* GetCurrentCamera() const;
    // Not owned: the camera must outlive its use (null: none).
    void SetCurrentCamera(Camera* pCamera);
    // The program's controlled camera, made on the first call (placed from
    // the first stored state, else from the current camera), becomes the
    // current one.
    CControlledCamera* UseControlledCamera();
    IDirect3DDevice9* GetDevice() const { return m_pDevice; }
    D3DCOLOR GetAmbientColor() const { return m_nAmbientColour; }
    const std::vector<Light*>& GetLights() const { return m_Lights; }
    LightList& GetLightList() const { return *m_pLightList; }
    OccluderSet& GetOccluderSet() const { return *m_pOccluders; }

    // --- Frame (Scene_Update.cpp) -----------------------------------------------------
    // The current camera to the billboards, environment maps and noise
    // modifiers; the tree; the camera applied; the occlusion volumes; the
    // lights; the render queue drawn.
    void Update();
    // The same without drawing, for passes that draw by other means.
    void UpdateNodes();
    RenderQueue& GetRenderQueue() { return m_RenderQueue; }
    void EnableAllLights();
    void DisableAllLights();
    // Uses a list another owner keeps from now on, with every light of the
    // scene added (once); the scene's own list is deleted, a shared one it
    // used before loses the scene's lights.
    void SetLightList(LightList* pList);
    void EnableOccluders();
    void DisableOccluders();
    // --- Static objects (COctreeManager) --------------------------------------------
    // kind 1 an octree, 2 a quadtree; depth levels below the root.
    void BuildOctree(int nKind, int nDepth);
    // Geometry objects only; any other node changes nothing.
    void RemoveStaticObject(Object* pNode);
    void AddExcludedStaticObject(GeomObject* pObject);
    void AddExcludedStaticObject(const std::string& name);
    void SetOctreeEnabled(bool bEnabled);
    // Also run by Update.
    void CullStaticObjects();
    int GetCulledStaticObjectCount() const;
    void DrawOctreeStatistics();
    void LogStaticObjects() const;
    COctreeManager& GetOctree() const { return *m_pOctree; }

    // Compiled once; a bad pattern is logged and matches nothing.
    void AddMeshPattern(const std::string& pattern);
    bool MatchesMeshPattern(const std::string& name) const;

    // --- Tuning (Scene_Tuning.cpp) ----------------------------------------------------
    // Binds tuning variables to the lights, under prefix + the light's name
    // + "." (blanks and dots in names become "_"): AttenuationConst,
    // AttenuationLinear, AttenuationQuadratic, Range (the culling range),
    // ShaderAttenuationSmooth, Enable (on above 0.5) and Color.r/.g/.b
    // (diffuse and specular); then the materials' technique variables under
    // prefix + "Materials." + the material's name + ".", the Bump_ materials
    // of one group sharing "BumpMaterials.<group>.<variable>". Variables the
    // tree lacks start from the scene's values; those it has win. The
    // scene's earlier bindings go first. The tuning control must outlive the
    // scene's bindings.
    void BindTuning(TuningControl& tuning, const std::string& prefix);
    // Every binding BindTuning and OnEffectUpdate made; the destructor runs
    // it.
    void RemoveTuningBindings();
    // Once tuning is bound: every variable's value sent again, then the
    // materials bound anew under "Scene." (the reloaded effects' variables
    // replace the old ones).
    void OnEffectUpdate(const EffectPtr& pEffect) override;

private:
    struct PackBuild;
    struct LoadHookEntry
    {
        std::unique_ptr<std::regex> pPattern; // null for a bad pattern
        LoadHook hook;
    };
    // A pattern compiled case-sensitively; null, logged, when it is bad.
    static std::unique_ptr<std::regex> CompilePattern(const std::string& pattern, const char* pszWhere);
    void RunLoadHooks(const std::string& name, bool bBefore) const;
    void BindLightTuning(const std::string& prefix);
    void BindMaterialTuning(const std::string& prefix);
    void RemoveMaterialTuning();
    // The load's steps over a parsed pack.
    void Build(const ScenePack::Scene& pack, CLoadingProgressHandler* pHandler);
    // Whether a node of a pack may hang below the parent: not below itself
    // or its own descendant.
    static bool IsAncestorOrSelf(const Object* pNode, const Object* pCandidate);

    std::string m_SceneFileName;
    std::map<std::string, Object*> m_Objects;
    // Taken out by RemoveObject, still in the tree.
    std::vector<Object*> m_RemovedObjects;
    std::unique_ptr<GeomObject> m_pRoot;
    std::map<std::string, Material*> m_Materials;
    // Every material the scene took, replaced ones included.
    std::vector<std::unique_ptr<Material>> m_OwnedMaterials;
    std::vector<Light*> m_Lights;
    Camera* m_pCurrentCamera = nullptr; // not owned
    CTextureCache m_Textures;
    IDirect3DDevice9* m_pDevice; // not owned
    std::unique_ptr<LightList> m_pOwnLightList;
    LightList* m_pLightList; // the own list or a shared one
    D3DCOLOR m_nAmbientColour = 0;
    std::map<std::string, LoadHookEntry> m_LoadHooks;
    std::unique_ptr<OccluderSet> m_pOccluders;
    std::unique_ptr<COctreeManager> m_pOctree;
    bool m_bUsesControlledCamera = false;
    RenderQueue m_RenderQueue;
    std::unordered_map<std::string, std::unique_ptr<ScenePack::Scene>> m_ParseCache;
    int32_t m_nStepTotal = 0;
    std::string m_MainSceneName;
    std::vector<std::unique_ptr<std::regex>> m_MeshPatterns; // null entries match nothing
    TuningControl* m_pTuning = nullptr;                      // not owned; null until BindTuning
    // What the scene's bindings are named by: the lights' variable names
    // start with a base, the materials' with a prefix, and the Bump groups'
    // shared variables with "BumpMaterials." and a group.
    std::vector<std::string> m_TuningLightBases;
    std::vector<std::string> m_TuningMaterialPrefixes;
    std::vector<std::string> m_TuningBumpGroups;
};
