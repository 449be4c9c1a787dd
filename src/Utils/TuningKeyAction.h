#pragma once
// The tuning editor's key decisions: which action a key-down asks for, given
// whether the editor is drawn and which modifier is held. TuningControl::OnKey
// carries the action out on the tree; the choice itself needs no tree.

enum class ETuningKeyAction
{
    kNone,
    kFilterChar,          // Control: the character goes to the name filter
    kRemoveSelected,      // Shift + Delete: the selected value goes, or the node hides
    kFilterBackspace,     // the filter loses its last character
    kToggleOpen,          // a branch or a closed vector opens or closes
    kApplyCandidate,      // the typed text becomes the value
    kClearFilter,
    kTypeChar,            // the character goes to the typed text
    kMoveDown,
    kMoveUp,
    kStepUp,
    kStepDown,
    kStepExponentUp,      // the leaf's step grows tenfold
    kStepExponentDown,
    kToggleNames,         // an enumerated value shows its name or its number
    kToggleDetails,
    kToggleDraw,          // "Tuning.EnableDraw", announced
    kToggleBackground,    // "Tuning.EnableBackground", not announced
    kInsertValue,         // a new element in an open vector
    kOpenAll,
    kCloseAll,
};

struct TuningKeyDecision
{
    ETuningKeyAction action = ETuningKeyAction::kNone;
    char c = 0; // for kFilterChar and kTypeChar
};

// The modifier state in the order OnKey reads it: Shift only counts without
// Control.
struct TuningKeyModifiers
{
    bool bControl = false;
    bool bShift = false;
};

// While the editor is not drawn only "X" acts.
TuningKeyDecision ChooseTuningKeyAction(int nKey, bool bEditorDrawn, const TuningKeyModifiers& modifiers);
