// The editor's drawing parameters, read from the tree; the drawing itself is
// in Graphics.

#include "Engine/Utils/TuningControl.h"

namespace
{
using CColour = TuningControl::CDrawSettings::CColour;

// Colour channels live in the tree as three separate floats, name.r, name.g and name.b, each
// created with its fallback when the tree lacks it. Alpha is fixed at 1 and has no entry in the
// tree, so fallback.a is not used.
CColour ReadColour(TuningControl& tree, const std::string& name, const CColour& fallback)
{
    return CColour{tree.GetOrCreateValue(name + ".r", fallback.r).GetFloat(),
                   tree.GetOrCreateValue(name + ".g", fallback.g).GetFloat(),
                   tree.GetOrCreateValue(name + ".b", fallback.b).GetFloat(), 1.0f};
}
} // namespace

// Reading the settings also fills the tree: a name that is missing is created with the default
// given here, so it can be edited afterwards. The members are copies; a later edit in the tree
// shows up only in a newly constructed object.
TuningControl::CDrawSettings::CDrawSettings(TuningControl& tree, const std::string& prefix)
{
    // The suffix carries its own leading dot, since it is joined to the prefix as it stands.
    const auto value = [&](const char* pszSuffix, float fDefault) -> CValue&
    { return tree.GetOrCreateValue(prefix + pszSuffix, fDefault); };
    activeAdd = ReadColour(tree, prefix + ".Colors.ActiveAdd", {0.79f, 0.65f, 0.65f});
    branches = ReadColour(tree, prefix + ".Colors.Branches", {0.64f, 0.40f, 0.0f});
    leaves = ReadColour(tree, prefix + ".Colors.Leaves", {0.16f, 0.60f, 0.05f});
    values = ReadColour(tree, prefix + ".Colors.Values", {0.40f, 0.22f, 0.50f});
    details = ReadColour(tree, prefix + ".Colors.Details", {0.18f, 0.22f, 0.51f});
    background = ReadColour(tree, prefix + ".Colors.BackgroundColor", {0.0f, 0.0f, 0.0f});
    path = ReadColour(tree, prefix + ".Colors.Path", {0.70f, 0.20f, 0.0f});
    filter = ReadColour(tree, prefix + ".Colors.Filter", {0.80f, 0.70f, 0.50f});
    // The switch is stored as a float: 0 is off and any other number is on.
    bEnableBackground = value(".EnableBackground", 1.0f).GetFloat() != 0.0f;
    fBackgroundMarginX = value(".BackgroundDispl.x", 3.0f).GetFloat();
    fBackgroundMarginY = value(".BackgroundDispl.y", 5.0f).GetFloat();
    fFontScale = value(".FontScale", 1.0f).GetFloat();
    nTabShift = value(".TabShift", 15.0f).GetInt();
    fPosX = value(".Pos.x", 10.0f).GetFloat();
    fPosY = value(".Pos.y", 240.0f).GetFloat();
    nShownRows = value(".ShowedParametersDispl", 7.0f).GetInt();
}
