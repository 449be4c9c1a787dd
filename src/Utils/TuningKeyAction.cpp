#include "Utils/TuningKeyAction.h"

#include <windows.h>

namespace
{
using A = ETuningKeyAction;

// The keys that act without a modifier; digits type themselves.
constexpr struct
{
    int nKey;
    ETuningKeyAction action;
    char c;
} kPlainKeys[] = {
    {VK_BACK, A::kFilterBackspace, 0},
    {VK_TAB, A::kToggleOpen, 0},
    {VK_RETURN, A::kApplyCandidate, 0},
    {VK_DELETE, A::kClearFilter, 0},
    {VK_SUBTRACT, A::kTypeChar, '-'},
    {VK_OEM_MINUS, A::kTypeChar, '-'},
    {VK_OEM_PERIOD, A::kTypeChar, '.'},
    {'A', A::kMoveDown, 0},
    {'Q', A::kMoveUp, 0},
    {'W', A::kStepUp, 0},
    {'S', A::kStepDown, 0},
    {'E', A::kStepExponentUp, 0},
    {'D', A::kStepExponentDown, 0},
    {'N', A::kToggleNames, 0},
    {'I', A::kToggleDetails, 0},
    {'X', A::kToggleDraw, 0},
    {'Z', A::kToggleBackground, 0},
    {VK_ADD, A::kInsertValue, 0},
    {VK_F5, A::kOpenAll, 0},
    {VK_F6, A::kCloseAll, 0},
};

bool IsLetterOrDigitKey(int nKey)
{
    return (nKey >= 'A' && nKey <= 'Z') || (nKey >= '0' && nKey <= '9');
}

TuningKeyDecision FilterKey(int nKey)
{
    if (IsLetterOrDigitKey(nKey))
        return {A::kFilterChar, static_cast<char>(nKey)};
    if (nKey == VK_OEM_PERIOD)
        return {A::kFilterChar, '.'};
    // Names have no minus; the key stands for the underscore.
    if (nKey == VK_OEM_MINUS)
        return {A::kFilterChar, '_'};
    return {};
}
} // namespace

TuningKeyDecision ChooseTuningKeyAction(int nKey, bool bEditorDrawn, const TuningKeyModifiers& modifiers)
{
    if (!bEditorDrawn && nKey != 'X')
        return {};
    if (modifiers.bControl)
        return FilterKey(nKey);
    if (modifiers.bShift)
        return nKey == VK_DELETE ? TuningKeyDecision{A::kRemoveSelected, 0} : TuningKeyDecision{};
    for (const auto& row : kPlainKeys)
        if (row.nKey == nKey)
            return {row.action, row.c};
    if (nKey >= '0' && nKey <= '9')
        return {A::kTypeChar, static_cast<char>(nKey)};
    return {};
}
