/*
 * Keeps a fixed set of camera viewpoints in slots, driven by keys and stored on disk as a raw
 * image of the slot array. HandleSlotKeys picks the slot and calls SaveState or LoadState, which
 * check its index and copy fields through WriteSlot or ReadSlot. LoadStatesFromFile accepts a file
 * by its size alone, so bad values can sit in a slot, and LoadState asks IsUsable before one
 * reaches the camera.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Engine/Scene/ControlledCamera.h"
#include "Engine/Utils/Log.h"

namespace
{
constexpr float kPi = 3.14159265358979f;

// Built on first use, so the path is ready even for calls made while other statics are being
// initialised.
std::string& StatesPath()
{
    static std::string s_Path = "ControlledCameraStates.bin";
    return s_Path;
}

struct FileCloser
{
    void operator()(FILE* pFile) const { std::fclose(pFile); }
};
using File = std::unique_ptr<FILE, FileCloser>;
} // namespace

void CControlledCamera::SetStatesPath(const std::string& path)
{
    StatesPath() = path;
}

const std::string& CControlledCamera::GetStatesPath()
{
    return StatesPath();
}

// A field of view of zero or less passes this test; ReadSlot then leaves the camera's own in
// place.
bool CControlledCamera::IsUsable(const ControlledCameraState& state)
{
    if (state.valid != 1)
        return false;
    const float* pValues[] = {state.position, state.centre, state.axis, state.orientation};
    const int counts[] = {3, 3, 3, 16};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < counts[i]; ++k)
            if (!std::isfinite(pValues[i][k]))
                return false;
    for (const float f : {state.fFar, state.fNear, state.fFov, state.fRoll})
        if (!std::isfinite(f))
            return false;
    return state.fFov < kPi && state.fNear > 0.0f && state.fFar > state.fNear;
}

void CControlledCamera::SaveState(int nSlot)
{
    if (nSlot < 0 || nSlot >= kStateCount)
        return;
    // WriteSlot leaves the valid mark alone, so it is set here.
    WriteSlot(m_States[nSlot]);
    m_States[nSlot].valid = 1;
}

void CControlledCamera::LoadState(int nSlot)
{
    if (nSlot >= 0 && nSlot < kStateCount && IsUsable(m_States[nSlot]))
        ReadSlot(m_States[nSlot]);
}

void CControlledCamera::WriteSlot(ControlledCameraState& state)
{
    std::memcpy(state.orientation, &m_Orientation, sizeof(state.orientation));
    state.fNear = GetNear();
    state.fFar = GetFar();
    std::memcpy(state.position, &m_Position, sizeof(state.position));
    state.fFov = GetFov();
}

void CControlledCamera::ReadSlot(const ControlledCameraState& state)
{
    std::memcpy(&m_Orientation, state.orientation, sizeof(state.orientation));
    std::memcpy(&m_Position, state.position, sizeof(state.position));
    if (state.fFov > 0.0f)
        SetFov(state.fFov);
    m_bStateLoaded = true;
}

void CControlledCamera::HandleSlotKeys()
{
    for (int nSlot = 0; nSlot < kStateCount; ++nSlot)
    {
        if (!IsHeld('0' + nSlot))
            continue;
        // Control is tested first and wins when Shift is held too.
        if (IsHeld(VK_CONTROL))
            SaveState(nSlot);
        else if (IsHeld(VK_SHIFT))
            m_States[nSlot].valid = 0;
        else
            LoadState(nSlot);
    }
}

bool CControlledCamera::SaveStatesToFile(const std::string& path) const
{
    File pFile(std::fopen(path.c_str(), "wb"));
    if (!pFile || std::fwrite(m_States.data(), sizeof(ControlledCameraState), kStateCount, pFile.get()) != kStateCount)
    {
        g_Log.Printf("The camera states could not be written to %s\n", path.c_str());
        return false;
    }
    return true;
}

bool CControlledCamera::LoadStatesFromFile(const std::string& path)
{
    File pFile(std::fopen(path.c_str(), "rb"));
    if (!pFile)
        return false;
    // Read into a local array, so a failed read leaves the present slots untouched.
    States states;
    const size_t nWanted = sizeof(states);
    const size_t nRead = std::fread(states.data(), 1, nWanted, pFile.get());
    char extra;
    // Reading one byte more must fail, or the file is longer than the array and is refused.
    if (nRead != nWanted || std::fread(&extra, 1, 1, pFile.get()) != 0)
    {
        g_Log.Printf("%s is not %u bytes of ten camera states; it is not read\n", path.c_str(), unsigned(nWanted));
        return false;
    }
    m_States = states;
    // Unusable slots are only reported and stay in the array; empty ones pass in silence.
    for (int nSlot = 0; nSlot < kStateCount; ++nSlot)
        if (m_States[nSlot].valid != 0 && !IsUsable(m_States[nSlot]))
            g_Log.Printf("%s: camera state %d cannot be used\n", path.c_str(), nSlot);
    return true;
}
