/*
 * Holds settings as a tree in which a node maps names to values, and a value is a number, a text
 * or another node. Paths such as "video/width" are split at "/" and walked from the node on which
 * the call is made. The tree can be written to and read from a text file, which lists full paths,
 * or the registry, where nodes become sub keys and leaves become text with a type prefix. Both
 * loaders add to what the tree already holds, use the same path lookup to store leaves, and log
 * and skip paths it refuses.
 */
#include "Engine/Utils/SettingsTree.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <locale>
#include <utility>
#include <vector>

#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/OSUtils.h"
#include "Engine/Utils/Registry.h"

namespace
{
// The terminating zero is included, so a line holds at most 199 characters.
constexpr std::streamsize kTextLineSize = 200;
constexpr DWORD kRegistryClassSize = 200;
// Sub key names have at most 255 characters; value names start here and grow.
constexpr DWORD kRegistryNameSize = 2048;
// The name buffer doubles on each try, so eight tries allow 256 times its starting size before the
// value is given up.
constexpr int kRegistryRetries = 8;

void SkipLine(std::istream& in)
{
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
}

// A value line of the text form; a line without a number leaves the value
// empty and the stream failed.
template <class TNumber>
void ReadNumberLine(std::istream& in, NodeValue& value)
{
    TNumber number = 0;
    if (in >> number)
        value = number;
    // After a failed number this skips nothing, because the stream is already in the failed state.
    // The loading loop sees that state and ends.
    SkipLine(in);
}

// Registry values of another program sharing the key begin otherwise.
bool IsSettingData(const char* pszData)
{
    // The tests run from left to right and stop at the first mismatch, so a text shorter than
    // three characters is not read past its terminating zero.
    return (pszData[0] == '1' || pszData[0] == '2' || pszData[0] == '3') && pszData[1] == ':' && pszData[2] == ' ';
}

// The registry text of a leaf; empty for what is not stored.
std::string FormatSetting(const NodeValue& value)
{
    switch (value.GetType())
    {
    // "%f" writes six decimals, so 0.0000001 is stored as "0.000000".
    case NodeValue::kFloat: return FormatString("%u: %f", value.GetType(), value.GetFloat());
    case NodeValue::kInt: return FormatString("%u: %i", value.GetType(), value.GetInt());
    case NodeValue::kString:
    {
        // Cut at a zero byte, as the registry would.
        const std::string text = value.GetString().c_str();
        // An empty text yields nothing to store, so a registry value saved earlier under that name
        // stays as it is.
        return text.empty() ? std::string() : "3: " + text;
    }
    default: return std::string();
    }
}

// Whether a name of the path is empty, the empty tail after a final "/"
// aside. Saved, an empty name would be the key of the node above it.
bool HasEmptyName(const std::string& path)
{
    // One final "/" is left out of the count: "a/b/" passes, while "a//", "/a", "/" and the empty
    // path are refused. For "a//" the count is 2 and the double slash is found at 1, below it.
    const size_t nNamed = !path.empty() && path.back() == '/' ? path.size() - 1 : path.size();
    return nNamed == 0 || path[0] == '/' || path.find("//") < nNamed;
}

template <class TNumber>
bool ParseNumber(const char* pszText, const char* pszFormat, NodeValue& value)
{
    TNumber number = 0;
    // A result of 1 means that a number was found; text after it is ignored, so "12abc" gives 12.
    // With "%i" the prefix sets the base: "0x10" is read as 16 and "010" as 8.
    if (std::sscanf(pszText, pszFormat, &number) != 1)
        return false;
    value = number;
    return true;
}

// Parses "type: value" into the value; false for data that holds no
// setting. The blank after the colon also skips any further white space,
// and a tab ends the value.
bool ParseSetting(const char* pszData, NodeValue& value)
{
    if (!IsSettingData(pszData))
        return false;
    // The prefix takes three characters: in "3: abc" the text starts at index 3.
    const char* pszRest = pszData + 3;
    while (std::isspace(static_cast<unsigned char>(*pszRest)))
        ++pszRest;
    const std::string rest(pszRest, std::strcspn(pszRest, "\t"));
    // IsSettingData let only the digits 1 to 3 through, so what reaches the default case is a
    // text. A text may be empty, whereas a number with nothing after the prefix is refused.
    switch (pszData[0] - '0')
    {
    case NodeValue::kFloat: return ParseNumber<float>(rest.c_str(), "%f", value);
    case NodeValue::kInt: return ParseNumber<int>(rest.c_str(), "%i", value);
    default: value = rest; return true;
    }
}
} // namespace

// --- NodeValue ---------------------------------------------------------------

NodeValue::NodeValue(int nValue) : m_nValue(nValue), m_nType(kInt) {}

NodeValue::NodeValue(float fValue) : m_fValue(fValue), m_nType(kFloat) {}

NodeValue::NodeValue(const std::string& value) : m_Text(value), m_nType(kString) {}

// A null pointer becomes an empty text, which is still of type kString and so differs from a value
// that was not set.
NodeValue::NodeValue(const char* pszValue) : m_Text(pszValue ? pszValue : ""), m_nType(kString) {}

// The value takes over the node; callers pass a new one and do not delete it themselves.
NodeValue::NodeValue(Node* pNode) : m_pNode(pNode), m_nType(kNode) {}

NodeValue::NodeValue(NodeValue&& other) noexcept = default;

NodeValue& NodeValue::operator=(NodeValue&& other) noexcept = default;

NodeValue::~NodeValue() = default;

int32_t NodeValue::GetInt() const
{
    // The getters do not convert between types: a value holding the float 2.5 gives 0 here, the
    // same as a stored zero. Callers that must tell these apart check the type first.
    return m_nType == kInt ? m_nValue : 0;
}

uint32_t NodeValue::GetUInt() const
{
    // A negative number keeps its bits, so -1 comes back as 4294967295.
    return static_cast<uint32_t>(GetInt());
}

bool NodeValue::GetBool() const
{
    return GetInt() != 0;
}

float NodeValue::GetFloat() const
{
    return m_nType == kFloat ? m_fValue : 0.0f;
}

std::string NodeValue::GetString() const
{
    return m_nType == kString ? m_Text : std::string();
}

Node* NodeValue::GetNode() const
{
    // The value keeps ownership, so the pointer is good only while the value still holds that
    // node.
    return m_nType == kNode ? m_pNode.get() : nullptr;
}

// --- Node --------------------------------------------------------------------

Node::Node() : m_bUse64BitView(Is64BitWindows()) {}

Node::~Node() = default;

NodeValue& Node::GetOrCreate(const std::string& path)
{
    // Checked before the walk, so a refused path adds nothing to the tree.
    if (HasEmptyName(path))
    {
        g_Log.Printf("Node::GetOrCreate: refused \"%s\": a name in it is empty\n", path.c_str());
        throw KeyNotFound();
    }
    // Each pass takes one name and steps down a level. For "a/b/c" in an empty tree, "a" and "b"
    // are created as nodes and "c" as a leaf without a value.
    Node* pNode = this;
    size_t nStart = 0;
    for (;;)
    {
        const size_t nSlash = path.find('/', nStart);
        const std::string head = path.substr(nStart, nSlash == std::string::npos ? std::string::npos : nSlash - nStart);
        const auto found = pNode->m_Children.find(head);
        // A path ending in "/" has an empty tail: it names the head itself.
        if (nSlash == std::string::npos || nSlash + 1 == path.size())
        {
            // The last name may also belong to a node. The reference then gives access to that
            // node, and assigning a plain value to it replaces everything below.
            if (found != pNode->m_Children.end())
                return found->second;
            return pNode->m_Children.emplace(head, NodeValue()).first->second;
        }
        // A missing name in the middle of the path becomes a node, and an existing leaf there ends
        // the walk with an exception. A node created during this call has no leaves below it, so
        // when the exception is thrown nothing has been added yet.
        if (found == pNode->m_Children.end())
            pNode = pNode->m_Children.emplace(head, NodeValue(new Node)).first->second.GetNode();
        else if (found->second.GetType() == NodeValue::kNode)
            pNode = found->second.GetNode();
        else
            throw KeyNotFound();
        nStart = nSlash + 1;
    }
}

NodeValue& Node::GetOrCreateWithFallback(const std::string& path, const std::string& fallbackPath)
{
    // The lookup itself creates a missing path, so the tree keeps an empty leaf for it even when
    // the fallback is returned. The fallback is created in the same way if it is missing.
    NodeValue& value = GetOrCreate(path);
    return value.GetType() == NodeValue::kEmpty ? GetOrCreate(fallbackPath) : value;
}

bool Node::IsNode(const std::string& path) const
{
    // Follows the path without creating anything, so it can test for a branch before a lookup that
    // would add it. Unlike in GetOrCreate, a final "/" is not dropped: it leads to a search for an
    // empty name.
    const Node* pNode = this;
    size_t nStart = 0;
    for (;;)
    {
        const size_t nSlash = path.find('/', nStart);
        const auto found = pNode->m_Children.find(
            path.substr(nStart, nSlash == std::string::npos ? std::string::npos : nSlash - nStart));
        if (found == pNode->m_Children.end() || found->second.GetType() != NodeValue::kNode)
            return false;
        if (nSlash == std::string::npos)
            return true;
        pNode = found->second.GetNode();
        nStart = nSlash + 1;
    }
}

void Node::SaveToTextFile(const std::string& fileName) const
{
    std::ofstream out(fileName);
    // The classic locale writes a decimal point and no digit grouping, so the file does not depend
    // on regional settings. Loading sets the same locale.
    out.imbue(std::locale::classic());
    WriteText(out, std::string());
}

bool Node::LoadFromTextFile(const std::string& fileName)
{
    std::ifstream in(fileName);
    if (!in.is_open())
        return false;
    in.imbue(std::locale::classic());

    char path[kTextLineSize];
    char text[kTextLineSize];
    // A record is a path line, a type line and a value line, such as "audio/device", "3" and
    // "Speakers". The path of the next record is read at the end of the loop.
    in.getline(path, kTextLineSize);
    // Testing for failure and not for the end of the file keeps a last line that has no line
    // break. A path line too long for its buffer also counts as a failure and ends the reading.
    while (!in.fail())
    {
        unsigned nType = 0;
        in >> nType;
        SkipLine(in);
        NodeValue value;
        switch (nType)
        {
        case NodeValue::kFloat: ReadNumberLine<float>(in, value); break;
        case NodeValue::kInt: ReadNumberLine<int>(in, value); break;
        case NodeValue::kString:
            // A text longer than the line is cut and ends the reading.
            in.getline(text, kTextLineSize);
            // An empty line counts as an empty text, since its line break was read. When the file
            // ends before the value, nothing was read and the value stays unset.
            if (in.gcount() > 0 || !in.fail())
                value = text;
            break;
        default: break;
        }

        // A value still empty here was either missing or of a type that is not stored. Only the
        // missing one is logged, in the branch below.
        if (value.GetType() != NodeValue::kEmpty)
        {
            try
            {
                // A path that occurs twice keeps its last value. If the path names a node, the
                // value takes the place of that whole branch.
                GetOrCreate(path) = std::move(value);
            }
            catch (const KeyNotFound&)
            {
                g_Log.Printf("Node::LoadFromTextFile: skipped \"%s\" in %s: its path passes through a value or has an "
                             "empty name\n",
                             path, fileName.c_str());
            }
        }
        else if (nType >= NodeValue::kFloat && nType <= NodeValue::kString)
        {
            g_Log.Printf("Node::LoadFromTextFile: no value of type %u for \"%s\" in %s\n", nType, path,
                         fileName.c_str());
        }
        in.getline(path, kTextLineSize);
    }
    // True means that the file could be opened, even if some records were skipped.
    return true;
}

bool Node::SaveToRegistry(HKEY hRoot, const std::string& subKey) const
{
    HKEY hKey = nullptr;
    char szClass[] = "";
    if (RegCreateKeyExA(hRoot, subKey.c_str(), 0, szClass, REG_OPTION_NON_VOLATILE,
                        RegistryAccess(KEY_SET_VALUE, m_bUse64BitView), nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return false;

    // The first failure ends the save, and what was written before it stays in the registry. Names
    // no longer in the tree are not deleted there.
    for (const auto& [key, value] : m_Children)
    {
        if (value.GetType() == NodeValue::kNode)
        {
            // The sub key is created relative to this key, which therefore has to stay open during
            // the recursion.
            if (!value.GetNode()->SaveToRegistry(hKey, key))
            {
                RegCloseKey(hKey);
                return false;
            }
            continue;
        }
        const std::string data = FormatSetting(value);
        if (data.empty())
            continue;
        // The size includes the terminating zero, as REG_SZ data should.
        if (RegSetValueExA(hKey, key.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>(data.size() + 1)) != ERROR_SUCCESS)
        {
            RegCloseKey(hKey);
            return false;
        }
    }
    RegFlushKey(hKey);
    RegCloseKey(hKey);
    return true;
}

bool Node::LoadFromRegistry(HKEY hRoot, const std::string& subKey)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, subKey.c_str(), 0, RegistryAccess(KEY_READ, m_bUse64BitView), &hKey) != ERROR_SUCCESS)
        return false;

    char szClass[kRegistryClassSize];
    DWORD nClassSize = kRegistryClassSize;
    DWORD nValueCount = 0;
    DWORD nMaxNameSize = 0;
    DWORD nMaxDataSize = 0;
    // Supplies the number of values and the longest name and data, from which the buffers below
    // are sized.
    if (RegQueryInfoKeyA(hKey, szClass, &nClassSize, nullptr, nullptr, nullptr, nullptr, &nValueCount, &nMaxNameSize,
                         &nMaxDataSize, nullptr, nullptr) != ERROR_SUCCESS)
    {
        RegCloseKey(hKey);
        return false;
    }

    // Sub keys are looked up by their whole name, which may hold "/".
    std::vector<char> name(kRegistryNameSize + 1);
    // The loop stops at the first result other than success, which is also how the end of the list
    // shows itself.
    for (DWORD i = 0; RegEnumKeyA(hKey, i, name.data(), kRegistryNameSize) == ERROR_SUCCESS; ++i)
    {
        const std::string keyName = name.data();
        // A node that already exists is kept and loaded into, so its other settings survive. A
        // leaf of the same name gives way to a new node.
        NodeValue& child = m_Children[keyName];
        if (child.GetType() != NodeValue::kNode)
            child = NodeValue(new Node);
        // A sub key that cannot be loaded ends the whole load with false, and the settings read up
        // to then remain in the tree.
        if (!child.GetNode()->LoadFromRegistry(hKey, keyName))
        {
            RegCloseKey(hKey);
            return false;
        }
    }

    // Values of any length are read whole: the buffers start at the key's
    // largest name and data and grow when a value outgrows them meanwhile.
    name.resize(std::max<size_t>(name.size(), nMaxNameSize + 1));
    // The extra byte is held back from the size given to the call, which leaves room for the zero
    // written after the data.
    std::vector<char> data(nMaxDataSize + 1);
    for (DWORD i = 0; i < nValueCount; ++i)
    {
        DWORD nNameSize = static_cast<DWORD>(name.size());
        DWORD nDataSize = static_cast<DWORD>(data.size() - 1);
        LONG nResult = RegEnumValueA(hKey, i, name.data(), &nNameSize, nullptr, nullptr,
                                     reinterpret_cast<BYTE*>(data.data()), &nDataSize);
        for (int nTry = 0; nResult == ERROR_MORE_DATA && nTry < kRegistryRetries; ++nTry)
        {
            // The call does not say which buffer was too small, so both grow. The data size it
            // returned may ask for more than double, and then that size is used. The two size
            // variables were overwritten by the call and must be set again before the next try.
            name.resize(name.size() * 2);
            data.resize(std::max<size_t>(data.size() * 2, nDataSize + 1));
            nNameSize = static_cast<DWORD>(name.size());
            nDataSize = static_cast<DWORD>(data.size() - 1);
            nResult = RegEnumValueA(hKey, i, name.data(), &nNameSize, nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(data.data()), &nDataSize);
        }
        if (nResult == ERROR_MORE_DATA)
            g_Log.Printf("Node::LoadFromRegistry: value %lu of \"%s\" keeps growing; skipped\n", i, subKey.c_str());
        if (nResult != ERROR_SUCCESS)
            continue;
        // Registry text may lack its terminating zero, and the parsing below depends on one.
        data[nDataSize] = '\0';
        NodeValue value;
        // The registry's own type is not asked for; the prefix in the data decides whether the
        // value is a setting.
        if (!ParseSetting(data.data(), value))
            continue;
        try
        {
            // Unlike a sub key name, a value name is split at "/", so "a/b" lands in node "a". The
            // key's unnamed default value has an empty name and is refused if its data looks like
            // a setting. Values come after the sub keys, so one that shares a sub key's name
            // replaces that node.
            GetOrCreate(name.data()) = std::move(value);
        }
        catch (const KeyNotFound&)
        {
            g_Log.Printf(
                "Node::LoadFromRegistry: skipped value \"%s\": its path passes through a value or has an empty name\n",
                name.data());
        }
    }
    RegCloseKey(hKey);
    return true;
}

void Node::WriteText(std::ostream& out, std::string prefix) const
{
    // Below the root the names are joined to the path so far: the prefix "video" becomes "video/",
    // and its child is written as "video/width".
    if (!prefix.empty())
        prefix += '/';
    for (const auto& [key, value] : m_Children)
    {
        const uint32_t nType = value.GetType();
        // A node has no record of its own, so a node without children leaves no trace in the file.
        // An empty leaf is written as two lines, and loading likewise expects no value line after
        // its type.
        if (nType != NodeValue::kNode)
            out << prefix << key << '\n' << nType << '\n';
        switch (nType)
        {
        case NodeValue::kNode: value.GetNode()->WriteText(out, prefix + key); break;
        // The stream writes six significant digits by default, so 1234.5678 is saved as 1234.57.
        case NodeValue::kFloat: out << value.GetFloat() << '\n'; break;
        case NodeValue::kInt: out << value.GetInt() << '\n'; break;
        case NodeValue::kString: out << value.GetString() << '\n'; break;
        default: break;
        }
    }
}
