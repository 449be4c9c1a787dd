#pragma once
// The program's DirectInput mouse and the running totals of its moves.

#include <windows.h>

#include <cstdint>

#define DIRECTINPUT_VERSION 0x0800
#include <dinput.h>

#include "Engine/Utils/ComPtr.h"

class CMouseInput
{
public:
    struct Totals
    {
        int32_t x = 0;
        int32_t y = 0;
        int32_t wheel = 0;
        // The button bytes of the latest reading as one value.
        int32_t buttons = 0;
    };

    // Made on first use with the system mouse in the standard mouse format.
    static CMouseInput& Instance();

    CMouseInput(const CMouseInput&) = delete;
    CMouseInput& operator=(const CMouseInput&) = delete;

    // Null when DirectInput or the mouse could not be had.
    IDirectInputDevice8A* GetDevice() const { return m_pMouse.Get(); }
    // Adds the device's moves since the last reading; a reading that fails
    // (no device, not acquired) leaves the totals as they are.
    const Totals& Poll();
    const Totals& GetTotals() const { return m_Totals; }

private:
    CMouseInput();

    ComPtr<IDirectInput8A> m_pInput;
    ComPtr<IDirectInputDevice8A> m_pMouse;
    Totals m_Totals;
};
