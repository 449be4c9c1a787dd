// The editor's keys and value editing.

#include "Engine/Utils/TuningControl.h"
#include "Utils/TuningKeyAction.h"

#include <windows.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "Engine/Utils/SystemInput.h"

namespace
{
// Brings a double into the float range before the cast, which is undefined for values outside it.
// NaN becomes 0, and infinities become the largest float of their sign.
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
    // strtod takes the longest number at the start and ignores the rest, so "12abc" sets 12. With
    // "abc" it does not move pszEnd, and the value stays as it was. An overflow such as "1e999"
    // reads as infinity and is saturated by ToFloat.
    const double fRead = std::strtod(pszFirst, &pszEnd);
    const bool bRead = pszEnd != pszFirst;
    if (bRead)
        SetValue(ToFloat(fRead));
    // The typed text is dropped whether or not it was a number, and the value is shown as a number
    // again. An empty candidate returns earlier and leaves the display as it is.
    m_Candidate.clear();
    m_bEnumShown = false;
    return bRead;
}

// While the value is shown by name, a step goes to the neighbouring enum item; otherwise it adds
// or subtracts 10 to the power of the step exponent. An element outside the vector, such as -1 for
// its header, is ignored.
void TuningControl::CLeaf::Step(int nElement, int nDirection)
{
    if (nElement < 0 || nElement >= static_cast<int>(m_Values.size()))
        return;
    CValue& value = m_Values[static_cast<size_t>(nElement)];
    const auto& items = m_Desc.items;
    if (value.IsEnumShown() && !items.empty())
    {
        const int nItems = static_cast<int>(items.size());
        // The remainder of a negative number is negative in C++, so the count is added and the
        // remainder taken again. With 3 items, a step down from item 0 gives (-1 + 3) % 3 = 2, the
        // last one.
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
    // One unit is a factor of ten: from exponent -1 to 0 the step grows from 0.1 to 1.
    m_Desc.nStepExp += nDelta;
    m_Desc.Normalize();
}

// --- TuningControl: keys -------------------------------------------------

void TuningControl::SetInput(Input::ISystemInput* pInput)
{
    // The pointer is kept and used at later key presses, so the object must live as long as it is
    // set. With null, OnKey uses Input::System().
    m_pInput = pInput;
}

// Null unless the cursor is on a row with a value: branches, the header of a vector (element -1)
// and an element index past the end are ruled out. A leaf that is not a vector has element 0.
TuningControl::CLeaf* TuningControl::SelectedValueLeaf() const
{
    CNode* pNode = m_Selection.pNode;
    if (!pNode || !pNode->IsLeaf() || m_Selection.nElement < 0)
        return nullptr;
    CLeaf* pLeaf = static_cast<CLeaf*>(pNode);
    return m_Selection.nElement < static_cast<int>(pLeaf->PeekValues().size()) ? pLeaf : nullptr;
}

// Call after an edit of the selected leaf, since the path is taken from the selection. The number
// reported is that of the first element, even when another element of a vector was edited.
void TuningControl::Announce(CLeaf& leaf)
{
    leaf.ClearUnused();
    NotifyChanged(leaf.PeekValues()[0].GetFloat(), m_Selection.path);
}

// A filter change shifts the row numbers, so the cursor is found again by path and element instead
// of by row.
void TuningControl::Reselect()
{
    std::vector<std::string> components;
    // split turns an empty string into one empty component. Skipping it leaves the list empty, and
    // SelectPath then only clamps the cursor.
    if (!m_Selection.path.empty())
        boost::algorithm::split(components, m_Selection.path, boost::algorithm::is_any_of("."));
    SelectPath(components, m_Selection.nElement);
}

void TuningControl::ToggleVariable(const std::string& name, bool bAnnounce)
{
    // The reference points at the number stored in the tree, so the assignment below changes the
    // variable itself. Any number other than 0 counts as on and turns into 0.
    float& fValue = *GetOrCreateValue(name, 0.0f).GetPointer();
    fValue = fValue == 0.0f ? 1.0f : 0.0f;
    if (bAnnounce)
        NotifyChanged(fValue, name);
}

void TuningControl::OnKey(int nKey)
{
    // The first key press creates this variable as 0 if nothing has loaded it, so the editor
    // starts hidden. Until it is on, only 'X' gets past the check below.
    const bool bEditorDrawn = GetOrCreateValue("Tuning.EnableDraw", 0.0f).GetFloat() != 0.0f;
    // The modifiers are read only for a key that can act.
    if (!bEditorDrawn && nKey != 'X')
        return;
    Input::ISystemInput& input = m_pInput ? *m_pInput : Input::System();
    const auto pfnHeld = [&input](int nVirtualKey) { return input.IsKeyDown(nVirtualKey); };
    TuningKeyModifiers modifiers;
    modifiers.bControl = pfnHeld(VK_CONTROL);
    // Control wins: with both held, only bControl is set, so the two flags are never true
    // together.
    modifiers.bShift = !modifiers.bControl && pfnHeld(VK_SHIFT);
    const TuningKeyDecision decision = ChooseTuningKeyAction(nKey, bEditorDrawn, modifiers);

    CNode* pNode = m_Selection.pNode;
    CLeaf* pLeaf = pNode && pNode->IsLeaf() ? static_cast<CLeaf*>(pNode) : nullptr;
    // Every key that edits a value also clears the leaf's unused flag.
    CLeaf* pValueLeaf = SelectedValueLeaf();
    // Only to be called after a check that pValueLeaf is not null, which also guarantees that the
    // element index is in range.
    const auto value = [&]() -> CValue& { return pValueLeaf->GetValues()[static_cast<size_t>(m_Selection.nElement)]; };

    switch (decision.action)
    {
    case ETuningKeyAction::kNone: break;
    case ETuningKeyAction::kFilterChar: m_pFilter->AppendChar(decision.c); break;
    case ETuningKeyAction::kRemoveSelected:
        if (!pNode)
            break;
        // On an element of a vector only that element goes. On a branch, a vector's header or a
        // single value the node is marked unused instead.
        if (pValueLeaf && pValueLeaf->IsVector())
        {
            pValueLeaf->RemoveValue(m_Selection.nElement);
            Announce(*pValueLeaf);
        }
        else
            pNode->MarkUnused();
        // Rows may have disappeared, so a move by 0 clamps the cursor and takes the selection anew
        // from its row.
        MoveCursor(0);
        break;
    case ETuningKeyAction::kFilterBackspace:
        m_pFilter->Backspace();
        Reselect();
        break;
    case ETuningKeyAction::kToggleOpen:
        // Only branches and the header row of a vector fold. On an element or a single value the
        // key does nothing.
        if (pNode && (!pLeaf || (pLeaf->IsVector() && m_Selection.nElement < 0)))
        {
            pNode->SetOpen(!pNode->IsOpen());
            MoveCursor(0);
        }
        break;
    case ETuningKeyAction::kApplyCandidate:
        if (pValueLeaf)
        {
            value().ApplyCandidate();
            Announce(*pValueLeaf);
        }
        break;
    case ETuningKeyAction::kClearFilter:
        m_pFilter->Clear();
        Reselect();
        break;
    case ETuningKeyAction::kTypeChar:
        if (pValueLeaf)
            value().AppendCandidateChar(decision.c);
        break;
    case ETuningKeyAction::kMoveDown: MoveCursor(1); break;
    case ETuningKeyAction::kMoveUp: MoveCursor(-1); break;
    case ETuningKeyAction::kStepUp:
    case ETuningKeyAction::kStepDown:
        if (pValueLeaf)
        {
            pValueLeaf->Step(m_Selection.nElement, decision.action == ETuningKeyAction::kStepUp ? 1 : -1);
            Announce(*pValueLeaf);
        }
        break;
    case ETuningKeyAction::kStepExponentUp:
    case ETuningKeyAction::kStepExponentDown:
        // Tests pLeaf rather than pValueLeaf, so the step can also be changed from the header of a
        // vector. No value changes, so nothing is announced.
        if (pLeaf)
            pLeaf->ChangeStep(decision.action == ETuningKeyAction::kStepExponentUp ? 1 : -1);
        break;
    case ETuningKeyAction::kToggleNames:
        if (pValueLeaf)
        {
            CValue& edited = value();
            edited.SetEnumShown(!edited.IsEnumShown());
            Announce(*pValueLeaf);
        }
        break;
    case ETuningKeyAction::kToggleDetails: m_bShowDetails = !m_bShowDetails; break;
    case ETuningKeyAction::kToggleDraw: ToggleVariable("Tuning.EnableDraw", true); break;
    case ETuningKeyAction::kToggleBackground: ToggleVariable("Tuning.EnableBackground", false); break;
    case ETuningKeyAction::kInsertValue:
        if (pLeaf && pLeaf->IsVector() && pLeaf->GetOpenFlag())
        {
            // On the header row the element passed is -1. The cursor then goes one row down, which
            // also renews the selection after the insertion.
            pLeaf->InsertValue(m_Selection.nElement);
            Announce(*pLeaf);
            MoveCursor(1);
        }
        break;
    case ETuningKeyAction::kOpenAll: SetAllOpen(true); break;
    case ETuningKeyAction::kCloseAll: SetAllOpen(false); break;
    }
}
