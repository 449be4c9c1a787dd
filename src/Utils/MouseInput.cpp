/*
 * Keeps running totals of mouse movement read through DirectInput 8 in one object shared by the
 * whole process. The constructor prepares the interface and then the device, and polling adds the
 * latest relative movement to the totals; without a device the totals stay unchanged.
 */
#include "Engine/Utils/MouseInput.h"

#include <cstring>

#include "Engine/Utils/Log.h"

CMouseInput& CMouseInput::Instance()
{
    static CMouseInput s_Mouse;
    return s_Mouse;
}

CMouseInput::CMouseInput()
{
    if (FAILED(DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                  reinterpret_cast<void**>(m_pInput.GetAddressOf()), nullptr)))
    {
        g_Log.Printf("Failed to create DirectInput8\n");
        m_pInput.Reset();
        return;
    }
    if (FAILED(m_pInput->CreateDevice(GUID_SysMouse, m_pMouse.GetAddressOf(), nullptr)))
    {
        m_pMouse.Reset();
        return;
    }
    m_pMouse->SetDataFormat(&c_dfDIMouse);
}

const CMouseInput::Totals& CMouseInput::Poll()
{
    DIMOUSESTATE state;
    if (!m_pMouse || FAILED(m_pMouse->GetDeviceState(sizeof(state), &state)))
        return m_Totals;
    m_Totals.x += state.lX;
    m_Totals.y += state.lY;
    m_Totals.wheel += state.lZ;
    int32_t nButtons = 0;
    // Packs the four button bytes into one integer. A pressed button sets its byte's high bit, so
    // the first button alone gives 0x80.
    std::memcpy(&nButtons, state.rgbButtons, sizeof(nButtons));
    m_Totals.buttons = nButtons;
    return m_Totals;
}
