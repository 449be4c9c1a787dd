/*
 * Turns a source text with script blocks into its final text in two steps. Prepare cuts the source
 * into plain pieces and blocks and records their order; Update runs the blocks through the host
 * and joins everything in that order. New text or tags only clear the updated flag, so Prepare has
 * to run again before Update can see them. The blocks of one update share a Lua state, so a global
 * set by one is visible to the next.
 */
#include "Graphics/Effects/LuaMetaText.h"

#include "Engine/Utils/Log.h"
#include "Graphics/Effects/LuaScriptHost.h"

namespace
{
// Every line feed not already after a carriage return gets one.
std::string WithCarriageReturns(const std::string& text)
{
    // Example: "a\nb" becomes "a\r\nb", and "a\r\nb" stays as it is.
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            result += '\r';
        result += text[i];
    }
    return result;
}
} // namespace

void CLuaMetaText::SetTags(const std::string& open, const std::string& close)
{
    m_OpenTag = open;
    m_CloseTag = close;
    m_bUpdated = false;
}

void CLuaMetaText::SetText(const char* pText, size_t nLength)
{
    m_Source.assign(pText, nLength);
    m_bUpdated = false;
}

// The split pieces stay, so Update can rebuild the result without another Prepare.
void CLuaMetaText::ClearResult()
{
    m_Result.clear();
    m_bUpdated = false;
}

// Example with the default tags: "a<lua>x</lua>b" has nOpen 1, nCode 6 and nClose 7, and the
// search goes on at 13. The order becomes plain 0, block 0, plain 1.
void CLuaMetaText::Prepare()
{
    m_Plain.clear();
    m_Blocks.clear();
    m_Order.clear();
    // Plain searches: a regular expression would recurse once per character
    // of a block and can overflow the stack on a long one.
    size_t nAt = 0;
    // An empty tag is found at once wherever the search starts; with both empty, nAt would never
    // advance.
    while (!m_OpenTag.empty() && !m_CloseTag.empty())
    {
        const size_t nOpen = m_Source.find(m_OpenTag, nAt);
        if (nOpen == std::string::npos)
            break;
        const size_t nCode = nOpen + m_OpenTag.size();
        const size_t nClose = m_Source.find(m_CloseTag, nCode);
        if (nClose == std::string::npos)
            break;
        if (nOpen > nAt)
        {
            m_Order.push_back({false, m_Plain.size()});
            m_Plain.push_back(m_Source.substr(nAt, nOpen - nAt));
        }
        m_Order.push_back({true, m_Blocks.size()});
        m_Blocks.push_back({m_Source.substr(nCode, nClose - nCode), std::string()});
        nAt = nClose + m_CloseTag.size();
    }
    if (nAt < m_Source.size())
    {
        m_Order.push_back({false, m_Plain.size()});
        m_Plain.push_back(m_Source.substr(nAt));
    }
}

CLuaMetaText::UpdateResult CLuaMetaText::Update(const LuaVariableTable& variables)
{
    LuaMetaContext* pContext = m_pHost ? &m_pHost->Context() : nullptr;
    // Text without blocks avoids the cost of a new state.
    if (!m_Blocks.empty() && m_pHost)
        m_pHost->Reset();
    if (pContext)
    {
        // The fresh state has lost the libraries of the last update; with their names still
        // listed, require would skip them.
        pContext->loadedFiles.clear();
        pContext->missingVariables.clear();
        pContext->pVariables = &variables;
    }
    for (size_t nBlock = 0; nBlock < m_Blocks.size(); ++nBlock)
    {
        LuaBlock& block = m_Blocks[nBlock];
        std::string error = "no Lua host";
        bool bRan = false;
        if (pContext)
        {
            pContext->output.clear();
            pContext->nBlock = static_cast<int>(nBlock);
            bRan = m_pHost->Run(block.code, block.code, error);
        }
        if (!bRan)
        {
            g_Log.Printf("Error CLuaMetaText::Update in block:\n");
            // The code as it is, which may pass the formatter's length.
            g_Log.Write((block.code + "\n").c_str());
            g_Log.Printf("Error message: %s\n", error.c_str());
        }
        // What a block printed before it failed is kept.
        block.output = pContext ? WithCarriageReturns(pContext->output) : std::string();
    }
    m_Result.clear();
    for (const Piece& piece : m_Order)
        m_Result += piece.bBlock ? m_Blocks[piece.nIndex].output : m_Plain[piece.nIndex];
    m_bUpdated = true;
    UpdateResult result;
    if (pContext)
    {
        // The table belongs to the caller and may be gone after this call.
        pContext->pVariables = nullptr;
        result.first = pContext->missingVariables;
    }
    result.second = m_Result;
    return result;
}
