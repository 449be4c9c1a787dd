/*
 * Owns the DirectSound device, its primary buffer and the 3D listener, and converts volumes and
 * axes for the code that plays sound. InitDirectSound() builds them in the order they depend on
 * each other, and ReleaseDirectSound() takes them down and balances COM. The state sits in one
 * static object reached through Device(). Listener settings are kept there as a full parameter
 * block, which SetListener() sends whole. Until a listener exists, the listener setters return
 * E_FAIL.
 */
#include "Engine/Sound/DirectSound.h"

#include <cmath>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/Log.h"
#include "Sound/SoundErrors.h"

namespace
{
constexpr const char* kUnknownSpeakers = "unknown speaker config";

// The listener member is a local copy of the parameters held by pListener, so that one of them can
// change without the others being read back.
struct DeviceState
{
    ComPtr<IDirectSound8> pDS;
    ComPtr<IDirectSoundBuffer> pPrimary;
    ComPtr<IDirectSound3DListener8> pListener;
    DS3DLISTENER listener{};
    bool bComStarted = false;
};

// Built on first use, so the order in which static objects of the program are constructed does not
// matter.
DeviceState& Device()
{
    static DeviceState s_State;
    return s_State;
}

BOOL CALLBACK LogSoundDevice(LPGUID, LPCSTR pszDescription, LPCSTR pszModule, LPVOID)
{
    g_Log.Printf(" Sound device: %s\n", pszDescription ? pszDescription : "");
    g_Log.Printf(" Device module: %s\n", pszModule ? pszModule : "");
    // TRUE asks for the next device; FALSE would end the enumeration.
    return TRUE;
}

void LogDeviceCaps(IDirectSound8* pDS)
{
    // DirectSound checks dwSize before it fills the structure. The zeroes stay when GetCaps fails,
    // and the log then shows no features and counts of 0.
    DSCAPS caps{};
    caps.dwSize = sizeof(caps);
    const HRESULT hr = pDS->GetCaps(&caps);
    if (FAILED(hr))
        g_Log.Printf("  GetSoundDeviceBufferCaps error: GetCaps returned %s\n", SoundErrorName(hr));
    static const struct
    {
        DWORD nFlag;
        const char* pszText;
    } kFlags[] = {
        {DSCAPS_EMULDRIVER, "  is being emulated through the waveform-audio functions\n"},
        {DSCAPS_PRIMARY16BIT, "  supports primary sound buffers with 16-bit samples\n"},
        {DSCAPS_PRIMARYSTEREO, "  supports stereo primary buffers\n"},
        {DSCAPS_SECONDARY16BIT, "  supports hardware-mixed secondary sound buffers with 16-bit samples\n"},
        {DSCAPS_SECONDARYSTEREO, "  supports hardware-mixed stereo secondary buffers\n"},
    };
    g_Log.Printf(" Sound device parameters:\n");
    for (const auto& flag : kFlags)
        if (caps.dwFlags & flag.nFlag)
            g_Log.Printf("%s", flag.pszText);
    g_Log.Printf("  supports sample rates from %u Hz to %u Hz\n", unsigned(caps.dwMinSecondarySampleRate),
                 unsigned(caps.dwMaxSecondarySampleRate));
    g_Log.Printf("  number of unallocated static buffers %u\n", unsigned(caps.dwFreeHwMixingStaticBuffers));
    g_Log.Printf("  maximum number of static buffers %u\n", unsigned(caps.dwMaxHwMixingStaticBuffers));
    g_Log.Printf("  number of unallocated 3-D buffers %u\n", unsigned(caps.dwFreeHw3DStaticBuffers));
    g_Log.Printf("  maximum number of static 3-D buffers %u\n", unsigned(caps.dwMaxHw3DStaticBuffers));
}

// The description gives neither size nor format, as DirectSound demands for a primary buffer; the
// format is set later through SetFormat.
HRESULT CreatePrimaryBuffer(IDirectSound8* pDS, DWORD nFlags, IDirectSoundBuffer** ppBuffer)
{
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = nFlags;
    return pDS->CreateSoundBuffer(&desc, ppBuffer, nullptr);
}
} // namespace

// Percent to hundredths of a decibel on a squared curve: the amplitude is (p/100)², so 100 gives
// 0, 50 gives -1204 and 1 gives -8000.
LONG VolumeToAttenuation(int nPercent)
{
    // The logarithm of zero has no finite value, so silence is a case of its own; values above 100
    // are clamped, as the scale ends at 0.
    if (nPercent <= 0)
        return DSBVOLUME_MIN;
    const double p = nPercent > 100 ? 100.0 : double(nPercent);
    return LONG(std::lround(2000.0 * std::log10(p * p / 10000.0)));
}

// Inverse of VolumeToAttenuation(): -1204 / 4000 is -0.301, and 10 to that power is 0.5, so 50
// percent. Whole percentages from 0 to 100 survive the round trip.
int AttenuationToVolume(LONG nAttenuation)
{
    if (nAttenuation <= DSBVOLUME_MIN)
        return 0;
    return int(std::lround(100.0 * std::pow(10.0, double(nAttenuation) / 4000.0)));
}

// Swaps y and z, so (1, 2, 3) becomes (1, 3, 2). Positions, velocities and orientations must all
// pass through it, or they would disagree about which way is up.
D3DVECTOR ToDirectSoundAxes(const D3DVECTOR& v)
{
    D3DVECTOR out;
    out.x = v.x;
    out.y = v.z;
    out.z = v.y;
    return out;
}

HRESULT InitDirectSound(HWND hWnd)
{
    DeviceState& device = Device();
    HRESULT hr = CoInitialize(nullptr);
    if (FAILED(hr))
    {
        g_Log.Printf("  InitDirectSound error: CoInitialize returned %s\n", SoundErrorName(hr));
        return hr;
    }
    // CoInitialize also succeeds with S_FALSE when COM is already running on the thread, and that
    // too needs its CoUninitialize. The flag is set before the later steps, so a failure in them
    // is still balanced by ReleaseDirectSound().
    device.bComStarted = true;

    DirectSoundEnumerateA(LogSoundDevice, nullptr);

    hr = DirectSoundCreate8(nullptr, device.pDS.ReleaseAndGetAddressOf(), nullptr);
    if (FAILED(hr))
    {
        g_Log.Printf("  InitDirectSound error: DirectSoundCreate8 returned %s\n", SoundErrorName(hr));
        return hr;
    }
    LogDeviceCaps(device.pDS.Get());
    g_Log.Printf("%s\n", GetSpeakerConfigText().c_str());

    // The priority level is needed for SetFormat on the primary buffer further down.
    hr = device.pDS->SetCooperativeLevel(hWnd, DSSCL_PRIORITY);
    if (FAILED(hr))
    {
        g_Log.Printf("  InitDirectSound error: SetCooperativeLevel returned %s\n", SoundErrorName(hr));
        return hr;
    }

    // Volume control is asked for first; if the device refuses it, a second try goes without.
    // DSBCAPS_CTRL3D stays in both, because the listener can only be had from a 3D primary buffer.
    hr = CreatePrimaryBuffer(device.pDS.Get(), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME,
                             device.pPrimary.ReleaseAndGetAddressOf());
    if (FAILED(hr))
    {
        g_Log.Printf("  InitDirectSound error: CreateSoundBuffer with DSBCAPS_CTRLVOLUME returned %s\n",
                     SoundErrorName(hr));
        hr = CreatePrimaryBuffer(device.pDS.Get(), DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D,
                                 device.pPrimary.ReleaseAndGetAddressOf());
        if (FAILED(hr))
        {
            g_Log.Printf("  InitDirectSound error: CreateSoundBuffer returned %s\n", SoundErrorName(hr));
            return hr;
        }
    }

    hr = device.pPrimary->QueryInterface(IID_IDirectSound3DListener8,
                                         reinterpret_cast<void**>(device.pListener.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
    {
        g_Log.Printf("  InitDirectSound error: QueryInterface( IID_IDirectSound3DListener8 ) returned %s\n",
                     SoundErrorName(hr));
        return hr;
    }
    device.listener = DS3DLISTENER{};
    device.listener.dwSize = sizeof(device.listener);
    // Fills the local copy with the device's current values, which SetListener() sends back for
    // the fields it does not set.
    device.pListener->GetAllParameters(&device.listener);

    // 16-bit stereo takes 2 * 2 = 4 bytes a frame, and 44100 frames a second make 176400 bytes.
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 176400;
    hr = device.pPrimary->SetFormat(&format);
    if (FAILED(hr))
    {
        g_Log.Printf("  InitDirectSound error: SetFormat returned %s\n", SoundErrorName(hr));
        return hr;
    }
    return S_OK;
}

HRESULT SetDistanceFactor(float fFactor)
{
    DeviceState& device = Device();
    if (!device.pListener)
        return E_FAIL;
    const HRESULT hr = device.pListener->SetDistanceFactor(fFactor, DS3D_IMMEDIATE);
    if (FAILED(hr))
        g_Log.Printf("  SetDistanceFactor error: SetDistanceFactor returned %s\n", SoundErrorName(hr));
    // Kept in the local copy because SetListener() sends the whole block and would otherwise bring
    // back the old factor.
    device.listener.flDistanceFactor = fFactor;
    return hr;
}

HRESULT SetListener(const D3DVECTOR& vPosition, const D3DVECTOR& vVelocity, const D3DVECTOR& vFront,
                    const D3DVECTOR& vTop, float fDopplerFactor)
{
    DeviceState& device = Device();
    if (!device.pListener)
        return E_FAIL;
    // The vectors come in the caller's axes and are stored converted. Front and top should stay at
    // right angles, which the swap of axes preserves.
    device.listener.vPosition = ToDirectSoundAxes(vPosition);
    device.listener.vVelocity = ToDirectSoundAxes(vVelocity);
    device.listener.vOrientFront = ToDirectSoundAxes(vFront);
    device.listener.vOrientTop = ToDirectSoundAxes(vTop);
    device.listener.flDopplerFactor = fDopplerFactor;
    return device.pListener->SetAllParameters(&device.listener, DS3D_IMMEDIATE);
}

std::string SpeakerConfigText(DWORD nConfig)
{
    switch (DSSPEAKER_CONFIG(nConfig))
    {
    case DSSPEAKER_DIRECTOUT: return "The audio is passed through directly, without being configured for speakers.";
    case DSSPEAKER_HEADPHONE: return "The audio is played through headphones.";
    case DSSPEAKER_MONO: return "The audio is played through a single speaker.";
    case DSSPEAKER_QUAD: return "The audio is played through quadraphonic speakers.";
    case DSSPEAKER_STEREO:
    {
        std::string text = "The audio is played through stereo speakers.\n";
        // The speaker type is in the low byte and the stereo angle in bits 16 to 23: a value of
        // 0x14 there is 20 degrees. Other angles than the four listed leave the second sentence
        // out.
        const DWORD nGeometry = (nConfig >> 16) & 0xFF;
        if (nGeometry == 20 || nGeometry == 10 || nGeometry == 5 || nGeometry == 180)
            text += "The speakers are directed over an arc of " + std::to_string(nGeometry) + " degrees.";
        return text;
    }
    case DSSPEAKER_SURROUND: return "The audio is played through surround speakers.";
    case DSSPEAKER_5POINT1:
        return "The audio is played through a speaker arrangement of five surround speakers with a subwoofer.";
    case DSSPEAKER_7POINT1:
        return "The audio is played through a speaker arrangement of seven surround speakers with a subwoofer.";
    default: return kUnknownSpeakers;
    }
}

std::string GetSpeakerConfigText()
{
    IDirectSound8* pDS = Device().pDS.Get();
    if (!pDS)
        return kUnknownSpeakers;
    DWORD nConfig = 0;
    const HRESULT hr = pDS->GetSpeakerConfig(&nConfig);
    if (FAILED(hr))
    {
        g_Log.Printf("  GetSoundDeviceSpeakerConfig error: GetSpeakerConfig returned %s\n", SoundErrorName(hr));
        return kUnknownSpeakers;
    }
    return SpeakerConfigText(nConfig);
}

// The interfaces are released before CoUninitialize, since COM objects must not outlive it.
// Clearing the flag keeps a second call from uninitialising COM twice.
void ReleaseDirectSound()
{
    DeviceState& device = Device();
    g_Log.Printf(" Release g_pDSBPrimary\n");
    device.pPrimary.Reset();
    g_Log.Printf(" Release g_pDSListener\n");
    device.pListener.Reset();
    g_Log.Printf(" Release g_pDS\n");
    device.pDS.Reset();
    if (device.bComStarted)
        CoUninitialize();
    device.bComStarted = false;
}

// Null before InitDirectSound() has created the device and after ReleaseDirectSound().
IDirectSound8* GetDirectSound()
{
    return Device().pDS.Get();
}

IDirectSound3DListener8* GetDirectSoundListener()
{
    return Device().pListener.Get();
}

// Replaces the device alone; primary buffer, listener and the COM flag stay as they are.
void UseDirectSound(IDirectSound8* pDS)
{
    Device().pDS = pDS;
}
