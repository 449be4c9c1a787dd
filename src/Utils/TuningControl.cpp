#include "Engine/Utils/TuningControl.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <regex>

#include "Engine/Utils/CheckHResult.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/NamePattern.h"
#include "Utils/TuningStructLoader.h"

struct TuningControl::CRenameRule
{
    std::string pattern;
    std::regex expression;
    std::string format;
};

namespace
{
constexpr double kBoolEpsilon = 1e-10;

std::vector<std::string> SplitName(const std::string& name)
{
    std::vector<std::string> components;
    boost::algorithm::split(components, name, boost::algorithm::is_any_of("."));
    return components;
}

int TruncateToInt(float fValue)
{
    if (std::isnan(fValue))
        return 0;
    if (fValue >= 2147483648.0f)
        return INT_MAX;
    return fValue <= -2147483648.0f ? INT_MIN : static_cast<int>(fValue);
}

double HalfPrecision(const TuningControl::CParamDesc& desc)
{
    return 0.5 * std::pow(10.0, desc.nPrecisionExp);
}

// "&" is the whole match, "\1" to "\9" a group, a backslash before anything
// else that character.
std::string FormatSed(const std::smatch& match, const std::string& format)
{
    std::string result;
    for (size_t i = 0; i < format.size(); ++i)
    {
        const char c = format[i];
        if (c == '&')
            result += match.str(0);
        else if (c != '\\' || i + 1 == format.size())
            result += c;
        else
        {
            const char next = format[++i];
            if (next >= '1' && next <= '9')
            {
                const size_t nGroup = static_cast<size_t>(next - '0');
                if (nGroup < match.size())
                    result += match.str(nGroup);
            }
            else
                result += next;
        }
    }
    return result;
}

bool Compile(const std::string& pattern, std::regex& expression, const char* pszWhere)
{
    try
    {
        expression.assign(pattern, std::regex::ECMAScript);
        return true;
    }
    catch (const std::regex_error& error)
    {
        g_Log.Printf("%s: bad expression '%s': %s\n", pszWhere, pattern.c_str(), error.what());
        return false;
    }
}

// The node of that name in a branch's list, null when none.
template <typename Children>
auto FindNamed(Children& children, const std::string& name) -> decltype(&children.front().second)
{
    for (auto& child : children)
        if (child.first == name)
            return &child.second;
    return nullptr;
}

template <typename Children>
auto& AppendNamed(Children& children, const std::string& name)
{
    children.emplace_back(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple());
    return children.back().second;
}

// Whether test holds for any child of the branch, branches first.
template <typename Test>
bool AnyChild(const TuningControl::CBranch& branch, const Test& test)
{
    for (const auto& child : branch.GetBranches())
        if (test(child.second))
            return true;
    for (const auto& child : branch.GetLeaves())
        if (test(child.second))
            return true;
    return false;
}

template <typename Callback, size_t N, size_t... I>
void Invoke(const Callback& callback, const std::array<float, N>& values, std::index_sequence<I...>)
{
    callback(values[I]...);
}
} // namespace

// --- CParamDesc ----------------------------------------------------------

void TuningControl::CParamDesc::Normalize()
{
    if (type == TypeInt)
    {
        nStepExp = std::max(nStepExp, 0);
        nPrecisionExp = std::max(nPrecisionExp, 0);
    }
    else if (type == TypeBool)
    {
        nStepExp = 0;
        nPrecisionExp = 0;
    }
}

// --- CValue --------------------------------------------------------------

TuningControl::CValue::CValue(float fValue, const CParamDesc* pDesc, bool bEnumAllowed)
    : m_fInitial(fValue), m_fValue(fValue), m_pDesc(pDesc), m_bEnumShown(false), m_bEnumAllowed(bEnumAllowed)
{
    m_bEnumShown = bEnumAllowed && FindEnumItem() >= 0;
}

int TuningControl::CValue::GetInt() const
{
    return TruncateToInt(m_fValue);
}

bool TuningControl::CValue::GetBool() const
{
    return std::fabs(m_fValue) > kBoolEpsilon;
}

bool TuningControl::CValue::IsModified() const
{
    return std::fabs(m_fInitial - m_fValue) > FLT_EPSILON;
}

bool TuningControl::CValue::Equals(float fOther) const
{
    return std::fabs(static_cast<double>(m_fValue) - fOther) < HalfPrecision(*m_pDesc);
}

int TuningControl::CValue::FindEnumItem() const
{
    const auto& items = m_pDesc->items;
    for (size_t i = 0; i < items.size(); ++i)
        if (Equals(items[i].fValue))
            return static_cast<int>(i);
    return -1;
}

void TuningControl::CValue::SetValue(float fValue)
{
    m_fValue = fValue;
    Clamp();
}

void TuningControl::CValue::Clamp()
{
    if (m_pDesc->bHasMin && m_fValue < m_pDesc->fMin)
        m_fValue = m_pDesc->fMin;
    if (m_pDesc->bHasMax && m_fValue > m_pDesc->fMax)
        m_fValue = m_pDesc->fMax;
    // Rounded to the nearest whole number first, so 0.4 is false and 0.5 true.
    if (m_pDesc->type == TypeBool)
        m_fValue = std::fabs(std::round(m_fValue)) > kBoolEpsilon ? 1.0f : 0.0f;
}

std::string TuningControl::CValue::GetText() const
{
    if (!m_Candidate.empty())
        return m_Candidate;
    if (m_bEnumShown)
    {
        const int nItem = FindEnumItem();
        return nItem >= 0 ? m_pDesc->items[static_cast<size_t>(nItem)].name : std::string("--Undefined--");
    }
    switch (m_pDesc->type)
    {
    case TypeInt: return FormatString("%i", GetInt());
    case TypeBool: return GetBool() ? "true" : "false";
    case TypeFloat: return FormatString("%.10f", m_fValue);
    }
    LOG_ERROR_AT(__FILE__);
    return std::string();
}

bool TuningControl::CValue::SetEnumShown(bool bShown)
{
    m_bEnumShown = bShown && !m_pDesc->items.empty();
    return m_bEnumShown;
}

// --- CLeaf ---------------------------------------------------------------

void TuningControl::CLeaf::SetDescription(const CParamDesc& desc, const std::vector<float>& values)
{
    m_Desc = desc;
    m_Desc.Normalize();

    const std::vector<float> floats = values.empty() ? std::vector<float>{0.0f} : values;
    if (m_Values.size() > floats.size())
        m_Retired.transfer(m_Retired.end(), m_Values.begin() + static_cast<std::ptrdiff_t>(floats.size()),
                           m_Values.end(), m_Values);
    for (size_t i = 0; i < floats.size(); ++i)
    {
        // Redefined in place: readers keep their pointers.
        if (i < m_Values.size())
            m_Values[i] = CValue(floats[i], &m_Desc, true);
        else
            m_Values.push_back(new CValue(floats[i], &m_Desc, true));
    }
}

TuningControl::CLeaf::CValues& TuningControl::CLeaf::GetValues()
{
    ClearUnused();
    return m_Values;
}

float* TuningControl::CLeaf::GetValuePointer()
{
    ClearUnused();
    m_Values[0].MarkUsed();
    return m_Values[0].GetPointer();
}

std::vector<float*> TuningControl::CLeaf::GetValuePointers()
{
    ClearUnused();
    std::vector<float*> pointers;
    pointers.reserve(m_Values.size());
    for (CValue& value : m_Values)
    {
        value.MarkUsed();
        pointers.push_back(value.GetPointer());
    }
    return pointers;
}

bool TuningControl::CLeaf::HasModifiedValues() const
{
    for (const CValue& value : m_Values)
        if (value.IsModified())
            return true;
    return false;
}

void TuningControl::CLeaf::InsertValue(int nAfter)
{
    const int nIndex = std::clamp(nAfter + 1, 0, static_cast<int>(m_Values.size()));
    m_Values.insert(m_Values.begin() + nIndex, new CValue(0.0f, &m_Desc, true));
}

bool TuningControl::CLeaf::RemoveValue(int nIndex)
{
    if (m_Values.size() < 2 || nIndex < 0 || nIndex >= static_cast<int>(m_Values.size()))
        return false;
    const auto it = m_Values.begin() + nIndex;
    m_Retired.transfer(m_Retired.end(), it, m_Values);
    return true;
}

// --- CBranch -------------------------------------------------------------

void TuningControl::CBranch::SetOpen(bool bOpen)
{
    m_bOpen = bOpen;
    ClearFilterOpened();
}

bool TuningControl::CBranch::IsOpen() const
{
    return m_bOpen || IsFilterOpenedBelow();
}

bool TuningControl::CBranch::IsFilterOpenedBelow() const
{
    if (m_bFilterOpened)
        return true;
    for (const auto& child : m_Branches)
        if (child.second.IsFilterOpenedBelow())
            return true;
    return false;
}

bool TuningControl::CBranch::IsUnused() const
{
    return !m_bRoot && !AnyChild(*this, [](const CNode& child) { return !child.IsUnused(); });
}

bool TuningControl::CBranch::IsVisible() const
{
    return m_bRoot || AnyChild(*this, [](const CNode& child) { return child.IsVisible(); });
}

void TuningControl::CBranch::MarkUnused()
{
    for (auto& child : m_Branches)
        child.second.MarkUnused();
    for (auto& child : m_Leaves)
        child.second.MarkUnused();
}

void TuningControl::CBranch::SetFilterMatch(bool bMatch)
{
    for (auto& child : m_Branches)
        child.second.SetFilterMatch(bMatch);
    for (auto& child : m_Leaves)
        child.second.SetFilterMatch(bMatch);
}

TuningControl::CLeaf& TuningControl::CBranch::AddLeaf(const CPath& components, const CParamDesc& desc,
                                                      const std::vector<float>& values)
{
    CBranch* pBranch = this;
    for (size_t i = 0; i + 1 < components.size(); ++i)
        pBranch = &pBranch->GetOrAddBranch(components[i]);
    CLeaf& leaf = pBranch->GetOrAddLeaf(components.empty() ? std::string() : components.back());
    leaf.SetDescription(desc, values);
    return leaf;
}

TuningControl::CBranch* TuningControl::CBranch::FindBranch(const std::string& name)
{
    return FindNamed(m_Branches, name);
}

const TuningControl::CBranch* TuningControl::CBranch::FindBranch(const std::string& name) const
{
    return FindNamed(m_Branches, name);
}

TuningControl::CLeaf* TuningControl::CBranch::FindLeaf(const std::string& name)
{
    return FindNamed(m_Leaves, name);
}

const TuningControl::CLeaf* TuningControl::CBranch::FindLeaf(const std::string& name) const
{
    return FindNamed(m_Leaves, name);
}

TuningControl::CBranch& TuningControl::CBranch::GetOrAddBranch(const std::string& name)
{
    CBranch* pBranch = FindBranch(name);
    return pBranch ? *pBranch : AppendNamed(m_Branches, name);
}

TuningControl::CLeaf& TuningControl::CBranch::GetOrAddLeaf(const std::string& name)
{
    if (CLeaf* pLeaf = FindLeaf(name))
        return *pLeaf;
    CLeaf& leaf = AppendNamed(m_Leaves, name);
    leaf.SetDescription(CParamDesc(), {});
    return leaf;
}

void TuningControl::CBranch::ClearActive()
{
    SetActive(false);
    for (auto& child : m_Branches)
        child.second.ClearActive();
    for (auto& child : m_Leaves)
        child.second.SetActive(false);
}

void TuningControl::CBranch::SetAllOpen(bool bOpen)
{
    for (auto& child : m_Branches)
    {
        child.second.SetOpen(bOpen);
        child.second.SetAllOpen(bOpen);
    }
    for (auto& child : m_Leaves)
        child.second.SetOpen(bOpen);
}

bool TuningControl::CBranch::HasModifiedValues() const
{
    return AnyChild(*this, [](const auto& child) { return child.HasModifiedValues(); });
}

// --- TuningControl: lookup -----------------------------------------------

TuningControl::TuningControl()
    : m_pLoader(std::make_unique<CStructLoader>(m_Root, LoadMarkUnused)),
      m_pFilter(std::make_unique<CVisibleFilter>(&m_Root))
{
}

TuningControl::~TuningControl() = default;

TuningControl::CLeaf* TuningControl::FindNode(const std::string& name, bool bVector)
{
    const std::vector<std::string> components = SplitName(name);
    CBranch* pBranch = &m_Root;
    for (size_t i = 0; i + 1 < components.size(); ++i)
        pBranch = &pBranch->GetOrAddBranch(components[i]);
    if (CLeaf* pLeaf = pBranch->FindLeaf(components.back()))
        return pLeaf;
    CParamDesc desc;
    desc.bVector = bVector;
    return &pBranch->AddLeaf({components.back()}, desc, {0.0f});
}

bool TuningControl::Exists(const std::string& name) const
{
    const std::vector<std::string> components = SplitName(name);
    const CBranch* pBranch = &m_Root;
    for (size_t i = 0; i + 1 < components.size() && pBranch; ++i)
        pBranch = pBranch->FindBranch(components[i]);
    return pBranch && pBranch->FindLeaf(components.back());
}

float* TuningControl::GetValuePointer(const std::string& name)
{
    return FindNode(name)->GetValuePointer();
}

std::vector<float*> TuningControl::GetValuePointers(const std::string& name)
{
    return FindNode(name, true)->GetValuePointers();
}

float* TuningControl::GetOrCreateValuePointer(const std::string& name, float fDefault)
{
    return GetOrCreateValue(name, fDefault).GetPointer();
}

TuningControl::CValue& TuningControl::GetOrCreateValue(const std::string& name, float fDefault)
{
    const bool bExisted = Exists(name);
    CLeaf* pLeaf = FindNode(name);
    CValue& value = pLeaf->GetValues()[0];
    if (!bExisted)
        *value.GetPointer() = fDefault;
    value.MarkUsed();
    return value;
}

// --- TuningControl: bindings ---------------------------------------------

float TuningControl::ReadBound(const std::string& name)
{
    return *FindNode(name)->GetValuePointer();
}

template <size_t N>
void TuningControl::AddBinding(const CBinding<N>& binding)
{
    if (!binding.callback)
    {
        g_Log.Printf("TuningControl::Bind: no callback for '%s'\n", binding.names[0].c_str());
        return;
    }
    for (const std::string& name : binding.names)
        Table<N>().emplace(name, binding);
    CallBinding(binding);
}

template <size_t N>
void TuningControl::CallBinding(const CBinding<N>& binding)
{
    std::array<float, N> values;
    for (size_t i = 0; i < N; ++i)
        values[i] = ReadBound(binding.names[i]);
    Invoke(binding.callback, values, std::make_index_sequence<N>());
}

// Callbacks run on copies, so a callback may bind or remove bindings.
template <size_t N>
void TuningControl::CallBindingsOf(const std::string& name)
{
    const auto range = Table<N>().equal_range(name);
    std::vector<CBinding<N>> bindings;
    for (auto it = range.first; it != range.second; ++it)
        bindings.push_back(it->second);
    for (const CBinding<N>& binding : bindings)
        CallBinding(binding);
}

template <size_t N>
void TuningControl::CallAllBindings()
{
    std::vector<CBinding<N>> bindings;
    bindings.reserve(Table<N>().size());
    for (const auto& entry : Table<N>())
        bindings.push_back(entry.second);
    for (const CBinding<N>& binding : bindings)
        CallBinding(binding);
}

void TuningControl::CallOneNameBindings(const std::string& name, float fValue)
{
    const auto range = Table<1>().equal_range(name);
    std::vector<Callback1> callbacks;
    for (auto it = range.first; it != range.second; ++it)
        callbacks.push_back(it->second.callback);
    for (const Callback1& callback : callbacks)
        callback(fValue);
}

void TuningControl::Bind(const std::string& name, const Callback1& callback)
{
    AddBinding(CBinding<1>{{name}, callback});
}

void TuningControl::Bind(const std::string& name1, const std::string& name2, const Callback2& callback)
{
    AddBinding(CBinding<2>{{name1, name2}, callback});
}

void TuningControl::Bind(const std::string& name1, const std::string& name2, const std::string& name3,
                         const Callback3& callback)
{
    AddBinding(CBinding<3>{{name1, name2, name3}, callback});
}

void TuningControl::Bind(const std::string& name1, const std::string& name2, const std::string& name3,
                         const std::string& name4, const Callback4& callback)
{
    AddBinding(CBinding<4>{{name1, name2, name3, name4}, callback});
}

void TuningControl::Bind(const std::string& name1, const std::string& name2, const std::string& name3,
                         const std::string& name4, const std::string& name5, const Callback5& callback)
{
    AddBinding(CBinding<5>{{name1, name2, name3, name4, name5}, callback});
}

size_t TuningControl::GetBindingCount(const std::string& name) const
{
    return std::apply([&name](const auto&... tables) { return (tables.count(name) + ...); }, m_Bindings);
}

void TuningControl::NotifyChanged(float fValue, const std::string& name)
{
    if (m_pChangeHandler)
        m_pChangeHandler->OnTuningValueChanged(name, fValue);
    CallOneNameBindings(name, fValue);
    CallBindingsOf<2>(name);
    CallBindingsOf<3>(name);
    CallBindingsOf<4>(name);
    CallBindingsOf<5>(name);
}

void TuningControl::NotifyVariable(const std::string& name)
{
    if (Table<1>().count(name) != 0)
        CallOneNameBindings(name, FindNode(name)->PeekValues()[0].GetFloat());
    CallBindingsOf<2>(name);
    CallBindingsOf<3>(name);
    CallBindingsOf<4>(name);
    CallBindingsOf<5>(name);
}

void TuningControl::NotifyAll()
{
    CallAllBindings<1>();
    CallAllBindings<2>();
    CallAllBindings<3>();
    CallAllBindings<4>();
    CallAllBindings<5>();
}

bool TuningControl::HasModifiedValues() const
{
    return m_Root.HasModifiedValues();
}

// --- TuningControl: rename rules -----------------------------------------

bool TuningControl::AddRenameRule(const std::string& pattern, const std::string& format)
{
    const bool bKept =
        std::any_of(m_RenameRules.begin(), m_RenameRules.end(),
                    [&](const CRenameRule& rule) { return rule.pattern == pattern && rule.format == format; });
    if (!bKept)
    {
        CRenameRule rule;
        if (!Compile(pattern, rule.expression, "TuningControl::AddRenameRule"))
            return false;
        rule.pattern = pattern;
        rule.format = format;
        m_RenameRules.push_back(std::move(rule));
    }

    struct CMove
    {
        CBindingTable<1>::iterator entry;
        std::string target;
    };
    std::vector<CMove> moves;
    for (auto it = Table<1>().begin(); it != Table<1>().end(); ++it)
    {
        std::string target = ApplyRenameRules(it->first);
        if (!target.empty())
            moves.push_back(CMove{it, std::move(target)});
    }

    std::vector<std::string> targets;
    for (const CMove& move : moves)
    {
        CBinding<1> binding = move.entry->second;
        const std::string oldName = move.entry->first;
        Table<1>().erase(move.entry);
        binding.names[0] = move.target;
        Table<1>().emplace(move.target, std::move(binding));
        FindNode(oldName)->MarkUnused();
        if (std::find(targets.begin(), targets.end(), move.target) == targets.end())
            targets.push_back(move.target);
    }

    for (const std::string& target : targets)
    {
        FindNode(target)->GetValues()[0].MarkUsed();
        NotifyVariable(target);
    }
    return true;
}

std::string TuningControl::ApplyRenameRules(const std::string& name) const
{
    if (m_RenameRules.empty())
        return std::string();
    if (!Storage::IsNameWithinBounds(name))
    {
        g_Log.Printf("TuningControl::ApplyRenameRules: \"%s\" is longer than %u characters; no rule applies\n",
                     Storage::PatternForLog(name).c_str(), static_cast<unsigned>(Storage::kMaxMatchedNameLength));
        return std::string();
    }
    for (const CRenameRule& rule : m_RenameRules)
    {
        std::smatch match;
        if (std::regex_match(name, match, rule.expression))
            return FormatSed(match, rule.format);
    }
    return std::string();
}

bool TuningControl::RemoveBindings(const std::string& pattern)
{
    std::regex expression;
    if (!Compile(pattern, expression, "TuningControl::RemoveBindings"))
        return false;
    const auto removeFrom = [&expression](auto& table)
    {
        for (auto it = table.begin(); it != table.end();)
            it = std::regex_search(it->first, expression) ? table.erase(it) : std::next(it);
    };
    removeFrom(Table<1>());
    removeFrom(Table<2>());
    removeFrom(Table<3>());
    removeFrom(Table<4>());
    removeFrom(Table<5>());
    return true;
}

void TuningControl::RemoveBindingsStartingWith(const std::string& start)
{
    // The names that start with it sit together from its place in the order.
    const auto removeFrom = [&start](auto& table)
    {
        for (auto it = table.lower_bound(start); it != table.end() && it->first.compare(0, start.size(), start) == 0;)
            it = table.erase(it);
    };
    std::apply([&removeFrom](auto&... tables) { (removeFrom(tables), ...); }, m_Bindings);
}

size_t TuningControl::CountBindings(const std::string& name) const
{
    const auto& tables = m_Bindings;
    return std::get<0>(tables).count(name) + std::get<1>(tables).count(name) + std::get<2>(tables).count(name) +
           std::get<3>(tables).count(name) + std::get<4>(tables).count(name);
}
