#pragma once
// The text that the main log received since the capture was made.

#include <string>

#include "Engine/Log.h"

class LogCapture
{
public:
    LogCapture() : m_nStart(g_Log.GetText().size()) {}

    std::string Text() const { return g_Log.GetText().substr(m_nStart); }

private:
    size_t m_nStart;
};
