#pragma once
// The tuning editor's drawing: the header and the rows of the tuning tree
// around its cursor, as batched text and screen rectangles. It lives with the
// graphics code it draws with; the tree in Utils knows nothing of Direct3D,
// and this reads it only through its public rows and editor state.

#include <string>

#include "Engine/Utils/TuningControl.h"

class CachedText;

namespace TuningDraw
{
// Adds the header and the rows around the cursor to the text (drawn when the
// caller draws it) and draws their backgrounds at once.
void Draw(const TuningControl& tree, CachedText& text, const TuningControl::CDrawSettings& settings);
// The selection's path and the filter text, above the rows.
void DrawHeader(const TuningControl& tree, CachedText& text, const TuningControl::CDrawSettings& settings);
// Adds the rows of the node and its open children to the text, the node's own
// row being nRow at the given depth, and draws their backgrounds at once;
// only rows near the cursor are drawn.
void DrawNode(const TuningControl::CNode& node, CachedText& text, const TuningControl::CDrawSettings& settings,
              int nRow, int nDepth, const std::string& name, int nCursorRow, bool bShowDetails);
} // namespace TuningDraw
