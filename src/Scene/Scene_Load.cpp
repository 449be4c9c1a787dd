// Building scene packs into the scene: the parse cache, the textures folder
// beside a pack, and the load's steps from images to linking.

#include "Engine/Scene/Scene.h"

#include <algorithm>

#include "Engine/Scene/Camera.h"
#include "Engine/Utils/DiskStorage.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Scene/Light.h"
#include "Scene/ScenePackMaterial.h"
#include "Scene/ScenePackParse.h"
#include "Scene/ScenePackTextures.h"

namespace
{
// 255 from 1 up, 0 from 0 down and for NaN, else rounded.
DWORD ColourByte(float c)
{
    if (!(c > 0.0f))
        return 0;
    if (c >= 1.0f)
        return 255;
    return static_cast<DWORD>(c * 255.0f + 0.5f);
}

// The pack's ".textures" folder: the name without its extension's four
// characters (a dot and three letters), mounted after every other storage.
std::unique_ptr<Storage::CDiskStorage> MountTexturesFolder(const std::string& fileName)
{
    const std::string folder = (fileName.size() < 4 ? fileName : fileName.substr(0, fileName.size() - 4)) + ".textures";
    const DWORD nAttributes = GetFileAttributesA(folder.c_str());
    if (nAttributes == INVALID_FILE_ATTRIBUTES || !(nAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return nullptr;
    auto pFolder = std::make_unique<Storage::CDiskStorage>();
    pFolder->SetRootPath(folder);
    GetMainStorage().AddStorage(pFolder.get(), false);
    return pFolder;
}

// Every walk of the tree (the frame's update first) recurses once per
// level; far deeper than any scene, a chain of parent names would run the
// stack out.
constexpr int kMaxTreeDepth = 256;

// Moves every node deeper than the limit below the root, where its subtree
// is walked on from there; iterative, as the tree may be that deep.
void LimitTreeDepth(Object& root)
{
    std::vector<std::pair<Object*, int>> pending;
    for (Object* pChild : root.GetChildren())
        pending.emplace_back(pChild, 1);
    while (!pending.empty())
    {
        auto [pNode, nDepth] = pending.back();
        pending.pop_back();
        if (nDepth > kMaxTreeDepth)
        {
            g_Log.Printf("ERROR: object \"%s\" hangs more than %d levels below the root; it goes below the root\n",
                         pNode->GetName().c_str(), kMaxTreeDepth);
            root.AddChild(pNode);
            nDepth = 1;
        }
        for (Object* pChild : pNode->GetChildren())
            pending.emplace_back(pChild, nDepth + 1);
    }
}
} // namespace

// What one Load builds before the nodes join the scene.
struct Scene::PackBuild
{
    PackBuild(Scene& owner, CLoadingProgressHandler* pProgress) : scene(owner), pHandler(pProgress) {}

    Scene& scene;
    CLoadingProgressHandler* pHandler;
    int32_t nStep = 0;
    // This pack's nodes by name, unique across the pack and the scene.
    std::map<std::string, Object*> nodes;
    std::vector<Light*> lights;

    void ReportProgress()
    {
        if (pHandler)
            pHandler->OnLoadingProgress(nStep, scene.m_nStepTotal);
        ++nStep;
    }

    // A name the pack or the scene already has refuses the node, which is
    // deleted before anything links to it.
    bool Claim(Object* pNode)
    {
        const std::string& name = pNode->GetName();
        if (nodes.count(name) || scene.m_Objects.count(name))
        {
            g_Log.Printf("ERROR: object \"%s\" already exists in the scene!\n", name.c_str());
            delete pNode;
            return false;
        }
        nodes.emplace(name, pNode);
        return true;
    }
};

int32_t Scene::ParseSceneFile(const std::string& fileName)
{
    m_nStepTotal = 0;
    TScenePackParse parse = ParseScenePackFile(fileName.c_str());
    // A pack that did not open is tried again by a later load.
    if (!parse.bOpened)
        return 0;
    m_nStepTotal = parse.nSteps;
    m_ParseCache[fileName] = std::move(parse.pScene);
    return m_nStepTotal;
}

void Scene::Load(const std::string& fileName, CLoadingProgressHandler* pHandler)
{
    m_SceneFileName = fileName;
    if (m_MainSceneName.empty())
        m_MainSceneName = fileName;
    const std::unique_ptr<Storage::CDiskStorage> pFolder = MountTexturesFolder(fileName);

    if (!m_ParseCache.count(fileName))
        ParseSceneFile(fileName);
    std::unique_ptr<ScenePack::Scene> pPack;
    const auto cached = m_ParseCache.find(fileName);
    if (cached != m_ParseCache.end())
    {
        pPack = std::move(cached->second);
        m_ParseCache.erase(cached);
    }
    if (pPack)
        Build(*pPack, pHandler);
    else
        g_Log.Printf("FAILED to load scene file: %s\n", fileName.c_str());

    // RemoveStorage closes what is still open from the folder.
    if (pFolder)
        GetMainStorage().RemoveStorage(pFolder.get());
}

void Scene::Build(const ScenePack::Scene& pack, CLoadingProgressHandler* pHandler)
{
    PackBuild build(*this, pHandler);

    // The images' bytes stay the message's while the materials load them.
    const TextureImageBytes images = MakeTextureImageBytes(pack);
    for (int i = 0; i < pack.textureimage_size(); ++i)
        build.ReportProgress();

    for (const ScenePack::Material& message : pack.material())
    {
        RunLoadHooks(message.name(), true);
        Material* pMaterial = new Material(MakeMaterialSource(message), images, m_Textures);
        AddMaterial(pMaterial->GetName(), pMaterial);
        RunLoadHooks(message.name(), false);
        build.ReportProgress();
    }

    // Without an ambient colour in the pack, objects keep the device's.
    bool bAmbient = false;
    std::vector<std::string> ambientExcluded;
    if (pack.has_environment() && pack.environment().has_ambient())
    {
        const ScenePack::Color& c = pack.environment().ambient();
        bAmbient = true;
        m_nAmbientColour = D3DCOLOR_ARGB(ColourByte(1.0f), ColourByte(c.r()), ColourByte(c.g()), ColourByte(c.b()));
        ambientExcluded.assign(pack.environment().ambientexcludedobject().begin(),
                               pack.environment().ambientexcludedobject().end());
    }

    for (const ScenePack::Light& message : pack.light())
    {
        RunLoadHooks(message.object().name(), true);
        Light* pLight = new Light(message);
        if (build.Claim(pLight))
            build.lights.push_back(pLight);
        RunLoadHooks(message.object().name(), false);
        build.ReportProgress();
    }

    for (const ScenePack::GeomObject& message : pack.geomobject())
    {
        RunLoadHooks(message.object().name(), true);
        GeomObject* pObject = new GeomObject(message, this);
        RunLoadHooks(message.object().name(), false);
        if (build.Claim(pObject))
        {
            const std::string& name = pObject->GetName();
            if (bAmbient && std::find(ambientExcluded.begin(), ambientExcluded.end(), name) == ambientExcluded.end())
                pObject->SetAmbientOverride(m_nAmbientColour);
            for (Light* pLight : build.lights)
                if (pLight->IsExcluded(name))
                    pObject->AddExcludingLight(pLight);
        }
        build.ReportProgress();
    }

    for (const ScenePack::Camera& message : pack.camera())
    {
        RunLoadHooks(message.object().name(), true);
        Camera* pCamera = new Camera(message);
        const bool bClaimed = build.Claim(pCamera);
        RunLoadHooks(message.object().name(), false);
        build.ReportProgress();
        if (bClaimed && !m_pCurrentCamera)
            m_pCurrentCamera = pCamera;
    }

    // In name order: a parent of this pack, else a registered node, else
    // the root; never the node itself or one of its descendants.
    for (const auto& entry : build.nodes)
    {
        Object* pNode = entry.second;
        const std::string& parentName = pNode->GetParentName();
        const auto local = build.nodes.find(parentName);
        Object* pParent = local != build.nodes.end() ? local->second : FindObject(parentName, kAnyType);
        if (!pParent)
            pParent = m_pRoot.get();
        else if (IsAncestorOrSelf(pNode, pParent))
        {
            g_Log.Printf("ERROR: object \"%s\" cannot hang below \"%s\", itself or one of its descendants; it goes "
                         "below the root\n",
                         entry.first.c_str(), parentName.c_str());
            pParent = m_pRoot.get();
        }
        pParent->AddChild(pNode);
        AddObject(pNode);
    }
    LimitTreeDepth(*m_pRoot);
    m_pRoot->UpdateHierarchy(Camera::GetSceneCamera());
}
