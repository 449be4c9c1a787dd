// The editor's keys and value editing.

#include "Engine/Utils/TuningControl.h"

#include <windows.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "Engine/Utils/SystemInput.h"

namespace
{
bool IsLetterOrDigitKey(int nKey)
{
    return (nKey >= 'A' && nKey <= 'Z') || (nKey >= '0' && nKey <= '9');
}

float ToFloat(double fValue)
{
    if (std::isnan(fValue))
        return 0.0f;
    if (fValue > FLT_MAX)
        return FLT_MAX;
    return fValue < -FLT_MAX ? -FLT_MAX : static_cast<float>(fValue);
}
} // namespace

// --- Value editing -------------------------------------------------------

bool TuningControl::CValue::ApplyCandidate()
{
    if (m_Candidate.empty())
        return false;
    const char* pszFirst = m_Candidate.c_str();
    char* pszEnd = nullptr;
    const double fRead = std::strtod(pszFirst, &pszEnd);
    const bool bRead = pszEnd != pszFirst;
    if (bRead)
        SetValue(ToFloat(fRead));
    m_Candidate.clear();
    m_bEnumShown = false;
    return bRead;
}

void TuningControl::CLeaf::Step(int nElement, int nDirection)
{
    if (nElement < 0 || nElement >= static_cast<int>(m_Values.size()))
        return;
    CValue& value = m_Values[static_cast<size_t>(nElement)];
    const auto& items = m_Desc.items;
    if (value.IsEnumShown() && !items.empty())
    {
        const int nItems = static_cast<int>(items.size());
        const int nItem = ((value.FindEnumItem() + nDirection) % nItems + nItems) % nItems;
        value.SetValue(items[static_cast<size_t>(nItem)].fValue);
        return;
    }
    // Summed in double and saturated, so a step never reaches an infinity.
    const double fStep = std::pow(10.0, m_Desc.nStepExp);
    value.SetValue(ToFloat(value.GetFloat() + nDirection * fStep));
}

void TuningControl::CLeaf::ChangeStep(int nDelta)
{
    m_Desc.nStepExp += nDelta;
    m_Desc.Normalize();
}

// --- TuningControl: keys -------------------------------------------------

void TuningControl::SetInput(Input::ISystemInput* pInput)
{
    m_pInput = pInput;
}

TuningControl::CLeaf* TuningControl::SelectedValueLeaf() const
{
    CNode* pNode = m_Selection.pNode;
    if (!pNode || !pNode->IsLeaf() || m_Selection.nElement < 0)
        return nullptr;
    CLeaf* pLeaf = static_cast<CLeaf*>(pNode);
    return m_Selection.nElement < static_cast<int>(pLeaf->PeekValues().size()) ? pLeaf : nullptr;
}

void TuningControl::Announce(CLeaf& leaf)
{
    leaf.ClearUnused();
    NotifyChanged(leaf.PeekValues()[0].GetFloat(), m_Selection.path);
}

void TuningControl::Reselect()
{
    std::vector<std::string> components;
    if (!m_Selection.path.empty())
        boost::algorithm::split(components, m_Selection.path, boost::algorithm::is_any_of("."));
    SelectPath(components, m_Selection.nElement);
}

void TuningControl::ToggleVariable(const std::string& name, bool bAnnounce)
{
    float& fValue = *GetOrCreateValue(name, 0.0f).GetPointer();
    fValue = fValue == 0.0f ? 1.0f : 0.0f;
    if (bAnnounce)
        NotifyChanged(fValue, name);
}

void TuningControl::OnKey(int nKey)
{
    if (GetOrCreateValue("Tuning.EnableDraw", 0.0f).GetFloat() == 0.0f && nKey != 'X')
        return;
    Input::ISystemInput& input = m_pInput ? *m_pInput : Input::System();
    const auto pfnHeld = [&input](int nVirtualKey) { return input.IsKeyDown(nVirtualKey); };

    if (pfnHeld(VK_CONTROL))
    {
        if (IsLetterOrDigitKey(nKey))
            m_pFilter->AppendChar(static_cast<char>(nKey));
        else if (nKey == VK_OEM_PERIOD)
            m_pFilter->AppendChar('.');
        else if (nKey == VK_OEM_MINUS)
            m_pFilter->AppendChar('_');
        return;
    }

    if (pfnHeld(VK_SHIFT))
    {
        if (nKey != VK_DELETE || !m_Selection.pNode)
            return;
        CLeaf* pLeaf = SelectedValueLeaf();
        if (pLeaf && pLeaf->IsVector())
        {
            pLeaf->RemoveValue(m_Selection.nElement);
            Announce(*pLeaf);
        }
        else
            m_Selection.pNode->MarkUnused();
        MoveCursor(0);
        return;
    }

    CNode* pNode = m_Selection.pNode;
    CLeaf* pLeaf = pNode && pNode->IsLeaf() ? static_cast<CLeaf*>(pNode) : nullptr;
    // Every key that edits a value also clears the leaf's unused flag.
    CLeaf* pValueLeaf = SelectedValueLeaf();
    const auto value = [&]() -> CValue& { return pValueLeaf->GetValues()[static_cast<size_t>(m_Selection.nElement)]; };
    const auto typeChar = [&](char c)
    {
        if (pValueLeaf)
            value().AppendCandidateChar(c);
    };

    switch (nKey)
    {
    case VK_BACK:
        m_pFilter->Backspace();
        Reselect();
        break;
    case VK_TAB:
        if (pNode && (!pLeaf || (pLeaf->IsVector() && m_Selection.nElement < 0)))
        {
            pNode->SetOpen(!pNode->IsOpen());
            MoveCursor(0);
        }
        break;
    case VK_RETURN:
        if (pValueLeaf)
        {
            value().ApplyCandidate();
            Announce(*pValueLeaf);
        }
        break;
    case VK_DELETE:
        m_pFilter->Clear();
        Reselect();
        break;
    case VK_SUBTRACT:
    case VK_OEM_MINUS: typeChar('-'); break;
    case VK_OEM_PERIOD: typeChar('.'); break;
    case 'A': MoveCursor(1); break;
    case 'Q': MoveCursor(-1); break;
    case 'W':
    case 'S':
        if (pValueLeaf)
        {
            pValueLeaf->Step(m_Selection.nElement, nKey == 'W' ? 1 : -1);
            Announce(*pValueLeaf);
        }
        break;
    case 'E':
    case 'D':
        if (pLeaf)
            pLeaf->ChangeStep(nKey == 'E' ? 1 : -1);
        break;
    case 'N':
        if (pValueLeaf)
        {
            CValue& edited = value();
            edited.SetEnumShown(!edited.IsEnumShown());
            Announce(*pValueLeaf);
        }
        break;
    case 'I': m_bShowDetails = !m_bShowDetails; break;
    case 'X': ToggleVariable("Tuning.EnableDraw", true); break;
    case 'Z': ToggleVariable("Tuning.EnableBackground", false); break;
    case VK_ADD:
        if (pLeaf && pLeaf->IsVector() && pLeaf->GetOpenFlag())
        {
            pLeaf->InsertValue(m_Selection.nElement);
            Announce(*pLeaf);
            MoveCursor(1);
        }
        break;
    case VK_F5: SetAllOpen(true); break;
    case VK_F6: SetAllOpen(false); break;
    default:
        if (nKey >= '0' && nKey <= '9')
            typeChar(static_cast<char>(nKey));
        break;
    }
}
