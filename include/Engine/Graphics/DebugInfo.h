#pragma once
// The debug overlay: one object through which any code can put debugging
// aids on the screen without owning Direct3D resources. World lines,
// triangles and wire shapes, screen lines, text, labels at world positions,
// value graphs, a console column and messages that vanish after a time are
// queued during a frame; Render draws them all.
//
// Per-frame items last one frame. ResetFrame discards them, and so does the
// first item queued in a new frame (after a Render, or once the clock has
// moved on), so an overlay that nobody draws never grows. Graph histories
// and timed messages are capped.

#include <windows.h>

#include <d3dx9.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Utils/PrintfFormat.h"
#include "Engine/Graphics/BitmapFont.h"
#include "Engine/Graphics/CachedText.h"
#include "Engine/Utils/Timer.h"

struct DebugVertex;
struct RectVertex;
template <class Vertex, D3DPRIMITIVETYPE Primitive>
class SimpleMesh;

class CDebugInfo
{
public:
    // Newest values kept per graph: wider than any screen.
    static constexpr size_t kMaxGraphValues = 4096;
    // Messages waiting at once; the oldest go first.
    static constexpr size_t kMaxTimedMessages = 64;
    // Characters kept of a formatted line.
    static constexpr size_t kMaxFormattedChars = 2046;

    using WorldLines = SimpleMesh<DebugVertex, D3DPT_LINELIST>;
    using WorldTriangles = SimpleMesh<DebugVertex, D3DPT_TRIANGLELIST>;
    using ScreenLines = SimpleMesh<RectVertex, D3DPT_LINELIST>;

    struct Label
    {
        D3DXVECTOR3 position;
        std::string text;
        D3DXCOLOR colour;
        float fScale;
    };

    struct TimedMessage
    {
        float fSecondsLeft;
        std::string text;
    };

    // The program's overlay under the global clock, made on first use.
    static CDebugInfo& GetInstance();
    // Destroys the program's overlay, its font texture and its buffers;
    // called before the device goes. A later GetInstance makes a new one.
    static void Shutdown();

    // The program uses GetInstance; an overlay of its own serves tests. The
    // clock (not owned) times the messages and marks new frames. Loads
    // "SmallFont.fnt", else "NewFont.fnt", from the current folder.
    explicit CDebugInfo(CTimer* pClock);
    ~CDebugInfo();
    CDebugInfo(const CDebugInfo&) = delete;
    CDebugInfo& operator=(const CDebugInfo&) = delete;

    // --- World geometry --------------------------------------------------
    void AddLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXCOLOR& colour);
    void AddTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, const D3DXCOLOR& colour);
    // The 12 edges of the axis-aligned box of those full sizes.
    void AddBox(const D3DXVECTOR3& centre, float fSizeX, float fSizeY, float fSizeZ, const D3DXCOLOR& colour);
    // Corners 0-3 are one face and 4-7 the opposite one, in the same order.
    void AddBoxCorners(const D3DXVECTOR3* pCorners, const D3DXCOLOR& colour);
    // A box of full size turned and scaled by the matrix (its translation
    // is not used) around the centre.
    void AddOrientedBox(const D3DXVECTOR3& centre, const D3DXVECTOR3& size, const D3DXMATRIX& matrix,
                        const D3DXCOLOR& colour);
    // Cell lines in the z = centre.z plane; nothing below one cell.
    void AddGrid(const D3DXVECTOR3& centre, float fSizeX, float fSizeY, int nCellsX, int nCellsY,
                 const D3DXCOLOR& colour);
    // 40 lines around the normal.
    void AddCircle(const D3DXVECTOR3& centre, const D3DXVECTOR3& normal, float fRadius, const D3DXCOLOR& colour);
    // Three circles around the axes.
    void AddSphere(const D3DXVECTOR3& centre, float fRadius, const D3DXCOLOR& colour);
    // An octahedron of that width, one and a half times as tall.
    void AddMarker(const D3DXVECTOR3& centre, float fSize, const D3DXCOLOR& colour);
    void AddCone(const D3DXVECTOR3& base, const D3DXVECTOR3& direction, float fLength, float fRadius,
                 const D3DXCOLOR& colour);
    // Two rims of 80 segments joined by side lines, with optional spokes
    // from the base centre to either rim.
    void AddCylinder(const D3DXVECTOR3& base, const D3DXVECTOR3& direction, float fLength, float fRadius,
                     bool bFarSpokes, bool bNearSpokes, const D3DXCOLOR& colour, float fStartAngle);
    // Filled: a shaft 0.2 wide and a head one world unit long and wide
    // beyond the end point.
    void AddArrow(const D3DXVECTOR3& from, const D3DXVECTOR3& to, const D3DXCOLOR& colour);

    // --- Screen geometry, in pixels ----------------------------------------
    void AddLine2D(const D3DXVECTOR2& from, const D3DXVECTOR2& to, const D3DXCOLOR& colour);

    // --- Text --------------------------------------------------------------
    // Queues the text for the frame, or draws it at once (inside the
    // frame's scene); returns its width in pixels.
    int Print(unsigned x, unsigned y, const std::string& text, const D3DXCOLOR& colour, bool bImmediate = false);
    // With (x, y) at the fraction of the text's width and height.
    int PrintAligned(unsigned x, unsigned y, const D3DXVECTOR2& alignment, const std::string& text,
                     const D3DXCOLOR& colour, bool bImmediate = false);
    // At scale 1; 0 without a font.
    int MeasureText(const std::string& text) const;
    int GetLineHeight() const;
    // Drawn at the projected position when in front of the camera; each
    // line of the text one console spacing below the previous.
    void AddLabel(const D3DXVECTOR3& position, const std::string& text, const D3DXCOLOR& colour, float fScale);

    // --- Graphs --------------------------------------------------------------
    void AddGraphValue(const std::string& name, float fValue);
    // The name, one vertical line per newest value (positive up from the
    // middle, at most width - 2 of them) and the frame.
    void DrawGraph(int x, int y, int nWidth, int nHeight, const std::string& name, float fScale,
                   const D3DXCOLOR& colour, const D3DXCOLOR& frameColour);

    // --- Console -------------------------------------------------------------
    void SetConsole(int x, int y, int nLineSpacing);
    // The next console line, in white.
    void ConsolePrint(const std::string& text);
    // Collected for the frame; the overlay does not draw these.
    void ConsolePrintf(const char* pszFormat, ...) ENGINE_PRINTF_FORMAT(2, 3);
    bool HasConsoleLines() const { return !m_ConsoleLines.empty(); }
    // Printed as a console line at every Render until its time is up.
    void AddTimedMessage(float fSeconds, const char* pszFormat, ...) ENGINE_PRINTF_FORMAT(3, 4);

    // --- Frame -------------------------------------------------------------
    // Draws everything queued, inside the frame's scene; every cached state
    // it sets is put back. Without a device it only ages the messages.
    void Render();
    // Discards the frame's geometry, text, labels and console lines and
    // moves the console back to its top.
    void ResetFrame();

    const WorldLines& GetWorldLines() const { return *m_pWorldLines; }
    const ScreenLines& GetScreenLines() const { return *m_pScreenLines; }
    const WorldTriangles& GetWorldTriangles() const { return *m_pWorldTriangles; }
    const CachedText& GetFrameText() const { return m_FrameText; }
    const CachedText& GetLabelText() const { return m_LabelText; }
    const std::vector<Label>& GetLabels() const { return m_Labels; }
    // Null for a graph that has no values.
    const std::deque<float>* GetGraph(const std::string& name) const;
    const std::vector<std::string>& GetConsoleLines() const { return m_ConsoleLines; }
    const std::vector<TimedMessage>& GetTimedMessages() const { return m_TimedMessages; }
    const BitmapFont& GetFont() const { return m_Font; }

private:
    // Starts a new frame first when the last one is over.
    void BeginItem();
    void AddWorldLine(const D3DXVECTOR3& from, const D3DXVECTOR3& to, D3DCOLOR colour);
    void AddWorldTriangle(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c, D3DCOLOR colour);
    void AddScreenLine(float x0, float y0, float x1, float y1, D3DCOLOR colour);
    void AddConsoleText(const std::string& text);
    void DrawImmediate();
    void AgeTimedMessages();
    void BuildLabels(IDirect3DDevice9* pDevice);

    CTimer* m_pClock; // not owned
    // Never null; the batches' template stays inside Graphics.
    std::unique_ptr<WorldLines> m_pWorldLines;
    std::unique_ptr<ScreenLines> m_pScreenLines;
    std::unique_ptr<WorldTriangles> m_pWorldTriangles;
    BitmapFont m_Font;
    CachedText m_FrameText;
    CachedText m_ImmediateText;
    CachedText m_LabelText;
    std::vector<Label> m_Labels;
    std::map<std::string, std::deque<float>> m_Graphs;
    int32_t m_nConsoleX = 0;
    int32_t m_nConsoleTop = 0;
    int32_t m_nConsoleWidest = 0;
    int32_t m_nConsoleSpacing = 0;
    int32_t m_nConsoleY = 0;
    std::vector<std::string> m_ConsoleLines;
    std::vector<TimedMessage> m_TimedMessages;
    CLocalTimer m_Timer;
    // The clock's time when the frame began, and whether it was drawn.
    double m_fFrameTime;
    bool m_bRendered = false;
};
