#pragma once
// An effect's text split into plain pieces and "<lua>" blocks; Update runs
// every block and puts what it printed in its place.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Graphics/Effects/LuaVariableTable.h"

class LuaScriptHost;

class CLuaMetaText
{
public:
    struct LuaBlock
    {
        std::string code;
        std::string output;
    };
    using UpdateResult = std::pair<std::set<std::string>, std::string>; // missing variables, result

    CLuaMetaText() = default;

    // Not owned; Update needs one when there are blocks.
    void SetHost(LuaScriptHost* pHost) { m_pHost = pHost; }
    LuaScriptHost* GetHost() const { return m_pHost; }
    void SetTags(const std::string& open, const std::string& close);
    void SetText(const char* pText, size_t nLength);
    // Splits the source: blocks are the shortest runs between the tags, do
    // not nest, and an open tag without a close tag stays plain text.
    void Prepare();
    bool HasBlocks() const { return !m_Blocks.empty(); }
    bool IsUpdated() const { return m_bUpdated; }
    void ClearResult();
    // Runs the blocks in one fresh Lua state with the table as "Variable";
    // Lua errors are logged and the rest of the text is still made.
    UpdateResult Update(const LuaVariableTable& variables);

    const std::string& GetSource() const { return m_Source; }
    const std::string& GetResult() const { return m_Result; }
    const std::vector<LuaBlock>& GetBlocks() const { return m_Blocks; }

private:
    struct Piece
    {
        bool bBlock;
        size_t nIndex;
    };

    bool m_bUpdated = false;
    LuaScriptHost* m_pHost = nullptr;
    std::string m_OpenTag = "<lua>";
    std::string m_CloseTag = "</lua>";
    std::string m_Source;
    std::string m_Result;
    std::vector<std::string> m_Plain;
    std::vector<LuaBlock> m_Blocks;
    std::vector<Piece> m_Order;
};
