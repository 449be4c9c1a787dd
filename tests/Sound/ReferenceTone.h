#pragma once
// A 441 Hz tone in the right channel, looped by DirectSound itself from a
// static buffer of the test device: the yardstick of the sink recordings.
// A test plays its sound in the left channel alone; where the reference
// breaks off too, the hole is the mixer's or the sink's, not the sound's.

#include <windows.h>

#include <mmsystem.h>
#include <dsound.h>

#include <cstdint>
#include <vector>

#include "Engine/Utils/ComPtr.h"

class CReferenceTone
{
public:
    // Starts the loop; IsPlaying is false when the device refused it.
    CReferenceTone();
    ~CReferenceTone();
    CReferenceTone(const CReferenceTone&) = delete;
    CReferenceTone& operator=(const CReferenceTone&) = delete;

    bool IsPlaying() const { return m_bPlaying; }

    // The samples with the right channel silenced, for the sound under test.
    static std::vector<int16_t> LeftOnly(std::vector<int16_t> samples);

private:
    ComPtr<IDirectSoundBuffer> m_pBuffer;
    bool m_bPlaying = false;
};
