#pragma once
// What the program's log received since the capture was made.

#include <string>

#include "Engine/Utils/Log.h"

class LogCapture
{
public:
    LogCapture() : m_nStart(g_Log.GetText().size()) {}

    std::string Text() const { return g_Log.GetText().substr(m_nStart); }
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
    // How many times the text occurs in what was logged.
    size_t Count(const std::string& text) const
    {
        const std::string logged = Text();
        size_t nCount = 0;
        for (size_t nAt = logged.find(text); nAt != std::string::npos; nAt = logged.find(text, nAt + text.size()))
            ++nCount;
        return nCount;
    }

private:
    size_t m_nStart;
};
