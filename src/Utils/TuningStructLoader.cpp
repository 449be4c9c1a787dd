#include "Utils/TuningStructLoader.h"

#include <boost/algorithm/string/join.hpp>
#include <boost/spirit/include/classic_core.hpp>

#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <tuple>
#include <utility>

#include "Engine/Utils/Log.h"

namespace sp = boost::spirit::classic;

namespace
{
using CRule = sp::rule<sp::phrase_scanner_t>;

constexpr unsigned kTabSize = 4;
// log10 distance of a float's relative rounding error.
constexpr double kPowerTolerance = 1e-6;

// The C library saturates at HUGE_VAL; floats keep the largest finite value.
float ToFloat(double fValue)
{
    if (std::isnan(fValue))
        return 0.0f;
    if (fValue > FLT_MAX)
        return FLT_MAX;
    if (fValue < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(fValue);
}

double ReadReal(const char* pszFirst, const char* pszLast)
{
    const std::string text(pszFirst, pszLast);
    const double fValue = std::strtod(text.c_str(), nullptr);
    if (std::isnan(fValue))
        return 0.0;
    return std::isinf(fValue) ? std::copysign(DBL_MAX, fValue) : fValue;
}

int32_t ReadInteger(const char* pszFirst, const char* pszLast)
{
    const std::string text(pszFirst, pszLast);
    const long long nValue = std::strtoll(text.c_str(), nullptr, 10);
    if (nValue > INT32_MAX)
        return INT32_MAX;
    return nValue < INT32_MIN ? INT32_MIN : static_cast<int32_t>(nValue);
}

// Column of pszAt counted from 1, a tab advancing to the next multiple of four.
unsigned ColumnOf(const char* pszLine, const char* pszAt)
{
    unsigned nColumn = 1;
    for (const char* p = pszLine; p != pszAt; ++p)
        nColumn = *p == '\t' ? nColumn + kTabSize - (nColumn - 1) % kTabSize : nColumn + 1;
    return nColumn;
}

bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}
} // namespace

struct TuningControl::CStructLoader::CGrammar
{
    explicit CGrammar(CStructLoader& loader);

    CRule line, parameter, open, selection, comment;
    CRule name, real, integer, identifier, values, range, typeOrPrecision, item;
};

TuningControl::CStructLoader::CGrammar::CGrammar(CStructLoader& loader)
{
    auto& l = loader;
    const auto letter = sp::range_p('a', 'z') | sp::range_p('A', 'Z');
    const auto digit = sp::range_p('0', '9');
    const auto sign = sp::ch_p('+') | sp::ch_p('-');
    const auto component = sp::lexeme_d[+(letter | digit | sp::ch_p('_'))];

    real = sp::lexeme_d[!sign >> ((+digit >> !(sp::ch_p('.') >> *digit)) | (sp::ch_p('.') >> +digit)) >>
                        !((sp::ch_p('e') | sp::ch_p('E')) >> !sign >> +digit)];
    integer = sp::lexeme_d[!sign >> +digit];
    identifier = sp::lexeme_d[(letter | sp::ch_p('_')) >> *(letter | digit | sp::ch_p('_'))];

    const auto onComponent = [&l](const char* pszFirst, const char* pszLast)
    { l.m_Components.emplace_back(pszFirst, pszLast); };
    name = component[onComponent] >> *(sp::ch_p('.') >> component[onComponent]);

    const auto onValue = [&l](const char* pszFirst, const char* pszLast)
    { l.OnValue(ToFloat(ReadReal(pszFirst, pszLast))); };
    // "inf" stands for 0.
    values = (sp::str_p("inf")[([&l](const char*, const char*) { l.OnValue(0.0f); })] | real[onValue]) >>
             *(sp::ch_p(';') >> real[onValue]);

    range = sp::ch_p('<') >> !real[(
                                 [&l](const char* pszFirst, const char* pszLast)
                                 {
                                     l.m_Desc.fMin = ToFloat(ReadReal(pszFirst, pszLast));
                                     l.m_Desc.bHasMin = true;
                                 })] >>
            sp::ch_p(',') >> !real[(
                                 [&l](const char* pszFirst, const char* pszLast)
                                 {
                                     l.m_Desc.fMax = ToFloat(ReadReal(pszFirst, pszLast));
                                     l.m_Desc.bHasMax = true;
                                 })] >>
            sp::ch_p('>');

    typeOrPrecision =
        sp::ch_p('(') >>
        (identifier[([&l](const char* pszFirst, const char* pszLast) { l.OnType(std::string(pszFirst, pszLast)); })] |
         integer[([&l](const char* pszFirst, const char* pszLast)
                  { l.m_Desc.nPrecisionExp = ReadInteger(pszFirst, pszLast); })]) >>
        sp::ch_p(')');

    item = sp::ch_p('{') >>
           identifier[([&l](const char* pszFirst, const char* pszLast) { l.m_ItemName.assign(pszFirst, pszLast); })] >>
           sp::ch_p('=') >>
           real[(
               [&l](const char* pszFirst, const char* pszLast) {
                   l.m_Desc.items.push_back(CEnumItem{l.m_ItemName, ToFloat(ReadReal(pszFirst, pszLast))});
               })] >>
           sp::ch_p('}');

    const auto onVector = [&l](const char*, const char*) { l.m_Desc.bVector = true; };

    parameter = (!sp::ch_p('#')[(
                     [&l](char)
                     {
                         if (l.m_Mode != LoadAsUsed)
                             l.m_Desc.bUnused = true;
                     })] >>
                 name >> !sp::str_p("[]")[onVector] >> values >>
                 !real[([&l](const char* pszFirst, const char* pszLast) { l.OnStep(ReadReal(pszFirst, pszLast)); })] >>
                 !range >> !typeOrPrecision >> *item)[([&l](const char*, const char*) { l.m_bParameterRead = true; })];

    open = (sp::ch_p('%')[(
                [&l](char)
                {
                    l.m_Components.clear();
                    l.m_Desc.bVector = false;
                })] >>
            name >> !sp::str_p("[]")[onVector])[([&l](const char*, const char*) { l.OnOpen(); })];

    selection = (sp::ch_p('(')[([&l](char) { l.m_Components.clear(); })] >> name >>
                 sp::ch_p(')'))[([&l](const char*, const char*) { l.m_SelectionPath = l.m_Components; })];

    comment = (sp::ch_p('\\') | sp::ch_p('/') | sp::ch_p(';')) >> *sp::anychar_p;

    line =
        (parameter | open | selection | comment)[([&l](const char*, const char* pszLast) { l.m_pMatchEnd = pszLast; })];
}

TuningControl::CStructLoader::CStructLoader(CBranch& root, ELoadMode mode)
    : m_Root(root), m_Mode(mode), m_pGrammar(std::make_unique<CGrammar>(*this))
{
}

TuningControl::CStructLoader::~CStructLoader() = default;

bool TuningControl::CStructLoader::ParseLine(const std::string& line, ELoadMode mode)
{
    if (line.empty() || line[0] == '\n' || line[0] == '\r')
        return true;

    Reset();
    m_Mode = mode;
    m_pMatchEnd = nullptr;
    m_bParameterRead = false;

    const char* const pszFirst = line.data();
    const char* const pszLast = pszFirst + line.size();
    if (!sp::parse(pszFirst, pszLast, m_pGrammar->line, sp::space_p).hit)
    {
        Reset();
        return false;
    }

    const char* pszRest = m_pMatchEnd;
    while (pszRest != pszLast && IsSpace(*pszRest))
        ++pszRest;
    if (pszRest != pszLast)
        g_Log.Printf("%s : %s [Line: %u; Column: %u]\n", "Get", "Error: Expected command or object tag", 1u,
                     ColumnOf(pszFirst, m_pMatchEnd));

    if (m_bParameterRead)
        Commit();
    Reset();
    return true;
}

void TuningControl::CStructLoader::Reset()
{
    m_Desc = CParamDesc();
    m_Values.clear();
    m_Components.clear();
}

void TuningControl::CStructLoader::OnValue(float fValue)
{
    if (!m_Values.empty() && !m_Desc.bVector)
    {
        g_Log.Printf("Ошибка файла настроек: невекторный параметр содержит более одного значения.\n");
        m_Values.clear();
    }
    m_Values.push_back(fValue);
}

void TuningControl::CStructLoader::OnStep(double fStep)
{
    if (fStep < 1e-10)
    {
        m_Desc.nStepExp = 0;
        return;
    }
    // A written step is a power of ten rounded to a float (0.1 is written
    // 0.1000000015): within float precision of a power, that power counts.
    double fExp = std::log10(fStep);
    const double fNearest = std::round(fExp);
    if (std::fabs(fExp - fNearest) < kPowerTolerance)
        fExp = fNearest;
    m_Desc.nStepExp = static_cast<int32_t>(std::trunc(fExp));
}

void TuningControl::CStructLoader::OnType(const std::string& word)
{
    if (word == "bool")
        m_Desc.type = TypeBool;
    else if (word == "int")
        m_Desc.type = TypeInt;
    else if (word == "float")
        m_Desc.type = TypeFloat;
    else
    {
        g_Log.Printf("Ошибка файла настроек: неизвестный тип параметра: %s \n", word.c_str());
        m_Desc.type = TypeFloat;
    }
}

void TuningControl::CStructLoader::OnOpen()
{
    if (m_Components.empty())
        return;
    CBranch* pBranch = &m_Root;
    const size_t nBranches = m_Desc.bVector ? m_Components.size() - 1 : m_Components.size();
    for (size_t i = 0; i < nBranches && pBranch; ++i)
        pBranch = pBranch->FindBranch(m_Components[i]);
    if (!pBranch)
        return;
    if (!m_Desc.bVector)
        pBranch->SetOpen(true);
    else if (CLeaf* pLeaf = pBranch->FindLeaf(m_Components.back()))
        pLeaf->SetOpen(true);
}

void TuningControl::CStructLoader::Commit()
{
    if (m_Mode == LoadDropUnused && m_Desc.bUnused)
        return;

    CBranch* pBranch = &m_Root;
    for (size_t i = 0; i + 1 < m_Components.size(); ++i)
        pBranch = &ChildBranch(*pBranch, m_Components[i]);
    const std::string& name = m_Components.empty() ? std::string() : m_Components.back();
    if (FindChildLeaf(*pBranch, name))
        g_Log.Printf("ошибка файла настроек: неуникальное имя параметра ...%s\n",
                     boost::algorithm::join(m_Components, ".").c_str());
    ChildLeaf(*pBranch, name).SetDescription(m_Desc, m_Values);
}

TuningControl::CStructLoader::CChildIndex& TuningControl::CStructLoader::CaughtUp(CBranch& branch)
{
    CChildIndex& index = m_Index[&branch];
    CBranch::CBranches& branches = branch.GetBranches();
    for (auto it = index.bAnyBranch ? std::next(index.lastBranch) : branches.begin(); it != branches.end(); ++it)
    {
        index.branches.emplace(it->first, &it->second);
        index.lastBranch = it;
        index.bAnyBranch = true;
    }
    CBranch::CLeaves& leaves = branch.GetLeaves();
    for (auto it = index.bAnyLeaf ? std::next(index.lastLeaf) : leaves.begin(); it != leaves.end(); ++it)
    {
        index.leaves.emplace(it->first, &it->second);
        index.lastLeaf = it;
        index.bAnyLeaf = true;
    }
    return index;
}

TuningControl::CBranch& TuningControl::CStructLoader::ChildBranch(CBranch& parent, const std::string& name)
{
    CChildIndex& index = CaughtUp(parent);
    const auto found = index.branches.find(name);
    if (found != index.branches.end())
        return *found->second;
    CBranch::CBranches& branches = parent.GetBranches();
    branches.emplace_back(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple());
    return branches.back().second;
}

TuningControl::CLeaf* TuningControl::CStructLoader::FindChildLeaf(CBranch& parent, const std::string& name)
{
    CChildIndex& index = CaughtUp(parent);
    const auto found = index.leaves.find(name);
    return found == index.leaves.end() ? nullptr : found->second;
}

TuningControl::CLeaf& TuningControl::CStructLoader::ChildLeaf(CBranch& parent, const std::string& name)
{
    if (CLeaf* pLeaf = FindChildLeaf(parent, name))
        return *pLeaf;
    CBranch::CLeaves& leaves = parent.GetLeaves();
    leaves.emplace_back(std::piecewise_construct, std::forward_as_tuple(name), std::forward_as_tuple());
    CLeaf& leaf = leaves.back().second;
    leaf.SetDescription(CParamDesc(), {});
    return leaf;
}
