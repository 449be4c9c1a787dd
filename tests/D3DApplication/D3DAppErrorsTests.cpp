// The texts of the box a failed start shows.

#include "D3DApplication/D3DAppErrors.h"

#include <gtest/gtest.h>

#include <d3d9.h>

namespace
{
TEST(FatalErrorMessage, ChoosesByCodeAndTranslatesInterfaceTexts)
{
    const TextTranslator mark = [](const std::string& text) { return "<" + text + ">"; };
    const struct
    {
        const char* pszName;
        HRESULT hrCode;
        const char* pszExpected;
    } rows[] = {
        {"code outside the table", static_cast<HRESULT>(0x82000002),
         "Generic application error. Enable\ndebug output for detailed information.\n\n"
         "<This screensaver will now exit.>"},
        {"untranslated", D3DAppError::ErrResetFailed,
         "Could not reset the Direct3D device.\n\n<This screensaver will now exit.>"},
        {"translated", E_OUTOFMEMORY, "<Not enough memory.>\n\n<This screensaver will now exit.>"},
        {"video memory", D3DERR_OUTOFVIDEOMEMORY,
         "<Not enough video memory for selected mode.>\n\n<This screensaver will now exit.>"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        EXPECT_EQ(ComposeFatalErrorMessage(row.hrCode, mark), row.pszExpected);
    }

    const std::string noHardware = ComposeFatalErrorMessage(D3DAppError::ErrNoHardwareDevice, mark);
    EXPECT_EQ(noHardware.rfind("<No hardware-accelerated Direct3D devices were found.\n", 0), 0u) << noHardware;
}
} // namespace
