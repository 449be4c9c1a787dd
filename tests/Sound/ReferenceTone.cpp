/*
 * Fills one second of stereo with a sine on the right and silence on the left and loops it until
 * the object is destroyed, while LeftOnly clears the right half of a test's samples so that the
 * two never share a channel.
 */
#include "ReferenceTone.h"

#include <cmath>
#include <cstring>

#include "Engine/Sound/DirectSound.h"
#include "SoundFixtures.h"

namespace
{
// 441 Hz is 100 samples a period, so one second loops without a step.
constexpr uint32_t kRate = 44100;
constexpr double kFrequency = 441.0;
constexpr double kAmplitude = 0.25;
constexpr double kPi = 3.14159265358979323846;
} // namespace

CReferenceTone::CReferenceTone()
{
    // Each early return leaves m_bPlaying false, which is how a caller learns of the failure.
    if (!g_pDS)
        return;
    WAVEFORMATEX format = SoundFixtures::PcmFormat(kRate, 2);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof desc;
    // Global focus keeps the tone sounding while another window is in front.
    desc.dwFlags = DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2;
    desc.dwBufferBytes = kRate * format.nBlockAlign;
    desc.lpwfxFormat = &format;
    if (FAILED(g_pDS->CreateSoundBuffer(&desc, m_pBuffer.GetAddressOf(), nullptr)))
        return;
    void* pBytes = nullptr;
    DWORD nBytes = 0;
    if (FAILED(m_pBuffer->Lock(0, desc.dwBufferBytes, &pBytes, &nBytes, nullptr, nullptr, 0)))
        return;
    std::vector<int16_t> samples(2 * kRate, 0);
    for (uint32_t i = 0; i < kRate; ++i)
        samples[2 * i + 1] = int16_t(std::lround(kAmplitude * 32767.0 * std::sin(2.0 * kPi * kFrequency * i / kRate)));
    std::memcpy(pBytes, samples.data(), nBytes);
    m_pBuffer->Unlock(pBytes, nBytes, nullptr, 0);
    m_bPlaying = SUCCEEDED(m_pBuffer->Play(0, 0, DSBPLAY_LOOPING));
}

CReferenceTone::~CReferenceTone()
{
    if (m_pBuffer)
        m_pBuffer->Stop();
}

std::vector<int16_t> CReferenceTone::LeftOnly(std::vector<int16_t> samples)
{
    // Samples are interleaved, left first, so the odd indexes are the right channel.
    for (size_t i = 1; i < samples.size(); i += 2)
        samples[i] = 0;
    return samples;
}
