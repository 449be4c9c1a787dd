#pragma once
// The process's one DirectSound device, its primary buffer and 3D listener,
// and the volume and axis conventions every sound and stream shares. Main
// thread only; streams use the device only through their own buffers.

#include <windows.h>

#include <mmsystem.h>
#include <dsound.h>

#include <string>

// Percent 0..100 (held to that range) to hundredths of a decibel: 0 is
// silence (-10000), 100 is 0, 50 is -1204.
LONG VolumeToAttenuation(int nPercent);
// The exact inverse: -10000 gives 0, -1204 gives 50.
int AttenuationToVolume(LONG nAttenuation);
// The scene is z-up, DirectSound y-up: (x, y, z) -> (x, z, y).
D3DVECTOR ToDirectSoundAxes(const D3DVECTOR& v);

// Creates and configures the device for the window, logging each step;
// any non-negative code is success. What was made before a failure stays
// until ReleaseDirectSound.
HRESULT InitDirectSound(HWND hWnd);
// E_FAIL without a listener; the factor is kept either way.
HRESULT SetDistanceFactor(float fFactor);
// Scene coordinates; E_FAIL without a listener.
HRESULT SetListener(const D3DVECTOR& vPosition, const D3DVECTOR& vVelocity, const D3DVECTOR& vFront,
                    const D3DVECTOR& vTop, float fDopplerFactor);
// The device's speaker arrangement in words; "unknown speaker config"
// without a device or when the query fails.
std::string GetSpeakerConfigText();
// The words for one DSSPEAKER_* value (arrangement in the low byte,
// stereo geometry in the third).
std::string SpeakerConfigText(DWORD nConfig);
// Releases primary buffer, listener and device, logging each, and ends the
// thread's COM use. Every sound and stream must be gone before.
void ReleaseDirectSound();

// Null until InitDirectSound made them.
IDirectSound8* GetDirectSound();
IDirectSound3DListener8* GetDirectSoundListener();
// Holds pDS as the process's device from now on, in place of the one before
// (tests give fakes); primary buffer and listener stay.
void UseDirectSound(IDirectSound8* pDS);

#define g_pDS (::GetDirectSound())
#define g_pDSListener (::GetDirectSoundListener())
