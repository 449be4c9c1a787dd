// Tuning text: the four loads and the writer.

#include "Engine/Utils/TuningControl.h"

#include <windows.h>

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/NamedResource.h"
#include "Engine/Utils/TextFiles.h"
#include "Utils/TuningStructLoader.h"

namespace
{
constexpr const char* kResourceType = "CONTROLFILE";
constexpr int kBackupCount = 5;

// The power is taken in double and capped before the cast, because a double above the float range
// has no defined float value. An exponent of -2 gives 0.01, while 39 gives FLT_MAX.
float StepOf(int nStepExp)
{
    const double fStep = std::pow(10.0, nStepExp);
    return fStep > FLT_MAX ? FLT_MAX : static_cast<float>(fStep);
}

bool ReadResource(int nResourceId, std::string& text)
{
    // MAKEINTRESOURCEA keeps only the low 16 bits, so a larger number would silently name a
    // different resource: 0x10001 would become 1.
    if (nResourceId <= 0 || nResourceId > 0xFFFF)
        return false;
    const Storage::ResourceBytes bytes =
        Storage::LoadNamedResource(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(nResourceId), kResourceType);
    if (!bytes.pData)
        return false;
    // The size comes with the bytes, so the resource needs no terminating zero, and the text is a
    // copy of its own.
    text.assign(static_cast<const char*>(bytes.pData), bytes.nSize);
    return true;
}

// Returns false only when the file cannot be opened, and then leaves text as it was. An empty file
// gives true and an empty text. Binary mode keeps '\r', so lines that end in "\r\n" reach the
// parser with both characters.
bool ReadFile(const std::string& fileName, std::string& text)
{
    std::FILE* pFile = std::fopen(fileName.c_str(), "rb");
    if (!pFile)
        return false;
    char buffer[4096];
    text.clear();
    for (size_t nRead; (nRead = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0;)
        text.append(buffer, nRead);
    std::fclose(pFile);
    return true;
}

std::string ResourceName(int nResourceId)
{
    return FormatString("resource %i", nResourceId);
}

// Lines with their line breaks, as a line reader returns them. A line is
// never cut, so whatever the writer wrote reads back whole.
std::vector<std::string> SplitAfterBreaks(const std::string& text)
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    while (nStart < text.size())
    {
        const size_t nBreak = text.find('\n', nStart);
        const size_t nEnd = nBreak == std::string::npos ? text.size() : nBreak + 1;
        lines.push_back(text.substr(nStart, nEnd - nStart));
        nStart = nEnd;
    }
    return lines;
}

// Drops the '\n' but keeps a '\r' before it. Unlike SplitAfterBreaks it returns what follows the
// last break even when that is empty: "a\n" gives "a" and "", and an empty text gives one empty
// line.
std::vector<std::string> SplitAtBreaks(const std::string& text)
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    for (size_t nBreak; (nBreak = text.find('\n', nStart)) != std::string::npos; nStart = nBreak + 1)
        lines.push_back(text.substr(nStart, nBreak - nStart));
    lines.push_back(text.substr(nStart));
    return lines;
}

// Parses every line, logging those that fail; true when none did. A bad
// line costs only itself.
bool ParseAll(TuningControl::CStructLoader& loader, const std::vector<std::string>& lines,
              TuningControl::ELoadMode mode, const std::string& source)
{
    bool bResult = true;
    for (const std::string& line : lines)
    {
        if (loader.ParseLine(line, mode))
            continue;
        // For a line of nothing but breaks the search returns npos, and npos + 1 wraps to 0, so
        // the shown text is empty.
        const std::string shown = line.substr(0, line.find_last_not_of("\r\n") + 1);
        g_Log.Printf("TuningControl: a line of %s cannot be read: '%s'\n", source.c_str(), shown.c_str());
        bResult = false;
    }
    return bResult;
}

// A number the reader reads back: the infinities as the largest floats
// (where the reader saturates too), NaN as 0 with a log line.
std::string NumberText(const char* pszFormat, float fValue, const std::string& path)
{
    if (std::isnan(fValue))
    {
        g_Log.Printf("TuningControl: '%s' holds no number; written as 0\n", path.c_str());
        fValue = 0.0f;
    }
    else if (std::isinf(fValue))
        fValue = std::copysign(FLT_MAX, fValue);
    return FormatString(pszFormat, fValue);
}

// Backup 1 of "a.txt" is "a.txt.bak1"; Save keeps the newest copy under 1 and the oldest under
// kBackupCount.
std::string BackupName(const std::string& fileName, int nBackup)
{
    return FormatString("%s.bak%i", fileName.c_str(), nBackup);
}
} // namespace

// --- Writing nodes -------------------------------------------------------

void TuningControl::CLeaf::WriteValues(std::string& text, const std::string& path) const
{
    // Needs at least one value in the leaf. A leaf flagged unused, or one whose first value was
    // not used, is still written, with '#' in front of its path.
    if (m_Desc.bUnused || !m_Values[0].IsUsed())
        text += '#';
    text += path;
    if (m_Desc.bVector)
        text += "[]";
    // The values are parted by semicolons and the first follows a space, so a vector A.B of 1 and
    // 2 starts as "A.B[] 1.0000000000; 2.0000000000".
    for (size_t i = 0; i < m_Values.size(); ++i)
        text += NumberText(i == 0 ? " %.10f" : "; %.10f", m_Values[i].GetFloat(), path);
    // The step is written as a number, not as its exponent: -1 gives 0.1000000000. Exponent 0, a
    // step of 1, is left out.
    if (m_Desc.nStepExp != 0)
        text += FormatString(" %.10f", StepOf(m_Desc.nStepExp));
    // A NaN limit limits nothing and is left out.
    const bool bMin = m_Desc.bHasMin && !std::isnan(m_Desc.fMin);
    const bool bMax = m_Desc.bHasMax && !std::isnan(m_Desc.fMax);
    // The comma is written even when one limit is missing, since it tells which side the other
    // belongs to: a lone minimum of 0 gives "<0.0000000000, >".
    if (bMin || bMax)
    {
        text += " <";
        if (bMin)
            text += NumberText("%.10f", m_Desc.fMin, path);
        text += ", ";
        if (bMax)
            text += NumberText("%.10f", m_Desc.fMax, path);
        text += ">";
    }
    // A float leaf gets its precision in brackets only when it differs from the default of
    // CParamDesc. The int and bool types are named instead, and their precision is not written.
    if (m_Desc.type == TypeFloat && m_Desc.nPrecisionExp != CParamDesc().nPrecisionExp)
        text += FormatString(" (%i)", m_Desc.nPrecisionExp);
    else if (m_Desc.type == TypeInt)
        text += " (int)";
    else if (m_Desc.type == TypeBool)
        text += " (bool)";
    for (const CEnumItem& item : m_Desc.items)
        text += " {" + item.name + NumberText(" = %f}", item.fValue, path);
    text += "\n";
}

// Only an open vector needs a line, as a single value has nothing to unfold. The line starts with
// '%' and keeps the "[]" after the path.
void TuningControl::CLeaf::WriteOpenState(std::string& text, const std::string& path) const
{
    if (m_bOpen && m_Desc.bVector)
        text += "%" + path + "[] \n";
}

// Only leaves produce text here; the branches show up as the dotted part of the leaf paths. Child
// branches come before the branch's own leaves, the same order as the rows on screen.
void TuningControl::CBranch::WriteValues(std::string& text, const std::string& path) const
{
    for (const auto& child : m_Branches)
        child.second.WriteValues(text, ChildPath(path, child.first));
    for (const auto& child : m_Leaves)
        child.second.WriteValues(text, ChildPath(path, child.first));
}

void TuningControl::CBranch::WriteOpenState(std::string& text, const std::string& path) const
{
    // The root has an empty path and gets no line; FinishLoad opens it after a load in any case.
    if (m_bOpen && !path.empty())
        text += "%" + path + " \n";
    // The walk goes on below a closed branch too, so what was open inside it is also saved.
    for (const auto& child : m_Branches)
        child.second.WriteOpenState(text, ChildPath(path, child.first));
    for (const auto& child : m_Leaves)
        child.second.WriteOpenState(text, ChildPath(path, child.first));
}

// --- Loading -------------------------------------------------------------

bool TuningControl::Load(int nResourceId, ELoadMode mode)
{
    // The parser runs only if the resource was read, but FinishLoad runs either way, so the root
    // is open and the cursor valid even after a failed load.
    std::string text;
    const bool bResult =
        ReadResource(nResourceId, text) && ParseAll(*m_pLoader, SplitAtBreaks(text), mode, ResourceName(nResourceId));
    FinishLoad();
    return bResult;
}

// The resource is a fallback for a file that cannot be opened, not for one with bad lines: such a
// file gives false and the resource is not tried. When neither can be read, nothing is parsed and
// the result is still true.
bool TuningControl::LoadFileOrResource(const std::string& fileName, int nResourceId, ELoadMode mode)
{
    std::string text;
    bool bResult = true;
    if (ReadFile(fileName, text))
        bResult = ParseAll(*m_pLoader, SplitAfterBreaks(text), mode, "'" + fileName + "'");
    else if (ReadResource(nResourceId, text))
        bResult = ParseAll(*m_pLoader, SplitAfterBreaks(text), mode, ResourceName(nResourceId));
    FinishLoad();
    return bResult;
}

// Here a missing file is an error, logged and reported as false. The lines are parsed in a loop of
// its own rather than by ParseAll, so that the log can give the line number, counted from 1.
bool TuningControl::LoadFile(const std::string& fileName, ELoadMode mode)
{
    std::string text;
    if (!ReadFile(fileName, text))
    {
        g_Log.Printf("ERROR: File '%s' not found\n", fileName.c_str());
        FinishLoad();
        return false;
    }
    bool bResult = true;
    int nLine = 0;
    for (const std::string& line : SplitAfterBreaks(text))
    {
        ++nLine;
        if (!m_pLoader->ParseLine(line, mode))
        {
            g_Log.Printf("ошибка описания параметра в строке %i '%s'\n", nLine, line.c_str());
            bResult = false;
        }
    }
    FinishLoad();
    return bResult;
}

bool TuningControl::LoadStorageFile(const std::string& fileName, ELoadMode mode)
{
    // The result depends on the parsed lines alone: if ReadStringsFile yields none, the result is
    // true.
    std::vector<std::string> lines;
    ReadStringsFile(fileName.c_str(), lines);
    const bool bResult = ParseAll(*m_pLoader, lines, mode, "'" + fileName + "'");
    FinishLoad();
    return bResult;
}

void TuningControl::FinishLoad()
{
    // Rows below the root exist only while it is open, so this must come before the selection is
    // looked up. Element -1 stands for the header row of a vector; a leaf with a single value
    // ignores it.
    m_Root.SetOpen(true);
    SelectPath(m_pLoader->GetSelectionPath(), -1);
}

// --- Saving --------------------------------------------------------------

std::string TuningControl::GetSaveText() const
{
    // Three parts in a fixed order: the values, the '%' lines for open nodes, and the selected
    // path in brackets. The selection is left out when the cursor is on the root, whose path is
    // empty.
    std::string text;
    m_Root.WriteValues(text, std::string());
    m_Root.WriteOpenState(text, std::string());
    if (!m_Selection.path.empty())
        text += "(" + m_Selection.path + ") \n";
    return text;
}

bool TuningControl::Save(const std::string& fileName)
{
    // The new text goes to a temporary file first, so the existing file stays untouched until the
    // whole text is on disk.
    const std::string tempName = fileName + ".tmp";
    std::FILE* pFile = std::fopen(tempName.c_str(), "w");
    if (!pFile)
    {
        g_Log.Printf("TuningControl::Save: cannot create '%s'\n", tempName.c_str());
        return false;
    }
    const std::string text = GetSaveText();
    const bool bWritten = std::fwrite(text.data(), 1, text.size(), pFile) == text.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts as much as that of
    // fwrite. It stands first in the condition so that the file is closed even after a short
    // write; an open file could not be deleted below.
    if (std::fclose(pFile) != 0 || !bWritten)
    {
        g_Log.Printf("TuningControl::Save: cannot write '%s'\n", tempName.c_str());
        DeleteFileA(tempName.c_str());
        return false;
    }

    // A read-only file is not replaced; the new text stays in the .tmp file.
    const DWORD nAttributes = GetFileAttributesA(fileName.c_str());
    if (nAttributes != INVALID_FILE_ATTRIBUTES && (nAttributes & FILE_ATTRIBUTE_READONLY))
    {
        g_Log.Printf("TuningControl::Save: '%s' is read-only; the values are in '%s'\n", fileName.c_str(),
                     tempName.c_str());
        return false;
    }

    // MoveFileA does not overwrite, so the oldest backup is deleted and the others move from the
    // highest number down: 4 to 5, then 3 to 4, and at last 1 to 2. In rising order the targets
    // would still be taken.
    DeleteFileA(BackupName(fileName, kBackupCount).c_str());
    for (int nBackup = kBackupCount - 1; nBackup >= 1; --nBackup)
        MoveFileA(BackupName(fileName, nBackup).c_str(), BackupName(fileName, nBackup + 1).c_str());
    const std::string firstBackup = BackupName(fileName, 1);
    // On a first save there is no file to move. The call then fails, bBackedUp stays false and the
    // save goes on.
    const bool bBackedUp = MoveFileExA(fileName.c_str(), firstBackup.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;

    if (!MoveFileExA(tempName.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        // Read before the log call, which could change the last error.
        const DWORD nError = GetLastError();
        g_Log.Printf("TuningControl::Save: cannot replace '%s' (error %lu); the values are in '%s'\n", fileName.c_str(),
                     nError, tempName.c_str());
        // Puts the previous file back under its name, so that a failed save does not leave the
        // name empty. The new text stays in the .tmp file.
        if (bBackedUp)
            MoveFileA(firstBackup.c_str(), fileName.c_str());
        return false;
    }
    return true;
}
