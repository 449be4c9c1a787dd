#pragma once
// A decoder of one sound, from a resource of the program (RCDATA, by id or
// by name) or from a file. Failures are logged by the reader and returned.

#include <windows.h>

#include <mmsystem.h>
#include <mmreg.h>

#include <cstdint>

class CSoundRead
{
public:
    virtual ~CSoundRead() = default;

    // A non-zero id names the resource; with id 0 the resource of that name,
    // else the file of that name.
    virtual HRESULT Open(WORD nResourceId, const char* pszName) = 0;
    // Back to the first sample.
    virtual HRESULT Reset() = 0;
    // Up to nSize bytes; fewer (even 0) with S_OK at the end of the data.
    virtual HRESULT Read(uint32_t nSize, void* pBuffer, uint32_t* pnRead) = 0;
    // Releases source and decoder; a second call does nothing.
    virtual HRESULT Close() = 0;
    // Bytes of decoded data.
    virtual uint32_t GetSize() = 0;
    // The first 18 bytes of the format; zeros before Open.
    virtual void GetFormat(WAVEFORMATEX* pFormat) = 0;
    // Samples not yet decoded.
    virtual uint32_t GetRemaining() = 0;
};

// The RCDATA resource of the id or, with id 0, of the name in this program;
// null when there is none.
HRSRC FindSoundResource(WORD nResourceId, const char* pszName);
