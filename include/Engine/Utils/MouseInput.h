#pragma once
// The program's DirectInput mouse.

#include <windows.h>

#define DIRECTINPUT_VERSION 0x0800
#include <dinput.h>

#include "Engine/Utils/ComPtr.h"

class CMouseInput
{
public:
    // Made on first use with the system mouse in the standard mouse format.
    static CMouseInput& Instance();

    CMouseInput(const CMouseInput&) = delete;
    CMouseInput& operator=(const CMouseInput&) = delete;

    // Null when DirectInput or the mouse could not be had.
    IDirectInputDevice8A* GetDevice() const { return m_pMouse.Get(); }

private:
    CMouseInput();

    ComPtr<IDirectInput8A> m_pInput;
    ComPtr<IDirectInputDevice8A> m_pMouse;
};
