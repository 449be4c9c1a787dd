/*
 * Keeps a program-wide list of describable objects, lets one be picked at a screen point and
 * writes its details to the debug overlay. Objects enter the list when constructed and leave it
 * when destroyed. Pick hit-tests the list and hands its choice to SetSelected; WriteSelectedInfo
 * later reads that selection and the camera last given to SetCamera. Pick also remembers a list
 * index, to step through overlapping objects, and Unregister adjusts it as the list shrinks.
 */
#include "Engine/Scene/ObjectInformation.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "Engine/Graphics/DebugInfo.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/Camera.h"
#include "Engine/Utils/Format.h"
#include "Engine/Scene/GeomObject.h"

CObjectInformation::CObjectInformation()
{
    CObjectInformationRegistry::GetInstance().Register(this);
}

CObjectInformation::CObjectInformation(const CObjectInformation& other)
    : m_bInformationEnabled(other.m_bInformationEnabled)
{
    CObjectInformationRegistry::GetInstance().Register(this);
}

// The registry holds addresses and both objects are already in it, so assignment copies just the
// flag.
CObjectInformation& CObjectInformation::operator=(const CObjectInformation& other)
{
    m_bInformationEnabled = other.m_bInformationEnabled;
    return *this;
}

CObjectInformation::~CObjectInformation()
{
    CObjectInformationRegistry::GetInstance().Unregister(this);
}

CObjectInformationRegistry& CObjectInformationRegistry::GetInstance()
{
    // Never destroyed: objects destroyed at exit still unregister.
    static CObjectInformationRegistry* s_pRegistry = new CObjectInformationRegistry;
    return *s_pRegistry;
}

void CObjectInformationRegistry::Unregister(CObjectInformation* pObject)
{
    const auto it = std::find(m_Objects.begin(), m_Objects.end(), pObject);
    if (it == m_Objects.end())
        return;
    // Taken before erase makes the iterator invalid. Later objects move down one place, so a
    // selected index of 5 becomes 4 when object 2 goes, and -1 when object 5 itself goes.
    const int32_t nIndex = int32_t(it - m_Objects.begin());
    m_Objects.erase(it);
    // The object is half destroyed: it is forgotten, not told.
    if (m_pSelected && static_cast<CObjectInformation*>(m_pSelected) == pObject)
        m_pSelected = nullptr;
    if (m_nSelectedIndex == nIndex)
        m_nSelectedIndex = -1;
    else if (m_nSelectedIndex > nIndex)
        --m_nSelectedIndex;
}

bool CObjectInformationRegistry::LoadFont()
{
    // Set before the load, so a font that fails to load is not tried again at each
    // WriteSelectedInfo.
    m_bFontLoaded = true;
    const bool bLoaded = m_Font.LoadFromFile("NewFont.fnt");
    m_FontText.SetFont(&m_Font);
    return bLoaded;
}

// The matrices are copies made now, so a moving camera has to be set again to refresh them. Null
// keeps the previous camera; ForgetCamera drops it.
void CObjectInformationRegistry::SetCamera(Camera* pCamera)
{
    if (!pCamera)
        return;
    m_pCamera = pCamera;
    m_ViewMatrix = pCamera->GetViewMatrix();
    m_ProjectionMatrix = pCamera->GetProjectionMatrix();
}

void CObjectInformationRegistry::ForgetCamera(const Camera* pCamera)
{
    if (m_pCamera == pCamera)
        m_pCamera = nullptr;
}

void CObjectInformationRegistry::SetSelected(GeomObject* pObject)
{
    if (m_pSelected)
        m_pSelected->HideDebugOverlay();
    m_pSelected = pObject;
    if (m_pSelected)
        m_pSelected->ShowDebugOverlay();
}

// Repeated picks at one point walk through the objects under it. With hits at distances 2, 5 and 9
// the first pick takes 2, the next ones 5 and 9, then 2 again. With a single hit the second pick
// finds it already selected and clears the selection. A pick that hits nothing leaves the
// selection alone.
void CObjectInformationRegistry::Pick(int nAction, int x, int y)
{
    if (nAction == kToggleVisibility)
    {
        if (m_pSelected)
            m_pSelected->SetVisible(!m_pSelected->IsVisible(), true);
        return;
    }
    if (nAction != kPickAtPoint)
        return;
    // A different point starts again from the nearest hit.
    if (x != m_nLastPickX || y != m_nLastPickY)
        m_nSelectedIndex = -1;
    // Nearest first; equal distances all kept.
    std::multimap<float, int32_t> hits;
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        float fDistance = 0.0f;
        if (m_Objects[i]->IsInformationEnabled() && m_Objects[i]->HitTest(x, y, &fDistance) && fDistance > 0.0f)
            hits.emplace(fDistance, int32_t(i));
    }
    if (hits.empty())
        return;
    auto chosen = std::find_if(hits.begin(), hits.end(),
                               [this](const std::pair<const float, int32_t>& hit)
                               { return hit.second == m_nSelectedIndex; });
    if (chosen == hits.end() || std::next(chosen) == hits.end())
        chosen = hits.begin();
    else
        ++chosen;
    m_nSelectedIndex = chosen->second;
    CObjectInformation* pChosen = m_Objects[size_t(m_nSelectedIndex)];
    if (m_pSelected && static_cast<CObjectInformation*>(m_pSelected) == pChosen)
    {
        SetSelected(nullptr);
        return;
    }
    // An object that is not a GeomObject casts to null and clears the selection, but its index is
    // kept, so the next pick at this point moves past it.
    SetSelected(dynamic_cast<GeomObject*>(pChosen));
    m_nLastPickX = x;
    m_nLastPickY = y;
}

void CObjectInformationRegistry::WriteSelectedInfo()
{
    GeomObject* pObject = m_pSelected;
    if (!pObject)
        return;
    if (!m_bFontLoaded)
        LoadFont();
    m_FontText.Clear();
    CDebugInfo& overlay = CDebugInfo::GetInstance();
    // Names come from packs: each line is data, never a format.
    const auto print = [&overlay](const std::string& line) { overlay.ConsolePrintf("%s", line.c_str()); };
    const D3DXVECTOR3 position = pObject->GetPosition();
    print(FormatString("Object: %s", pObject->GetName().c_str()));
    print(FormatString("Position: %f, %f, %f", position.x, position.y, position.z));
    print(FormatString("Animation time: %f", pObject->GetAnimationTimeMs()));
    if (m_pCamera)
    {
        const D3DXVECTOR3 offset = position - *m_pCamera->GetWorldPosition();
        print(FormatString("Distance from camera: %f", D3DXVec3Length(&offset)));
    }
    if (pObject->GetParent())
        print(FormatString("Parent: %s", pObject->GetParent()->GetName().c_str()));
    print(FormatString("Visible: %s", pObject->IsVisible() ? "true" : "false"));

    // Indexed by map role, the first three sharing a letter: a material with roles 0, 3 and 9
    // enabled prints DBP. Roles past the end of the table are not listed.
    static const char* const kMapLetters[] = {"D", "D", "D", "B", "E", "A", "L", "Da", "Ea", "P", "S"};
    for (int i = 0; i < pObject->GetMeshCount(); ++i)
    {
        const Mesh& mesh = *pObject->GetMesh(i);
        Material* pMaterial = mesh.GetMaterial();
        std::string line = FormatString("Mesh %u: [faces: %u   vertices: %u", unsigned(i), mesh.GetTriangleCount(),
                                        mesh.GetVertexCount());
        if (pMaterial)
        {
            line += FormatString("   material: %s", pMaterial->GetName().c_str()) + "   maps: ";
            for (int nRole = 0; nRole < int(sizeof(kMapLetters) / sizeof(kMapLetters[0])); ++nRole)
                if (pMaterial->IsMapEnabled(nRole))
                    line += kMapLetters[nRole];
            print(line);
            line = FormatString("   effect: %s", pMaterial->GetEffectName().c_str());
        }
        print(line);
        print("   format: " + FormatVertexFormat(mesh) + "\n");
        if (pMaterial)
        {
            const D3DMATERIAL9& colours = pMaterial->GetD3DMaterial();
            print("   material props: (D " + FormatColor(colours.Diffuse) + ", A " + FormatColor(colours.Ambient) +
                  ", S " + FormatColor(colours.Specular) + ")");
            line.clear();
            if (!pMaterial->GetMetadata().is_null())
                line = "   metadata: " + pMaterial->GetMetadata().dump();
        }
        print(line + "]");
    }
}

std::string FormatVertexFormat(DWORD fvf, bool bTangents, bool bSkinned)
{
    std::string text = "S: ";
    // The position type is a number within the mask, not a set of flags: D3DFVF_XYZB1 is 6 and
    // contains the bits of D3DFVF_XYZ, 2, and D3DFVF_XYZRHW, 4. Hence the whole field is compared.
    switch (fvf & D3DFVF_POSITION_MASK)
    {
    case D3DFVF_XYZ: text += "POSITION "; break;
    case D3DFVF_XYZRHW: text += "POSITION_RHW "; break;
    case D3DFVF_XYZB1: text += "POSITION_B1 "; break;
    case D3DFVF_XYZB2: text += "POSITION_B2 "; break;
    case D3DFVF_XYZB3: text += "POSITION_B3 "; break;
    case D3DFVF_XYZB4: text += "POSITION_B4 "; break;
    case D3DFVF_XYZB5: text += "POSITION_B5 "; break;
    case D3DFVF_XYZW: text += "POSITION_W "; break;
    default: break;
    }
    if (fvf & D3DFVF_NORMAL)
        text += "NORMAL ";
    if (fvf & D3DFVF_DIFFUSE)
        text += "COLOR0 ";
    if (fvf & D3DFVF_SPECULAR)
        text += "COLOR1 ";
    // Bits 8 to 11 count the texture coordinate sets, and each set has a two-bit size code from
    // bit 16 up, where 0 means two components and 3 means one. So 0x112 gives POSITION, NORMAL and
    // TEXCOORD0(2). Direct3D 9 allows eight sets, which keeps the shift at 30 or less.
    const unsigned nSets = (fvf >> 8) & 15;
    static const char* const kSizes[] = {"(2) ", "(3) ", "(4) ", "(1) "};
    for (unsigned i = 0; i < nSets; ++i)
        text += FormatString("TEXCOORD%u", i) + kSizes[(fvf >> (16 + 2 * i)) & 3];
    if (bTangents)
        text += " S: TANGENT BINORMAL ";
    if (bSkinned)
        text += " S: TEXCOORD0(3) BLENDINDICES ";
    return text;
}

std::string FormatVertexFormat(const Mesh& mesh)
{
    Material* pMaterial = mesh.GetMaterial();
    return FormatVertexFormat(mesh.GetFVF(), pMaterial && pMaterial->HasPassWithStateFlag(), mesh.IsSkinningEnabled());
}

std::string FormatColor(const D3DCOLORVALUE& colour)
{
    return FormatString("%.2f %.2f %.2f %.2f", colour.r, colour.g, colour.b, colour.a);
}
