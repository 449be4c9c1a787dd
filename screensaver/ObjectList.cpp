/*
 * Offers the scene objects that a file's patterns match to a callback, which claims one by
 * returning true. Load and SetCallback may come in either order, because Rebuild does nothing
 * until a callback is set. Claims outlast a new Load, so a claimed object is not offered again.
 */
#include "ObjectList.h"

#include <regex>

#include "Engine/Scene/GeomObject.h"
#include "Engine/Scene/Scene.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/NamePattern.h"
#include "Engine/Utils/TextFiles.h"

namespace
{
// Whether the pattern compiles; a bad one is logged with its file.
bool IsUsablePattern(const std::string& pattern, const std::string& fileName)
{
    std::string reason;
    // Checked before compiling, so a pattern outside the bounds never reaches the regex
    // constructor.
    if (!Storage::IsPatternWithinBounds(pattern, reason))
    {
        g_Log.Printf("Bad object name pattern \"%s\" in %s: %s\n", Storage::PatternForLog(pattern).c_str(),
                     fileName.c_str(), reason.c_str());
        return false;
    }
    try
    {
        // Only the construction matters: it throws on bad syntax, and the result is dropped.
        std::regex compiled(pattern, std::regex::ECMAScript);
        return true;
    }
    catch (const std::regex_error& error)
    {
        g_Log.Printf("Bad object name pattern \"%s\" in %s: %s\n", pattern.c_str(), fileName.c_str(), error.what());
        return false;
    }
}
} // namespace

std::vector<std::string> ReadPatternFile(const char* pszFileName)
{
    std::vector<std::string> lines;
    ReadStringsFile(pszFileName, lines);
    std::vector<std::string> patterns;
    for (const std::string& line : lines)
        if (!line.empty() && IsUsablePattern(line, pszFileName))
            patterns.push_back(line);
    return patterns;
}

CObjectList::CObjectList(Scene* pScene) : m_pScene(pScene) {}

void CObjectList::SetCallback(Callback callback)
{
    m_Callback = std::move(callback);
    Rebuild();
}

void CObjectList::Load(const char* pszFileName)
{
    m_FileName = pszFileName ? pszFileName : "";
    m_Lines = ReadPatternFile(m_FileName.c_str());
    if (m_Callback)
        Rebuild();
}

void CObjectList::Rebuild()
{
    if (!m_pScene || !m_Callback)
        return;
    for (const std::string& line : m_Lines)
    {
        for (Object* pObject : m_pScene->FindObjects(line, Scene::kGeomObjectType))
        {
            // An object matched by two lines is offered once if the first offer is accepted, and
            // twice if it is refused.
            if (m_Accepted.count(pObject))
                continue;
            if (m_Callback(static_cast<GeomObject*>(pObject)))
                m_Accepted.insert(pObject);
        }
    }
}
