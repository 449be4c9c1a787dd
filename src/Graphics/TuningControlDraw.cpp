#include "Engine/Graphics/TuningControlDraw.h"

#include <algorithm>
#include <cmath>

#include "Engine/Graphics/BitmapFont.h"
#include "Engine/Graphics/CachedText.h"
#include "Graphics/Font.h"
#include "Engine/Utils/Format.h"

namespace
{
using CDrawSettings = TuningControl::CDrawSettings;
using CColour = CDrawSettings::CColour;

// With the active colour added on the selected row, each part at most 1.
CColour Brightened(const CColour& colour, const CColour& add, bool bBright)
{
    if (!bBright)
        return colour;
    return CColour{std::min(colour.r + add.r, 1.0f), std::min(colour.g + add.g, 1.0f), std::min(colour.b + add.b, 1.0f),
                   1.0f};
}

// One drawn line of the editor: pieces of text left to right, then the
// background rectangle behind them.
class CRowPainter
{
public:
    CRowPainter(CachedText& text, const CDrawSettings& settings, float x, float y)
        : m_Text(text), m_Settings(settings), m_fLeft(x), m_fEnd(x), m_fY(y)
    {
    }

    void Add(const std::string& piece, const CColour& colour)
    {
        m_fEnd += static_cast<float>(
            m_Text.AddText(piece, m_fEnd, m_fY, colour.r, colour.g, colour.b, colour.a, m_Settings.fFontScale));
    }

    // Drawn at once, so the text drawn later lies over it.
    void DrawBackground(float fLineHeight) const
    {
        if (!m_Settings.bEnableBackground)
            return;
        const CColour& colour = m_Settings.background;
        const float fMarginX = m_Settings.fBackgroundMarginX, fMarginY = m_Settings.fBackgroundMarginY;
        Font::DrawRect(nullptr, static_cast<int32_t>(m_fLeft - fMarginX), static_cast<int32_t>(m_fY - fMarginY),
                       static_cast<int32_t>(m_fEnd + fMarginX),
                       static_cast<int32_t>(m_fY + fLineHeight * m_Settings.fFontScale + fMarginY), colour.r, colour.g,
                       colour.b, colour.a);
    }

private:
    CachedText& m_Text;
    const CDrawSettings& m_Settings;
    float m_fLeft;
    float m_fEnd;
    float m_fY;
};

float LineHeight(const CachedText& text)
{
    return text.GetFont() ? static_cast<float>(text.GetFont()->GetLineHeight()) : 0.0f;
}

// A value shown by its type's rules, without item names.
std::string PlainText(float fValue, const TuningControl::CParamDesc& desc)
{
    return TuningControl::CValue(fValue, &desc, false).GetText();
}

// Where rows near the cursor are drawn.
struct CRowPlace
{
    CachedText& text;
    const CDrawSettings& settings;
    int nCursorRow;
    bool bShowDetails;

    bool IsShown(int nRow) const { return std::abs(static_cast<long long>(nRow) - nCursorRow) <= settings.nShownRows; }
    CRowPainter Painter(int nRow, int nDepth) const
    {
        const float fX = settings.fPosX + static_cast<float>(nDepth * settings.nTabShift);
        const float fLine = LineHeight(text) * settings.fFontScale;
        return CRowPainter(text, settings, fX, settings.fPosY + static_cast<float>(nRow - nCursorRow) * fLine);
    }
};

void DrawDetails(CRowPainter& painter, const CRowPlace& place, const TuningControl::CLeaf& leaf, bool bBright)
{
    const TuningControl::CParamDesc& desc = leaf.GetDesc();
    if (desc.type == TuningControl::TypeBool)
        return;
    std::string details = "(";
    if (place.bShowDetails && bBright)
    {
        // In double precision, so 10^-2 reads 0.0100000000.
        const double fStep = std::pow(10.0, desc.nStepExp);
        details += desc.type == TuningControl::TypeInt ? FormatString("%.0f", fStep) : FormatString("%.10f", fStep);
        if (desc.bHasMin || desc.bHasMax)
            details += " [" + (desc.bHasMin ? PlainText(desc.fMin, desc) : std::string("..")) + " - " +
                       (desc.bHasMax ? PlainText(desc.fMax, desc) : std::string("..")) + "]";
    }
    else
        details += "..";
    details += ")";
    painter.Add(details, Brightened(place.settings.details, place.settings.activeAdd, bBright));
}

void DrawLeaf(const CRowPlace& place, const TuningControl::CLeaf& leaf, int nRow, int nDepth, const std::string& name)
{
    const CDrawSettings& s = place.settings;
    const float fLineHeight = LineHeight(place.text);
    const auto& values = leaf.PeekValues();
    if (!leaf.IsVector())
    {
        if (!place.IsShown(nRow))
            return;
        const bool bBright = leaf.IsActive();
        const CColour leaves = Brightened(s.leaves, s.activeAdd, bBright);
        CRowPainter painter = place.Painter(nRow, nDepth);
        painter.Add(name, leaves);
        painter.Add(" = ", leaves);
        painter.Add(values[0].GetText(), Brightened(s.values, s.activeAdd, bBright));
        painter.Add(" ", leaves);
        DrawDetails(painter, place, leaf, bBright);
        painter.DrawBackground(fLineHeight);
        return;
    }

    if (place.IsShown(nRow))
    {
        const bool bBright = leaf.IsActive() && leaf.GetSelectedElement() == -1;
        const CColour leaves = Brightened(s.leaves, s.activeAdd, bBright);
        CRowPainter painter = place.Painter(nRow, nDepth);
        painter.Add((leaf.IsOpen() ? "- " : "+ ") + name, leaves);
        painter.Add(" ", leaves);
        DrawDetails(painter, place, leaf, bBright);
        painter.DrawBackground(fLineHeight);
    }
    if (!leaf.IsOpen())
        return;
    for (size_t i = 0; i < values.size(); ++i)
    {
        const int nValueRow = nRow + 1 + static_cast<int>(i);
        if (!place.IsShown(nValueRow))
            continue;
        const bool bBright = leaf.IsActive() && leaf.GetSelectedElement() == static_cast<int32_t>(i);
        const CColour leaves = Brightened(s.leaves, s.activeAdd, bBright);
        CRowPainter painter = place.Painter(nValueRow, nDepth + 1);
        painter.Add("[", leaves);
        painter.Add(FormatString("%i", static_cast<int>(i)), leaves);
        painter.Add("] = ", leaves);
        painter.Add(values[i].GetText(), Brightened(s.values, s.activeAdd, bBright));
        painter.DrawBackground(fLineHeight);
    }
}
} // namespace

// --- Drawing -------------------------------------------------------------

void TuningDraw::DrawNode(const TuningControl::CNode& node, CachedText& text, const CDrawSettings& settings, int nRow,
                          int nDepth, const std::string& name, int nCursorRow, bool bShowDetails)
{
    const CRowPlace place{text, settings, nCursorRow, bShowDetails};
    if (node.IsLeaf())
    {
        DrawLeaf(place, static_cast<const TuningControl::CLeaf&>(node), nRow, nDepth, name);
        return;
    }
    const TuningControl::CBranch& branch = static_cast<const TuningControl::CBranch&>(node);
    if (place.IsShown(nRow))
    {
        CRowPainter painter = place.Painter(nRow, nDepth);
        painter.Add((branch.IsOpen() ? "- " : "+ ") + name,
                    Brightened(settings.branches, settings.activeAdd, branch.IsActive()));
        painter.DrawBackground(LineHeight(text));
    }
    if (!branch.IsOpen())
        return;

    // Children wholly above the shown rows are skipped, and nothing after
    // the last shown row is visited.
    const long long nLastShown = static_cast<long long>(nCursorRow) + settings.nShownRows;
    int nChildRow = nRow + 1;
    const auto drawChild = [&](const TuningControl::CNode& child, const std::string& childName)
    {
        if (nChildRow > nLastShown)
            return false;
        const int nRows = child.GetRowCount();
        if (nRows > 0 && static_cast<long long>(nChildRow) + nRows - 1 >= nCursorRow - settings.nShownRows)
            DrawNode(child, text, settings, nChildRow, nDepth + 1, childName, nCursorRow, bShowDetails);
        nChildRow += nRows;
        return true;
    };
    for (const auto& child : branch.GetBranches())
        if (!drawChild(child.second, child.first))
            return;
    for (const auto& child : branch.GetLeaves())
        if (!drawChild(child.second, child.first))
            return;
}

void TuningDraw::DrawHeader(const TuningControl& tree, CachedText& text, const CDrawSettings& settings)
{
    const float fLineHeight = LineHeight(text);
    const float fY = settings.fPosY + static_cast<float>(-settings.nShownRows - 2) * fLineHeight * settings.fFontScale;
    CRowPainter painter(text, settings, settings.fPosX, fY);
    painter.Add(tree.GetSelection().path, settings.path);
    const std::string& filter = tree.GetFilter().GetText();
    if (!filter.empty())
        painter.Add(" (" + filter + ")", settings.filter);
    painter.DrawBackground(fLineHeight);
}

void TuningDraw::Draw(const TuningControl& tree, CachedText& text, const CDrawSettings& settings)
{
    DrawHeader(tree, text, settings);
    DrawNode(tree.GetRoot(), text, settings, 0, 0, " --------", tree.GetCursorRow(), tree.GetShowDetails());
}
