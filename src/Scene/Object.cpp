/*
 * Implements a scene tree node: its links to parent and children, its local and world matrices,
 * and the turning of billboards toward the viewer. A frame flows down from UpdateHierarchy, which
 * applies the node's modifiers and then updates the children in turn. Update steps the animation
 * into the local matrix, multiplies it by the parent's world matrix and lets FaceViewer adjust the
 * result, so a parent must be current before its children. Parent and child pointers are not
 * owned, while copies of a node share their key frames.
 */
#include "Engine/Scene/Object.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Engine/Scene/BillboardViewer.h"
#include "Engine/Utils/Log.h"
#include "Scene/Scene.pb.h"

namespace
{
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

float FromBits(uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// Mantissas of the square roots of [1, 4): entry i is the root of the float
// whose low exponent bit and top 15 mantissa bits are i.
struct SquareRootTable
{
    SquareRootTable()
    {
        for (uint32_t i = 0; i < 65536; ++i)
        {
            // Bit 15 of i is the low bit of the biased exponent. Clear means an even exponent,
            // covered by 128 and a value in [2, 4); set means an odd one, covered by 127 and [1,
            // 2). Either root lies in [1, 2), so storing its mantissa is enough.
            const uint32_t nExponent = i < 32768 ? 128 : 127;
            const float f = FromBits((nExponent << 23) | ((i << 8) & 0x7FFFFF));
            m_Mantissa[i] = Bits(std::sqrt(f)) & 0x7FFFFF;
        }
    }
    uint32_t m_Mantissa[65536];
};

const SquareRootTable s_SquareRoots;

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v)
{
    D3DXVECTOR3 out;
    D3DXVec3Normalize(&out, &v);
    return out;
}

// A vector shorter than about 1e-6, or with a NaN or infinite part, has no direction that
// FaceViewer could normalize.
bool IsUsable(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && D3DXVec3LengthSq(&v) > 1e-12f;
}

// The matrix whose columns are a, b and c.
D3DXMATRIX FromColumns(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c)
{
    // D3DX multiplies row vectors, so the result of v is its dot products with a, b and c. For
    // unit vectors at right angles the inverse sends the local x, y and z axes to a, b and c,
    // which is why FaceViewer inverts it.
    return D3DXMATRIX(a.x, b.x, c.x, 0, a.y, b.y, c.y, 0, a.z, b.z, c.z, 0, 0, 0, 0, 1);
}

D3DXVECTOR3 Row(const D3DXMATRIX& m, int r)
{
    return D3DXVECTOR3(m.m[r][0], m.m[r][1], m.m[r][2]);
}
} // namespace

Object::Object(const ScenePack::ObjectProperties& properties) : m_AnimationTimer(GetGlobalTimer())
{
    InitDefaults();
    m_Name = properties.name();
    m_ParentName = properties.parentname();
    m_fFramePeriod = 1.0f / 30.0f;
    m_bBillboardAboutZ = true;
    if (m_Name.compare(0, 3, "bb3") == 0)
        m_bBillboard = m_bScreenAligned = true;
    m_nAnimTimeStart = properties.animtimestart();
    m_nAnimTimeEnd = properties.animtimeend();

    std::vector<int32_t> times;
    for (const ScenePack::MatrixFrame& frame : properties.matrixframe())
    {
        D3DXMATRIX m;
        D3DXMatrixIdentity(&m);
        // Extra values are ignored and missing ones keep the identity's: a record of 12 values
        // still ends in the row 0, 0, 0, 1.
        const int nValues = std::min(frame.matrix().values_size(), 16);
        for (int i = 0; i < nValues; ++i)
            m[i] = frame.matrix().values(i);
        m_pKeyFrames->push_back(m);
        times.push_back(frame.time());
    }
    if (times.empty())
    {
        // The pack check never leaves a node without a key, but a node made
        // from a record in code may have none.
        D3DXMATRIX identity;
        m_pKeyFrames->push_back(*D3DXMatrixIdentity(&identity));
        times.push_back(0);
    }
    // Needs m_nAnimTimeEnd and m_Name set already, for the slot grid and the log. At least one key
    // exists by now, so taking the front key afterwards is valid.
    BuildKeyTables(times);
    m_LocalMatrix = m_pKeyFrames->front();

    if (properties.has_metadata())
    {
        m_Metadata = nlohmann::json::parse(properties.metadata(), nullptr, false);
        if (m_Metadata.is_discarded())
        {
            g_Log.Printf("Error: metadata of object \"%s\" is not JSON; ignored\n", m_Name.c_str());
            m_Metadata = nullptr;
        }
    }
}

Object::Object(const std::string& name) : m_AnimationTimer(GetGlobalTimer())
{
    InitDefaults();
    m_Name = name;
}

// Clones a node without its subtree. The assignment also copies the source's links, so children,
// active modifiers and parent are cleared before AddChild enters the clone in the source's parent.
Object::Object(const Object& source, const std::string& name) : m_AnimationTimer(GetGlobalTimer())
{
    InitDefaults();
    *this = source;
    m_Name = name;
    m_Children.clear();
    m_bHasChildren = false;
    m_ActiveModifiers.clear();
    m_pParent = nullptr;
    if (source.m_pParent)
        source.m_pParent->AddChild(this);
}

void Object::InitDefaults()
{
    D3DXMatrixIdentity(&m_LocalMatrix);
    D3DXMatrixIdentity(&m_WorldMatrix);
    D3DXMatrixIdentity(&m_BlendSource);
    m_pKeyFrames = std::make_shared<std::vector<D3DXMATRIX>>();
    m_pKeyTimes = std::make_shared<std::vector<float>>();
    m_KeySlots = KeySlotTable();
}

// Copies field by field, so a new member has to be added here too. Key frames and times are
// shared, not duplicated, until MakeKeyFramesUnique splits them. Parent and child pointers are
// copied without changing any other node's links.
Object& Object::operator=(const Object& other)
{
    if (this == &other)
        return *this;
    m_LocalMatrix = other.m_LocalMatrix;
    m_WorldMatrix = other.m_WorldMatrix;
    m_BlendSource = other.m_BlendSource;
    m_bRunning = other.m_bRunning;
    m_nRepeat = other.m_nRepeat;
    m_fDuration = other.m_fDuration;
    m_fStart = other.m_fStart;
    m_bRewindAtEnd = other.m_bRewindAtEnd;
    m_fLastTimerTime = other.m_fLastTimerTime;
    m_AnimationTimer = other.m_AnimationTimer;
    m_bAnimationEnabled = other.m_bAnimationEnabled;
    m_bBlending = other.m_bBlending;
    m_fBlendDuration = other.m_fBlendDuration;
    m_nAnimTimeStart = other.m_nAnimTimeStart;
    m_nAnimTimeEnd = other.m_nAnimTimeEnd;
    m_pKeyFrames = other.m_pKeyFrames;
    m_pKeyTimes = other.m_pKeyTimes;
    m_fFrameSlotMs = other.m_fFrameSlotMs;
    m_KeySlots = other.m_KeySlots;
    m_KeyCallbacks = other.m_KeyCallbacks;
    m_fPreviousAnimationTime = other.m_fPreviousAnimationTime;
    m_Events = other.m_Events;
    m_bReversed = other.m_bReversed;
    m_Children = other.m_Children;
    m_bStatic = other.m_bStatic;
    m_Name = other.m_Name;
    m_ActiveModifiers = other.m_ActiveModifiers;
    m_PendingModifiers = other.m_PendingModifiers;
    m_pParent = other.m_pParent;
    m_ParentName = other.m_ParentName;
    m_bHasChildren = other.m_bHasChildren;
    m_bBillboard = other.m_bBillboard;
    m_bBillboardAboutZ = other.m_bBillboardAboutZ;
    m_bScreenAligned = other.m_bScreenAligned;
    m_fFramePeriod = other.m_fFramePeriod;
    m_bDebugDraw = other.m_bDebugDraw;
    m_Metadata = other.m_Metadata;
    return *this;
}

Object::~Object()
{
    if (m_pParent)
        m_pParent->RemoveChild(this);
    // Children are detached, not deleted. The check matters after an assignment, when this list
    // can name children whose parent is still the other node.
    for (Object* pChild : m_Children)
        if (pChild->m_pParent == this)
            pChild->m_pParent = nullptr;
}

// The result points at m_Position, which GetLocalPosition also uses: the next call to either on
// this node overwrites it, so copy the value to keep it.
const D3DXVECTOR3* Object::GetWorldPosition()
{
    m_Position = D3DXVECTOR3(m_WorldMatrix._41, m_WorldMatrix._42, m_WorldMatrix._43);
    return &m_Position;
}

const D3DXVECTOR3* Object::GetLocalPosition()
{
    m_Position = D3DXVECTOR3(m_LocalMatrix._41, m_LocalMatrix._42, m_LocalMatrix._43);
    return &m_Position;
}

// Update skips a static node, so the descendants must be released too or they would keep world
// matrices from before this node moved.
void Object::MakeDynamic()
{
    m_bStatic = false;
    for (Object* pChild : m_Children)
        pChild->MakeDynamic();
}

bool Object::SetDebugDraw(bool bDraw)
{
    m_bDebugDraw = bDraw;
    return true;
}

void Object::AddChild(Object* pChild)
{
    if (!pChild)
        return;
    // Leaving the old parent first keeps the node out of two lists. Adding it to the same parent
    // again moves it to the end.
    if (pChild->m_pParent)
        pChild->m_pParent->RemoveChild(pChild);
    m_bHasChildren = true;
    pChild->m_pParent = this;
    pChild->m_ParentName = m_Name;
    m_Children.push_back(pChild);
}

// The result tells whether children remain, not whether pChild was found.
bool Object::RemoveChild(Object* pChild)
{
    const auto it = std::find(m_Children.begin(), m_Children.end(), pChild);
    if (it == m_Children.end())
        return m_bHasChildren;
    m_Children.erase(it);
    if (pChild->m_pParent == this)
        pChild->m_pParent = nullptr;
    m_bHasChildren = !m_Children.empty();
    return m_bHasChildren;
}

// Direct children come first, then each subtree in turn: if A has child a, which has child x, and
// its sibling B has child b, the order is A, B, a, x, b. The callback must not change the child
// lists being walked.
void Object::ForEachDescendant(const std::function<void(Object*)>& callback)
{
    for (Object* pChild : m_Children)
        callback(pChild);
    for (Object* pChild : m_Children)
        pChild->ForEachDescendant(callback);
}

void Object::DumpHierarchy(const std::string& indent)
{
    g_Log.Printf("%s%s\n", indent.c_str(), m_Name.c_str());
    for (Object* pChild : m_Children)
        pChild->DumpHierarchy(indent + "\t");
}

void Object::SetLocalMatrix(const D3DXMATRIX& m)
{
    m_LocalMatrix = m;
    if (m_bStatic)
        MakeDynamic();
}

void Object::SetLocalPosition(float x, float y, float z)
{
    m_LocalMatrix._41 = x;
    m_LocalMatrix._42 = y;
    m_LocalMatrix._43 = z;
    m_bStatic = false;
}

void Object::DumpMatrix(const D3DXMATRIX& m)
{
    for (int r = 0; r < 4; ++r)
        g_Log.Printf("%f %f %f %f\n", m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]);
}

// For a matrix whose last column is 0, 0, 0, 1, scale * rotation * translation gives m back. Row
// lengths are the scale: the row (0, 0, 2) gives 2 and the unit row (0, 0, 1). Lengths are not
// negative, so a mirroring stays in rotation; a zero row stays zero.
void Object::DecomposeMatrix(const D3DXMATRIX& m, D3DXMATRIX& translation, D3DXMATRIX& scale, D3DXMATRIX& rotation)
{
    D3DXMatrixIdentity(&scale);
    D3DXMatrixIdentity(&rotation);
    for (int r = 0; r < 3; ++r)
    {
        const D3DXVECTOR3 row = Row(m, r);
        const float fLength = D3DXVec3Length(&row);
        scale.m[r][r] = fLength;
        const D3DXVECTOR3 unit = fLength > 0 ? row / fLength : row;
        rotation.m[r][0] = unit.x, rotation.m[r][1] = unit.y, rotation.m[r][2] = unit.z;
    }
    D3DXMatrixTranslation(&translation, m._41, m._42, m._43);
}

// Approximate root: the exponent is halved and the mantissa looked up, ignoring its low 8 bits. 9
// is 1.125 * 2^3, so the halved exponent gives 2 and entry 4096 holds the mantissa of 1.5, the
// root of 2.25; the result is 3. Zero, negative numbers and NaN give 0.
float Object::TableSquareRoot(float f)
{
    if (!(f > 0.0f))
        return 0.0f;
    const uint32_t b = Bits(f);
    // The exponent is halved as a signed number: below 1 it is negative.
    const auto nHalf = static_cast<uint32_t>((static_cast<int32_t>(b - 0x3F800000u) >> 1) + 0x3F800000);
    return FromBits((nHalf & 0x7F800000u) | s_SquareRoots.m_Mantissa[(b >> 8) & 0xFFFF]);
}

float Object::GetDistanceToWorldPosition(float x, float y, float z) const
{
    const float dx = m_WorldMatrix._41 - x, dy = m_WorldMatrix._42 - y, dz = m_WorldMatrix._43 - z;
    return TableSquareRoot(dx * dx + dy * dy + dz * dz);
}

float Object::GetDistanceToLocalPosition(float x, float y, float z) const
{
    const float dx = m_LocalMatrix._41 - x, dy = m_LocalMatrix._42 - y, dz = m_LocalMatrix._43 - z;
    return TableSquareRoot(dx * dx + dy * dy + dz * dz);
}

void Object::RemoveModifier(ObjectModifier* pModifier)
{
    const auto it = std::find(m_ActiveModifiers.begin(), m_ActiveModifiers.end(), pModifier);
    if (it != m_ActiveModifiers.end())
        m_ActiveModifiers.erase(it);
}

ObjectModifier* Object::GetModifier(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetModifierCount() ? m_ActiveModifiers[size_t(nIndex)] : nullptr;
}

ObjectModifier* Object::FindModifier(const std::string& typeName, int nSkip) const
{
    for (ObjectModifier* pModifier : m_ActiveModifiers)
    {
        if (pModifier->GetTypeName() != typeName)
            continue;
        if (nSkip == 0)
            return pModifier;
        ++nSkip;
    }
    return nullptr;
}

void Object::Update(const D3DXMATRIX& parentWorld, BillboardViewer* pViewer)
{
    if (m_bStatic)
        return;
    // The step must come first, as it writes the local matrix used in the product. FaceViewer
    // changes the world matrix alone, so its turns do not build up from frame to frame.
    StepAnimation();
    m_WorldMatrix = m_LocalMatrix * parentWorld;
    if (m_bBillboard && pViewer)
        FaceViewer(*pViewer);
}

// Each variant keeps the plain world matrix when its vectors vanish (the
// viewer straight above) or the world matrix has no inverse.
void Object::FaceViewer(BillboardViewer& viewer)
{
    D3DXMATRIX inverseWorld;
    if (!D3DXMatrixInverse(&inverseWorld, nullptr, &m_WorldMatrix))
        return;
    if (m_bScreenAligned)
    {
        const D3DXMATRIX& viewerWorld = viewer.GetViewerWorld();
        const D3DXVECTOR3 c(viewerWorld._41, viewerWorld._42, viewerWorld._43);
        const D3DXVECTOR3 up = viewer.GetViewerUp();
        // A second point, above the viewer. Taking both points into local space and subtracting
        // leaves the viewer's up direction there; a viewer at the origin gives no offset, and the
        // matrix is kept.
        const D3DXVECTOR3 u = c + D3DXVec3Length(&c) * up;
        D3DXVECTOR3 cLocal, uLocal;
        D3DXVec3TransformCoord(&cLocal, &c, &inverseWorld);
        D3DXVec3TransformCoord(&uLocal, &u, &inverseWorld);
        const D3DXVECTOR3 d = uLocal - cLocal;
        // For d = (0, 1, 0), a is (-1, 0, 0) and b is (0, -1, 0): a half turn about z that points
        // the local y axis against the viewer's up.
        const D3DXVECTOR3 aRaw(-d.y, d.x, 0);
        if (!IsUsable(d) || !IsUsable(aRaw))
            return;
        const D3DXVECTOR3 a = Normalized(aRaw);
        const D3DXVECTOR3 b = Normalized(D3DXVECTOR3(-a.y, a.x, 0));
        const D3DXMATRIX r(a.x, b.x, 0, 0, a.y, b.y, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
        D3DXMATRIX inverse;
        if (D3DXMatrixInverse(&inverse, nullptr, &r))
            m_WorldMatrix = inverse * m_WorldMatrix;
        return;
    }
    if (m_bBillboardAboutZ)
    {
        // The fourth row of k is the viewer's position in local space. At (3, 4, 7), v is (0.6,
        // 0.8, 0) and w is (0.8, -0.6, 0), so the node turns about its own z until its y axis
        // points at the viewer within the xy plane.
        const D3DXMATRIX k = viewer.GetViewerWorld() * inverseWorld;
        const D3DXVECTOR3 vRaw(k._41, k._42, 0);
        if (!IsUsable(vRaw))
            return;
        const D3DXVECTOR3 v = Normalized(vRaw);
        const D3DXVECTOR3 w(v.y, -v.x, 0);
        const D3DXMATRIX m = FromColumns(w, v, D3DXVECTOR3(0, 0, 1));
        D3DXMATRIX inverse;
        if (D3DXMatrixInverse(&inverse, nullptr, &m))
            m_WorldMatrix = inverse * m_WorldMatrix;
        return;
    }
    // The view's update can move the viewer (a height lock): read its
    // position after it.
    const D3DXVECTOR3 up = viewer.UpdateViewerUp();
    const D3DXMATRIX& viewerWorld = viewer.GetViewerWorld();
    const D3DXVECTOR3 dirRaw = D3DXVECTOR3(viewerWorld._41, viewerWorld._42, viewerWorld._43) -
                               D3DXVECTOR3(m_WorldMatrix._41, m_WorldMatrix._42, m_WorldMatrix._43);
    if (!IsUsable(dirRaw))
        return;
    const D3DXVECTOR3 dir = Normalized(dirRaw);
    D3DXVECTOR3 rRaw;
    // For dir (0, 1, 0) and up (0, 0, 1), r is (1, 0, 0) and u is (0, 0, 1): the y axis faces the
    // viewer and z stays as near to up as it can.
    D3DXVec3Cross(&rRaw, &dir, &up);
    if (!IsUsable(rRaw))
        return;
    const D3DXVECTOR3 r = Normalized(rRaw);
    D3DXVECTOR3 u;
    D3DXVec3Cross(&u, &r, &dir);
    u = Normalized(u);
    D3DXMATRIX translation, scale, rotation, inverse;
    DecomposeMatrix(m_WorldMatrix, translation, scale, rotation);
    const D3DXMATRIX m = FromColumns(r, dir, u);
    // The node's own rotation is replaced outright, so just its scale and position are put back.
    if (D3DXMatrixInverse(&inverse, nullptr, &m))
        m_WorldMatrix = inverse * scale * translation;
}

void Object::UpdateHierarchy(BillboardViewer* pViewer)
{
    if (m_bDebugDraw)
        DrawDebugInfo();
    for (ObjectModifier* pModifier : m_ActiveModifiers)
        pModifier->Apply(*this);
    // Joined after the loop, so a pending modifier is first applied on the next call.
    m_ActiveModifiers.insert(m_ActiveModifiers.end(), m_PendingModifiers.begin(), m_PendingModifiers.end());
    m_PendingModifiers.clear();
    // By index: a child may leave the tree while it is updated.
    for (size_t i = 0; i < m_Children.size(); ++i)
    {
        Object* pChild = m_Children[i];
        pChild->UpdateFrame();
        pChild->Update(m_WorldMatrix, pViewer);
        pChild->UpdateHierarchy(pViewer);
    }
}
