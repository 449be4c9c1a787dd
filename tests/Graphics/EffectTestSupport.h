#pragma once
// Helpers of the effect tests: the log without its time stamps, and effect
// texts loaded in one call.

#include <string>
#include <vector>

#include "Graphics/Effects/Effect.h"
#include "Graphics/Effects/EffectLoader.h"

// The text with the "HH:MM:SS:mmmm - " stamp removed from every line start.
inline std::string Unstamped(const std::string& text)
{
    constexpr size_t kStampLength = 16;
    std::string result;
    bool bLineStart = true;
    for (size_t nAt = 0; nAt < text.size();)
    {
        if (bLineStart && text.size() - nAt >= kStampLength && text[nAt + 2] == ':' &&
            text.compare(nAt + 13, 3, " - ") == 0)
        {
            nAt += kStampLength;
            bLineStart = false;
            continue;
        }
        bLineStart = text[nAt] == '\n';
        result += text[nAt++];
    }
    return result;
}

struct LoadedEffect
{
    Effect effect;
    bool bLoaded = false;
    std::vector<std::string> messages;
};

inline LoadedEffect LoadEffectText(const std::string& text)
{
    LoadedEffect result;
    EffectLoader loader;
    result.bLoaded = loader.Load(text.data(), text.size(), result.effect);
    result.messages = loader.GetMessages();
    return result;
}
