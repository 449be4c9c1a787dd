/*
 * Collects text, labels, lines and graphs during a frame and draws them together in Render. Queued
 * items pass through BeginItem, which throws away the previous frame's items when the first new
 * one arrives. Immediate text has a batch of its own and is drawn at once. Graph histories and
 * timed messages outlive the frame: the first are trimmed by count, the second expire by time.
 * GetInstance creates the single object on demand and Shutdown deletes it.
 */
#include "Engine/Graphics/DebugInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "Engine/Graphics/Colour.h"
#include "Engine/Graphics/DXUtil.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/ScreenSpaceStates.h"
#include "Engine/Utils/Log.h"
#include "Graphics/SimpleMesh.h"

namespace
{
CDebugInfo* s_pInstance = nullptr;

// The console background reaches this far beyond its lines.
constexpr int kConsoleMargin = 5;
constexpr int kConsoleBottomMargin = 3;

D3DCOLOR Pack(const D3DXCOLOR& colour)
{
    return PackColour(colour.r, colour.g, colour.b, colour.a);
}

std::string FormatLine(const char* pszFormat, va_list args)
{
    char buffer[CDebugInfo::kMaxFormattedChars + 2];
    // Text longer than kMaxFormattedChars is cut there, and a formatting error gives an empty
    // string.
    const int nWritten = std::vsnprintf(buffer, CDebugInfo::kMaxFormattedChars + 1, pszFormat, args);
    return nWritten < 0 ? std::string() : std::string(buffer);
}

// Gives at least one line, and keeps empty ones so that the lines after them hold their place:
// "a\n\nb" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    for (size_t nBreak = text.find('\n'); nBreak != std::string::npos; nBreak = text.find('\n', nStart))
    {
        lines.push_back(text.substr(nStart, nBreak - nStart));
        nStart = nBreak + 1;
    }
    lines.push_back(text.substr(nStart));
    return lines;
}
} // namespace

CDebugInfo& CDebugInfo::GetInstance()
{
    if (!s_pInstance)
        s_pInstance = new CDebugInfo(GetGlobalTimer());
    return *s_pInstance;
}

// References from GetInstance are invalid after this. A later GetInstance creates a new object
// with empty queues.
void CDebugInfo::Shutdown()
{
    delete s_pInstance;
    s_pInstance = nullptr;
}

// The clock is read here already, so it must not be null. All three text batches share one font.
CDebugInfo::CDebugInfo(CTimer* pClock)
    : m_pClock(pClock), m_pWorldLines(std::make_unique<WorldLines>()), m_pScreenLines(std::make_unique<ScreenLines>()),
      m_pWorldTriangles(std::make_unique<WorldTriangles>()), m_Timer(pClock), m_fFrameTime(pClock->GetTime())
{
    for (CachedText* pText : {&m_FrameText, &m_ImmediateText, &m_LabelText})
    {
        pText->SetFont(&m_Font);
        pText->DisableFiltering();
    }
    // The second font is tried only when the first fails. With neither, the object is still built
    // and the failure is only logged.
    if (!m_Font.LoadFromFile("SmallFont.fnt") && !m_Font.LoadFromFile("NewFont.fnt"))
        g_Log.Printf("CDebugInfo: FAILED to find any fonts\n");
}

CDebugInfo::~CDebugInfo() = default;

// Must run before anything is queued for the frame; called afterwards, it could clear the new
// item. Items are cleared late, after a Render or once the clock has moved, so those of a frame
// that was never rendered do not pile up. The clock has to keep one value for the whole frame, or
// each item would drop the ones before it.
void CDebugInfo::BeginItem()
{
    if (m_bRendered || m_pClock->GetTime() != m_fFrameTime)
        ResetFrame();
}

// --- Text ----------------------------------------------------------------

int CDebugInfo::Print(unsigned x, unsigned y, const std::string& text, const D3DXCOLOR& colour, bool bImmediate)
{
    const float fX = static_cast<float>(x), fY = static_cast<float>(y);
    if (!bImmediate)
    {
        BeginItem();
        return m_FrameText.AddText(text, fX, fY, colour.r, colour.g, colour.b, colour.a, 1.0f);
    }
    // Skips BeginItem, so printing at once leaves the queued frame untouched.
    m_ImmediateText.Clear();
    const int nWidth = m_ImmediateText.AddText(text, fX, fY, colour.r, colour.g, colour.b, colour.a, 1.0f);
    DrawImmediate();
    return nWidth;
}

int CDebugInfo::PrintAligned(unsigned x, unsigned y, const D3DXVECTOR2& alignment, const std::string& text,
                             const D3DXCOLOR& colour, bool bImmediate)
{
    const float fX = static_cast<float>(x), fY = static_cast<float>(y);
    CachedText& batch = bImmediate ? m_ImmediateText : m_FrameText;
    if (bImmediate)
        batch.Clear();
    else
        BeginItem();
    batch.AddTextAligned(text.c_str(), fX, fY, alignment.x, alignment.y, colour.r, colour.g, colour.b, colour.a);
    if (bImmediate)
        DrawImmediate();
    // The width at scale 1, whatever the alignment.
    return MeasureText(text);
}

void CDebugInfo::DrawImmediate()
{
    if (m_ImmediateText.GetTotalChars() > 0)
        m_ImmediateText.Draw();
}

int CDebugInfo::MeasureText(const std::string& text) const
{
    // Fractions of a pixel are dropped. The frame batch does the measuring for immediate text too,
    // as both use the same font.
    return static_cast<int>(m_FrameText.MeasureText(text.c_str(), 1.0f));
}

int CDebugInfo::GetLineHeight() const
{
    return static_cast<int>(m_Font.GetLineHeight());
}

// Keeps the world position. BuildLabels projects it during Render, so the view and projection in
// force then decide where the label lands.
void CDebugInfo::AddLabel(const D3DXVECTOR3& position, const std::string& text, const D3DXCOLOR& colour, float fScale)
{
    BeginItem();
    m_Labels.push_back(Label{position, text, colour, fScale});
}

// --- Graphs --------------------------------------------------------------

void CDebugInfo::AddGraphValue(const std::string& name, float fValue)
{
    // The first value for a name creates its graph. BeginItem is not called, because the history
    // has to survive from frame to frame.
    std::deque<float>& values = m_Graphs[name];
    values.push_back(fValue);
    if (values.size() > kMaxGraphValues)
        values.pop_front();
}

const std::deque<float>* CDebugInfo::GetGraph(const std::string& name) const
{
    // Looks the name up without creating it, so asking for an unknown graph gives null and adds
    // nothing.
    const auto it = m_Graphs.find(name);
    return it == m_Graphs.end() ? nullptr : &it->second;
}

void CDebugInfo::DrawGraph(int x, int y, int nWidth, int nHeight, const std::string& name, float fScale,
                           const D3DXCOLOR& colour, const D3DXCOLOR& frameColour)
{
    BeginItem();
    m_FrameText.AddText(name, static_cast<float>(x + 1), static_cast<float>(y + 1), colour.r, colour.g, colour.b,
                        colour.a, 1.0f);
    const D3DCOLOR lineColour = Pack(colour);
    const float fCentre = static_cast<float>(y + 1 + (nHeight - 2) / 2);
    if (const std::deque<float>* pValues = GetGraph(name))
    {
        // One column for each value, less one pixel at each side for the frame. A width of 2 or
        // less shows none.
        const size_t nShown = std::min(pValues->size(), static_cast<size_t>(std::max(nWidth - 2, 0)));
        for (size_t k = 0; k < nShown; ++k)
        {
            // The newest value is at the right and older ones run left. With x = 10 and nWidth =
            // 100 the newest is in column 108, and the oldest of at most 98 is in column 11.
            const float fColumn = static_cast<float>(x + nWidth - 2 - static_cast<int>(k));
            const float fValue = (*pValues)[pValues->size() - 1 - k];
            // Positive values rise from the centre line, as screen y grows downwards. Values are
            // not clipped to the frame.
            AddScreenLine(fColumn, fCentre, fColumn, fCentre - fScale * fValue, lineColour);
        }
    }
    const D3DCOLOR frame = Pack(frameColour);
    const float fLeft = static_cast<float>(x), fTop = static_cast<float>(y);
    const float fRight = static_cast<float>(x + nWidth), fBottom = static_cast<float>(y + nHeight);
    AddScreenLine(fLeft, fTop, fRight, fTop, frame);
    AddScreenLine(fRight, fTop, fRight, fBottom, frame);
    AddScreenLine(fRight, fBottom, fLeft, fBottom, frame);
    AddScreenLine(fLeft, fBottom, fLeft, fTop, frame);
}

// --- Console -------------------------------------------------------------

void CDebugInfo::SetConsole(int x, int y, int nLineSpacing)
{
    // Also moves the writing position back to the top, so this belongs before the frame's first
    // console line.
    m_nConsoleX = x;
    m_nConsoleTop = y;
    m_nConsoleY = y;
    m_nConsoleSpacing = nLineSpacing;
}

void CDebugInfo::ConsolePrint(const std::string& text)
{
    BeginItem();
    AddConsoleText(text);
}

// Leaves out BeginItem because AgeTimedMessages calls it in the middle of Render, where a reset
// would clear what is being drawn.
void CDebugInfo::AddConsoleText(const std::string& text)
{
    m_FrameText.AddText(text, static_cast<float>(m_nConsoleX), static_cast<float>(m_nConsoleY), 1.0f, 1.0f, 1.0f, 1.0f,
                        1.0f);
    m_nConsoleY += m_nConsoleSpacing;
    m_nConsoleWidest = std::max(m_nConsoleWidest, MeasureText(text));
}

void CDebugInfo::ConsolePrintf(const char* pszFormat, ...)
{
    BeginItem();
    va_list args;
    va_start(args, pszFormat);
    m_ConsoleLines.push_back(FormatLine(pszFormat, args));
    va_end(args);
}

// Does not call BeginItem either, as the message has to last over many frames. When the list is
// full the oldest message makes room.
void CDebugInfo::AddTimedMessage(float fSeconds, const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    m_TimedMessages.push_back(TimedMessage{fSeconds, FormatLine(pszFormat, args)});
    va_end(args);
    if (m_TimedMessages.size() > kMaxTimedMessages)
        m_TimedMessages.erase(m_TimedMessages.begin());
}

// --- Frame ---------------------------------------------------------------

void CDebugInfo::Render()
{
    // A second Render with nothing queued since draws a frame of its own.
    BeginItem();
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = cache.GetDevice();
    cache.PushStates();

    if (pDevice)
        pDevice->SetPixelShader(nullptr);
    cache.SetRenderStates(ScreenSpaceStates::kOverlay);
    cache.SetTextureStageStates(0, ScreenSpaceStates::kOverlayStage);
    DXUtil::DisableTextureStages(1, 1);
    if (pDevice)
        pDevice->SetTexture(0, nullptr);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    // Lines and triangles are queued in world coordinates, so the world matrix must not move them.
    cache.SetTransform(D3DTS_WORLD, &identity);

    cache.SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    m_pWorldLines->Draw();
    m_pScreenLines->Draw();

    cache.SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    cache.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Takes alpha from the vertex colour alone, which lets each triangle set its own transparency.
    cache.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    cache.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    if (pDevice)
        pDevice->SetTexture(1, nullptr);
    m_pWorldTriangles->Draw();

    // Has to come before the console background, because the messages add lines that move
    // m_nConsoleY and may widen the area.
    AgeTimedMessages();
    BuildLabels(pDevice);
    m_LabelText.Draw();

    if (pDevice && m_nConsoleY != m_nConsoleTop)
    {
        // Example: a console at 10, 10 with two lines spaced 12 apart and 80 wide gives a
        // background from 5, 5 to 95, 37.
        const RECT area = {m_nConsoleX - kConsoleMargin, m_nConsoleTop - kConsoleMargin,
                           m_nConsoleX + m_nConsoleWidest + kConsoleMargin, m_nConsoleY + kConsoleBottomMargin};
        DXUtil::DrawScreenRect(pDevice, &area, nullptr, 0, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, false, 0);
    }
    // Drawn after the background, which would otherwise cover the console text.
    m_FrameText.Draw();

    cache.PopStates();
    // The items stay queued until the next BeginItem sees this flag and clears them.
    m_bRendered = true;
}

void CDebugInfo::AgeTimedMessages()
{
    const float fStep = static_cast<float>(m_Timer.GetFrameTime());
    for (auto it = m_TimedMessages.begin(); it != m_TimedMessages.end();)
    {
        // The time is taken off before the test. A message of 1 second at steps of 0.25 shows in
        // three frames, at 0.75, 0.5 and 0.25, and is erased in the fourth.
        it->fSecondsLeft -= fStep;
        if (it->fSecondsLeft > 0.0f)
        {
            AddConsoleText(it->text);
            ++it;
        }
        else
            it = m_TimedMessages.erase(it);
    }
}

void CDebugInfo::BuildLabels(IDirect3DDevice9* pDevice)
{
    // Cleared before the early return, so without a viewport no labels from an earlier Render are
    // drawn again.
    m_LabelText.Clear();
    D3DVIEWPORT9 viewport = {};
    if (!pDevice || FAILED(pDevice->GetViewport(&viewport)))
        return;
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    const D3DXMATRIX viewProjection = *cache.GetTransform(D3DTS_VIEW) * *cache.GetTransform(D3DTS_PROJECTION);
    const float fWidth = static_cast<float>(viewport.Width), fHeight = static_cast<float>(viewport.Height);
    for (const Label& label : m_Labels)
    {
        D3DXVECTOR4 clip;
        D3DXVec3Transform(&clip, &label.position, &viewProjection);
        // Skips points on or behind the near plane before the division by w, which would mirror
        // points behind the viewer onto the screen. The negated test also rejects NaN.
        if (!(clip.z > 0.0f))
            continue;
        // The same projection as DXUtil::ProjectToScreen, rounded down to whole pixels.
        const float fX = std::floor((clip.x / clip.w + 1.0f) * 0.5f * fWidth);
        const float fY = std::floor((0.5f - clip.y / clip.w * 0.5f) * fHeight);
        const std::vector<std::string> lines = SplitLines(label.text);
        // Further lines go below the first by the console spacing, which is not scaled by fScale:
        // at a spacing of 12 the third line is 24 pixels down.
        for (size_t k = 0; k < lines.size(); ++k)
            m_LabelText.AddText(lines[k], fX, fY + static_cast<float>(k) * static_cast<float>(m_nConsoleSpacing),
                                label.colour.r, label.colour.g, label.colour.b, label.colour.a, label.fScale);
    }
}

void CDebugInfo::ResetFrame()
{
    m_pWorldLines->Clear();
    m_pScreenLines->Clear();
    m_pWorldTriangles->Clear();
    m_FrameText.Clear();
    m_Labels.clear();
    m_nConsoleY = m_nConsoleTop;
    m_ConsoleLines.clear();
    // BeginItem compares the clock with this time, so the frame now belongs to the current
    // reading.
    m_fFrameTime = m_pClock->GetTime();
    m_bRendered = false;
}
