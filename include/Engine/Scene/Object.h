#pragma once
// The scene node: a name, a parent and children, local and world matrices,
// a key-frame animation on its own local timer with timed events, an
// optional billboard behaviour toward a viewer, object modifiers, a
// debug-drawing switch and JSON metadata. Nodes own none of their parent,
// children or modifiers; the scene owns the nodes.

#include <windows.h>

#include <d3dx9.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Engine/Scene/KeySlotTable.h"
#include "Engine/Utils/Timer.h"

namespace ScenePack
{
class ObjectProperties;
}
class BillboardViewer;
class Object;

// Changes the node it is applied to, once per frame; owned by whoever made it.
class ObjectModifier
{
public:
    virtual ~ObjectModifier() = default;
    virtual void Apply(Object& node) = 0;
    // FindModifier looks modifiers up by this name.
    virtual std::string GetTypeName() const { return "Undefined"; }
};

struct KeyFrameRecord
{
    float fTime = 0.0f; // seconds
    D3DXMATRIX matrix;
};

class Object
{
public:
    using KeyCallback = void (*)();
    // (the event's value, the node, the animation time in seconds)
    using EventCallback = std::function<void(int32_t, Object*, float)>;

    // The node of a scene-pack record: its first key is the local matrix (an
    // identity key when it has none); metadata that is not JSON is logged
    // and left null. A name beginning "bb3" makes a screen-aligned billboard.
    explicit Object(const ScenePack::ObjectProperties& properties);
    explicit Object(const std::string& name);
    // A copy under a new name, with no children and no active modifiers,
    // added to the source's parent.
    Object(const Object& source, const std::string& name);
    Object(const Object&) = delete;
    // Copies every field, the children and parent pointers included; the key
    // tables are shared.
    Object& operator=(const Object& other);
    // Leaves the parent and clears the children's parent pointers.
    virtual ~Object();

    virtual int GetType() const { return 3; }
    virtual bool IsGeomObject() const { return false; }
    virtual bool HasTransparentParts() const { return false; }
    // Steps the animation, then world = local × parent world, turned toward
    // the viewer for billboards; without a viewer a billboard keeps the
    // plain world. A static node keeps its world.
    virtual void Update(const D3DXMATRIX& parentWorld, BillboardViewer* pViewer);
    virtual void UpdateFrame() {}
    virtual bool IsVisible() const { return true; }
    virtual const D3DXVECTOR3* GetWorldPosition();
    virtual const D3DXVECTOR3* GetLocalPosition();
    // Clears the static flag here and below.
    virtual void MakeDynamic();
    virtual bool SetDebugDraw(bool bDraw);
    virtual bool GetDebugDraw() const { return m_bDebugDraw; }

    // --- Hierarchy ---------------------------------------------------------
    // Moves the child from its old parent.
    void AddChild(Object* pChild);
    // False when children are left; an unknown child changes nothing.
    bool RemoveChild(Object* pChild);
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetName() const { return m_Name; }
    Object* GetParent() const { return m_pParent; }
    const std::string& GetParentName() const { return m_ParentName; }
    const std::vector<Object*>& GetChildren() const { return m_Children; }
    bool HasChildren() const { return m_bHasChildren; }
    // Every child, then each child's descendants in turn; not this node.
    void ForEachDescendant(const std::function<void(Object*)>& callback);
    void DumpHierarchy(const std::string& indent = "");

    // --- Transform ---------------------------------------------------------
    void SetLocalMatrix(const D3DXMATRIX& m);
    const D3DXMATRIX& GetLocalMatrix() const { return m_LocalMatrix; }
    void SetLocalPosition(float x, float y, float z);
    void SetStatic(bool bStatic) { m_bStatic = bStatic; }
    bool IsStatic() const { return m_bStatic; }
    const D3DXMATRIX& GetWorldMatrix() const { return m_WorldMatrix; }
    void SetBillboard(bool bBillboard) { m_bBillboard = bBillboard; }
    bool IsBillboard() const { return m_bBillboard; }
    bool IsBillboardAboutZ() const { return m_bBillboardAboutZ; }
    bool IsScreenAlignedBillboard() const { return m_bScreenAligned; }
    void ClearBillboardAboutZ() { m_bBillboardAboutZ = false; }
    static void DumpMatrix(const D3DXMATRIX& m);
    // m = scale × rotation × translation.
    static void DecomposeMatrix(const D3DXMATRIX& m, D3DXMATRIX& translation, D3DXMATRIX& scale, D3DXMATRIX& rotation);
    float GetDistanceToWorldPosition(float x, float y, float z) const;
    float GetDistanceToLocalPosition(float x, float y, float z) const;
    // The square root through a 65,536-entry mantissa table (relative error
    // about 2e-5); 0 for 0 and below.
    static float TableSquareRoot(float f);

    // --- Modifiers ---------------------------------------------------------
    void AddModifier(ObjectModifier* pModifier) { m_ActiveModifiers.push_back(pModifier); }
    // Joins the active list after the next modifier pass.
    void AddPendingModifier(ObjectModifier* pModifier) { m_PendingModifiers.push_back(pModifier); }
    void RemoveModifier(ObjectModifier* pModifier);
    int GetModifierCount() const { return static_cast<int>(m_ActiveModifiers.size()); }
    ObjectModifier* GetModifier(int nIndex) const;
    // Skip 0: the first of that type name; −n: the (n+1)-th; positive: none.
    ObjectModifier* FindModifier(const std::string& typeName, int nSkip = 0) const;

    // --- Per frame ---------------------------------------------------------
    // Debug drawing, modifiers, then each child's UpdateFrame, Update and
    // UpdateHierarchy, all with the viewer the billboards face (the scene
    // camera in a frame); the node itself is not updated.
    void UpdateHierarchy(BillboardViewer* pViewer = nullptr);
    // Axes, name and key path through the debug overlay.
    void DrawDebugInfo();

    float GetFramePeriod() const { return m_fFramePeriod; }
    const nlohmann::json& GetMetadata() const { return m_Metadata; }

    // --- Animation (Object_Animation.cpp) -----------------------------------
    // offset in ms, from/to in ms, repeat −1 for ever. A range of no length
    // is refused; one key or none never plays.
    void StartAnimation(float fOffsetMs, uint32_t nFromMs, uint32_t nToMs, float fSpeed, int32_t nRepeat,
                        bool bRecursive, bool bRewindAtEnd);
    // Starts from the current pose, reaching the range's next key after
    // blendSeconds; below 5 ms a plain start.
    void StartAnimationBlended(float fOffsetMs, uint32_t nFromMs, uint32_t nToMs, float fSpeed, float fBlendSeconds,
                               int32_t nRepeat, bool bRecursive, bool bRewindAtEnd);
    void StopAnimation(bool bRecursive, bool bResetToFirstKey);
    void StepAnimation();
    void SetAnimationEnabled(bool bEnabled, bool bRecursive);
    bool IsAnimationEnabled() const { return m_bAnimationEnabled; }
    // This node's and every descendant's timer.
    void SetAnimationSpeed(float fSpeed);
    float GetAnimationSpeed() { return static_cast<float>(m_AnimationTimer.GetSpeed()); }
    bool IsAnimating() const;
    bool IsRunning() const { return m_bRunning; }
    bool HasAnimation() const { return GetKeyFrameCount() > 1; }
    int GetKeyFrameCount() const { return static_cast<int>(m_pKeyFrames->size()); }
    // Key index with its time; time 0 and the identity outside the keys.
    KeyFrameRecord GetKeyFrameMatrix(int nIndex = 0) const;
    float GetKeyTime(int nIndex) const;
    void AddKeyFrame(int32_t nTimeMs, const D3DXMATRIX& m);
    void ClearKeyFrames();
    void SetReversed(bool bReversed);
    bool IsReversed() const { return m_bReversed; }
    void MakeKeyFramesUnique();
    float GetAnimationTimeMs();
    float GetAnimationProgress();
    void AddAnimationEvent(float fTimeSeconds, EventCallback callback, int32_t nValue);
    void ClearAnimationEvents() { m_Events.clear(); }
    // Called at each step that lands between key index and the next one.
    void AddKeyCallback(int32_t nKeyIndex, KeyCallback callback);
    float GetFrameSlotDuration() const { return m_fFrameSlotMs; }
    // The pack's animation range, ms.
    int32_t GetAnimTimeStart() const { return m_nAnimTimeStart; }
    int32_t GetAnimTimeEnd() const { return m_nAnimTimeEnd; }
    // Empty when the key is found by a search over the key slots (a grid
    // too long for a table).
    const std::vector<int32_t>& GetFrameTable() const { return m_KeySlots.GetDenseTable(); }
    int64_t GetFrameSlotCount() const { return m_KeySlots.GetSlotCount(); }
    bool IsKeyedBySearch() const { return !m_KeySlots.IsDense(); }
    CLocalTimer& GetAnimationTimer() { return m_AnimationTimer; }

protected:
    D3DXMATRIX m_LocalMatrix;
    D3DXMATRIX m_WorldMatrix;

private:
    struct AnimationEvent
    {
        float fTime;
        EventCallback callback;
        int32_t nValue;
    };

    void InitDefaults();
    // Key frame i at time i (ms); builds the key times and the slot table.
    void BuildKeyTables(const std::vector<int32_t>& timesMs);
    void LogSearchedKeys() const;
    void SetStaticAtFirstKey(const char* pszWhy);
    void BeginRange(float fOffsetMs, uint32_t nFromMs, uint32_t nToMs, float fSpeed, int32_t nRepeat,
                    bool bRewindAtEnd);
    void FireEvents(float fAnimationTime);
    void FaceViewer(BillboardViewer& viewer);

    // Animation state.
    D3DXMATRIX m_BlendSource;
    bool m_bRunning = false;
    int32_t m_nRepeat = -1;
    float m_fDuration = 0.0f;
    float m_fStart = 0.0f;
    bool m_bRewindAtEnd = false;
    float m_fLastTimerTime = 0.0f;
    CLocalTimer m_AnimationTimer;
    bool m_bAnimationEnabled = true;
    bool m_bBlending = false;
    float m_fBlendDuration = 0.0f;
    int32_t m_nAnimTimeStart = 0;
    int32_t m_nAnimTimeEnd = 0;
    std::shared_ptr<std::vector<D3DXMATRIX>> m_pKeyFrames;
    std::shared_ptr<std::vector<float>> m_pKeyTimes;
    float m_fFrameSlotMs = 0.0f;
    KeySlotTable m_KeySlots; // shared by copies
    std::vector<std::pair<int32_t, KeyCallback>> m_KeyCallbacks;
    float m_fPreviousAnimationTime = 0.0f;
    std::vector<AnimationEvent> m_Events;
    bool m_bReversed = false;

    std::vector<Object*> m_Children;
    bool m_bStatic = false;
    std::string m_Name;
    std::vector<ObjectModifier*> m_ActiveModifiers;
    std::vector<ObjectModifier*> m_PendingModifiers;
    Object* m_pParent = nullptr;
    std::string m_ParentName;
    bool m_bHasChildren = false;
    bool m_bBillboard = false;
    bool m_bBillboardAboutZ = false;
    bool m_bScreenAligned = false;
    float m_fFramePeriod = 0.0f;
    bool m_bDebugDraw = false;
    nlohmann::json m_Metadata;
    D3DXVECTOR3 m_Position; // answer of the position getters
};
