#pragma once
// A list of scene objects named by the lines of a text file, each line a
// regular expression matched against whole object names. Every matching
// geometry object is offered to a callback until it accepts it; a rebuild
// offers the refused ones again.

#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

class GeomObject;
class Object;
class Scene;

class CObjectList
{
public:
    using Callback = std::function<bool(GeomObject*)>;

    explicit CObjectList(Scene* pScene);

    // Stores the callback and rebuilds.
    void SetCallback(Callback callback);
    // The file's lines (read through the main storage) in place of the
    // old ones; a missing file leaves none. Rebuilds when a callback is set.
    void Load(const char* pszFileName);
    // Offers every geometry object not yet accepted that a line matches,
    // line by line, in name order. A bad pattern is logged with the file
    // and skipped.
    void Rebuild();

    const std::vector<std::string>& GetLines() const { return m_Lines; }
    bool IsAccepted(const Object* pObject) const { return m_Accepted.count(pObject) != 0; }
    size_t GetAcceptedCount() const { return m_Accepted.size(); }

private:
    Scene* m_pScene; // not owned
    Callback m_Callback;
    std::vector<std::string> m_Lines;
    std::string m_FileName;
    std::unordered_set<const Object*> m_Accepted;
};

// The lines of a switch or list file that are patterns; a bad one is
// logged with the file and left out.
std::vector<std::string> ReadPatternFile(const char* pszFileName);
