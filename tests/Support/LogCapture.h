#pragma once
// What the program's log received since the capture was made.

#include <regex>
#include <string>

#include "Engine/Utils/Log.h"

// How many times the part occurs in the text, not overlapping.
inline size_t CountOf(const std::string& text, const std::string& part)
{
    size_t nCount = 0;
    for (size_t nAt = text.find(part); nAt != std::string::npos; nAt = text.find(part, nAt + part.size()))
        ++nCount;
    return nCount;
}

class LogCapture
{
public:
    LogCapture() : m_nStart(g_Log.GetText().size()) {}

    std::string Text() const { return g_Log.GetText().substr(m_nStart); }
    // The text with each line's time stamp ("hh:mm:ss:mmmm - ") taken off.
    std::string Messages() const
    {
        static const std::regex stamp("^\\d\\d:\\d\\d:\\d\\d:\\d{4} - ", std::regex::multiline);
        return std::regex_replace(Text(), stamp, "");
    }
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
    // How many times the text occurs in what was logged.
    size_t Count(const std::string& text) const { return CountOf(Text(), text); }

private:
    size_t m_nStart;
};
