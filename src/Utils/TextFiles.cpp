#include "Engine/Utils/TextFiles.h"

#include <windows.h>

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

#include <cstdio>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/MetaStorage.h"

namespace
{
constexpr size_t kMaxListLine = 2022;

// Reads one line without its "\n"; false at the end of the file. A zero
// byte inside the line does not hide its end.
bool ReadLine(std::FILE* pFile, std::string& line)
{
    line.clear();
    for (int c = std::getc(pFile); c != EOF; c = std::getc(pFile))
    {
        if (c == '\n')
            return true;
        line += static_cast<char>(c);
    }
    return !line.empty();
}
} // namespace

bool ReadStringsFile(const char* pszFileName, std::vector<std::string>& lines)
{
    Storage::CMainStorage& storage = GetMainStorage();
    Storage::IStorageFile* pFile = storage.OpenFile(pszFileName);
    const int32_t nSize = pFile ? pFile->GetSize() : 0;
    if (nSize <= 0)
    {
        storage.CloseFile(pFile);
        g_Log.Printf("Error: Failed to open strings file name \"%s\".\n", pszFileName ? pszFileName : "");
        return false;
    }
    const char* pText = static_cast<const char*>(pFile->GetData(nSize));
    const boost::iterator_range<const char*> text(pText, pText + nSize);
    boost::split(lines, text, boost::is_any_of("\n\r"), boost::token_compress_off);
    storage.CloseFile(pFile);
    return true;
}

bool FileExists(const char* pszPath)
{
    return pszPath && GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES;
}

bool ReadFileList(std::vector<std::string>& files, const std::string& listPath)
{
    const size_t nSlash = listPath.rfind('\\');
    const std::string folder = nSlash == std::string::npos ? std::string() : listPath.substr(0, nSlash + 1);

    std::string text;
    if (std::FILE* pFile = std::fopen(listPath.c_str(), "r"))
    {
        std::string line;
        for (unsigned nLine = 1; ReadLine(pFile, line); ++nLine)
        {
            if (line.size() > kMaxListLine)
            {
                g_Log.Printf("ReadFileList: line %u of \"%s\" is longer than %u characters and was skipped\n", nLine,
                             listPath.c_str(), static_cast<unsigned>(kMaxListLine));
                continue;
            }
            // The line is a C text: a zero byte ends it.
            text += line.c_str();
            text += '\n';
        }
        std::fclose(pFile);
    }
    return FindExistingFiles(files, folder, text);
}

bool FindExistingFiles(std::vector<std::string>& files, const std::string& folder, const std::string& text)
{
    std::vector<std::string> items;
    boost::split(items, text, boost::is_any_of("\n"), boost::token_compress_on);
    for (const std::string& item : items)
    {
        if (item.empty() || item[0] == '#')
            continue;
        const std::string inFolder = folder + item;
        if (FileExists(inFolder.c_str()))
            files.push_back(inFolder);
        else if (FileExists(item.c_str()))
            files.push_back(item);
    }
    return !files.empty();
}

void JoinLines(const std::vector<std::string>& lines, std::string& text)
{
    for (const std::string& line : lines)
    {
        text += line;
        text += '\n';
    }
}

bool WriteLines(const std::vector<std::string>& lines, const std::string& path)
{
    std::FILE* pFile = std::fopen(path.c_str(), "w");
    if (!pFile)
    {
        g_Log.Printf("WriteLines: cannot create \"%s\"\n", path.c_str());
        return false;
    }
    bool bWritten = true;
    for (const std::string& line : lines)
    {
        if (std::fputs(line.c_str(), pFile) < 0 || std::fputc('\n', pFile) == EOF || std::fflush(pFile) != 0)
        {
            bWritten = false;
            break;
        }
    }
    if (std::fclose(pFile) != 0)
        bWritten = false;
    if (!bWritten)
        g_Log.Printf("WriteLines: cannot write \"%s\"\n", path.c_str());
    return bWritten;
}
