#pragma once
// The settings tree: typed values addressed by "/"-separated paths, stored
// in the registry (one key per node, one "type: value" text per leaf) or in
// a three-lines-per-value text file. The registry form is shared by both
// programs.

#include <windows.h>

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

class Node;

// One entry of a node: a child node, a float, an integer, a text, or empty
// (made by a lookup and not yet assigned). Getters of another type return
// 0, "" or null.
class NodeValue
{
public:
    enum Type : uint32_t
    {
        kNode = 0,
        kFloat = 1,
        kInt = 2,
        kString = 3,
        kEmpty = 4,
    };

    NodeValue() = default;
    NodeValue(int nValue);
    NodeValue(float fValue);
    NodeValue(const std::string& value);
    NodeValue(const char* pszValue);
    // Takes ownership of the child.
    NodeValue(Node* pNode);
    NodeValue(NodeValue&& other) noexcept;
    NodeValue& operator=(NodeValue&& other) noexcept;
    ~NodeValue();

    uint32_t GetType() const { return m_nType; }
    int32_t GetInt() const;
    uint32_t GetUInt() const;
    bool GetBool() const;
    float GetFloat() const;
    std::string GetString() const;
    Node* GetNode() const;

private:
    std::unique_ptr<Node> m_pNode;
    float m_fValue = 0.0f;
    int32_t m_nValue = 0;
    std::string m_Text;
    uint32_t m_nType = kEmpty;
};

class Node
{
public:
    // A path passes through a leaf.
    class KeyNotFound : public std::exception
    {
    public:
        const char* what() const noexcept override { return "Node::KeyNotFound"; }
    };

    Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node();

    // The value at the path, made (empty, with the nodes leading to it) when
    // missing. Throws KeyNotFound when an inner key of the path is a leaf,
    // and (with a log line) when a name in it is empty ("a//b", "/a", "").
    NodeValue& GetOrCreate(const std::string& path);
    // The value at the path unless it is empty, else the one at the fallback
    // path. A missing first path is left behind as an empty entry.
    NodeValue& GetOrCreateWithFallback(const std::string& path, const std::string& fallbackPath);
    // Whether the path leads, through nodes only, to a node.
    bool IsNode(const std::string& path) const;

    void SaveToTextFile(const std::string& fileName) const;
    // Merges the file into the tree; false when it cannot be opened.
    bool LoadFromTextFile(const std::string& fileName);
    // Writes the tree under the key, leaving other values there in place;
    // false when a key cannot be created or a value cannot be written.
    bool SaveToRegistry(HKEY hRoot, const std::string& subKey) const;
    // Merges the key into the tree; false when it or a sub key cannot be
    // read. Values that are not settings are skipped.
    bool LoadFromRegistry(HKEY hRoot, const std::string& subKey);

private:
    void WriteText(std::ostream& out, std::string prefix) const;

    std::map<std::string, NodeValue> m_Children;
    bool m_bUse64BitView;
};
