/*
 * Drives a Unix shell from a Windows process and talks to it through files alone. The shell
 * records into the .part file, ends parec when the .stop file appears, and renames .part to .raw
 * as its last step, so the existence of .raw means the recording is complete. The constructor
 * returns when .part has grown or its wait runs out; Stop asks for the end and then waits as Wait
 * does.
 */
#include "Support/SinkRecording.h"

#include <windows.h>

#include <cstdio>

#include "Support/TestPaths.h"

namespace
{
// Wine maps the Unix root to drive Z:.
std::string UnixPath(std::string path)
{
    // Z:\out\a.part becomes /out/a.part. A path on another drive keeps its letter and only has its
    // slashes turned.
    if (path.size() > 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':')
        path.erase(0, 2);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// Returns -1 when the file can't be queried, which keeps a missing file apart from an empty one;
// the waits below rely on that.
long long FileSize(const std::string& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return -1;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}
} // namespace

CSinkRecording::CSinkRecording(const std::string& name, double fSeconds) : m_fSeconds(fSeconds)
{
    m_PartPath = TestPaths::Output(name + ".part");
    m_DonePath = TestPaths::Output(name + ".raw");
    // Files left by an earlier run must go first: an old .raw would look like a finished
    // recording, and an old .stop would end the new one at once.
    DeleteFileA(m_PartPath.c_str());
    DeleteFileA(m_DonePath.c_str());
    m_StopPath = TestPaths::Output(name + ".stop");
    DeleteFileA(m_StopPath.c_str());
    // parec ends at the seconds, or earlier once the stop file appears.
    const std::string part = UnixPath(m_PartPath);
    const std::string stop = UnixPath(m_StopPath);
    char szCommand[4096];
    std::snprintf(szCommand, sizeof(szCommand),
                  "Z:\\bin\\sh -c \"timeout %.1f parec -d nullsink.monitor --format=s16le --rate=%u --channels=2 "
                  "--raw --latency-msec=20 > '%s' & p=$!; while kill -0 $p 2>/dev/null && [ ! -e '%s' ]; do sleep "
                  "0.05; done; kill $p 2>/dev/null; wait $p; rm -f '%s'; mv '%s' '%s'\"",
                  fSeconds, unsigned(kRate), part.c_str(), stop.c_str(), stop.c_str(), part.c_str(),
                  UnixPath(m_DonePath).c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, szCommand, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return;
    m_bStarted = true;
    if (process.hProcess)
        CloseHandle(process.hProcess);
    // Closing the handles does not end the process; the files are the only link from here on.
    if (process.hThread)
        CloseHandle(process.hThread);
    // Waits up to about 4 s (400 times 10 ms). The shell creates .part empty before any sound
    // arrives, so the test is for a size above 0.
    for (int i = 0; i < 400 && !m_bRecording; ++i)
    {
        Sleep(10);
        m_bRecording = FileSize(m_PartPath) > 0;
    }
}

size_t CSinkRecording::FramesSoFar() const
{
    const long long nBytes = FileSize(m_PartPath);
    // A frame is two 16-bit samples, 4 bytes. The count comes from .part, so it is 0 again once
    // the shell has renamed that file.
    return nBytes > 0 ? size_t(nBytes / 4) : 0;
}

CSinkRecording::~CSinkRecording()
{
    AskToStop();
}

void CSinkRecording::AskToStop()
{
    // A parec that delivered nothing yet is ended too.
    if (!m_bStarted || m_bStopAsked || FileSize(m_DonePath) >= 0)
        return;
    m_bStopAsked = true;
    if (std::FILE* pFile = std::fopen(m_StopPath.c_str(), "wb"))
        std::fclose(pFile);
}

std::vector<int16_t> CSinkRecording::Stop()
{
    AskToStop();
    return Wait();
}

std::vector<int16_t> CSinkRecording::Wait()
{
    std::vector<int16_t> samples;
    if (!m_bRecording)
        return samples;
    // Allows the recording's length plus 5 s: for 3 seconds, 800 rounds of 10 ms.
    for (int i = 0; i < int(m_fSeconds * 100) + 500 && FileSize(m_DonePath) < 0; ++i)
        Sleep(10);
    std::FILE* pFile = std::fopen(m_DonePath.c_str(), "rb");
    if (!pFile)
        return samples;
    std::fseek(pFile, 0, SEEK_END);
    const long nBytes = std::ftell(pFile);
    std::fseek(pFile, 0, SEEK_SET);
    samples.resize(size_t(nBytes > 0 ? nBytes : 0) / 2);
    // Shrinks to the samples really read; the halving above has already dropped an odd last byte.
    samples.resize(std::fread(samples.data(), 2, samples.size(), pFile));
    std::fclose(pFile);
    return samples;
}
