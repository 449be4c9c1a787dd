// The renderer program as a process of its own, on the test display and
// sound sink, with the user's settings in the product key as the front end
// stores them: its testing run ends by itself with exit code 0 and leaves
// pictures of the manor like the references and a log without failures;
// the sound's fallbacks run to the same clean end; as a wallpaper behind the
// icons it follows its monitor off and on and ends cleanly; a start that
// cannot be made ends with 0 too.

#include <windows.h>

#include <d3dx9.h>

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include "D3DApplication/ChildProcess.h"
#include "Engine/D3DApplication/InstanceLock.h"
#include "Engine/D3DApplication/ScreensaverApp.h"
#include "Engine/Utils/ComPtr.h"
#include "Engine/Utils/RegistryKeys.h"
#include "Sound/AudioAnalysis.h"
#include "Support/SinkRecording.h"
#include "Support/TestDevice.h"
#include "Support/TestPaths.h"
#include "Support/ToneFiles.h"
#include "frontend/KeySnapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kLogName = "Ashgrove Hall.log";

// The user's settings, integers stored as "2: <value>".
const struct
{
    const char* pszName;
    int nValue;
} kSettings[] = {
    {"GraphicsQuality", 4},
    // Multisampling makes each frame several times slower on the software
    // rasteriser, to no purpose here.
    {"AntialisingLevel", 0},
    {"CameraSpeed", 2},
    {"DisableSound", 0},
    {"DisableMusic", 0},
    {"UsePlaylist", 0},
    {"SoundsVolumePercentage", 50},
    {"MusicVolumePercentage", 50},
};

// Log lines that name a failure but are expected, each with its reason.
const struct
{
    const char* pszLine;
    const char* pszReason;
} kExpectedFailureLines[] = {
    {"FAILED to match camera name: Camera01", "the overview camera of the debug key is no path camera"},
    {"Error: Failed to open strings file name \"blendadd_enable.txt\".",
     "a switch file that takes effect only when present; none is shipped"},
    {"Error: Failed to open strings file name \"fog_disable.txt\".",
     "a switch file that takes effect only when present; none is shipped"},
    {"ERROR: File 'ColorRamp.txt' not found", "the multi-materials' tuning file of the editor; none is shipped"},
    {"PM: GetCurrentPowerPolicies call failed! Error code: 1439", "Wine has no power policies"},
    {"Loading bass library FAILED!", "no BASS library is shipped: the Ogg music streams through our own player"},
};

// Words of a log line that reports a failure.
const std::regex kFailureWords("fail|error|warning|can't|cannot|not found|missing|unable|exception",
                               std::regex::icase);

std::string RendererPath()
{
    std::string path = ASHGROVE_RENDERER;
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

std::string RendererFolder()
{
    const std::string path = RendererPath();
    return path.substr(0, path.find_last_of('\\') + 1);
}

// The log's lines that report a failure and are not expected, without
// their time; those that start with one of the extra texts are expected too.
std::vector<std::string> UnexpectedFailureLines(const std::string& log, const std::vector<std::string>& extra = {})
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t nText = line.find(" - ");
        const std::string text = nText == std::string::npos ? line : line.substr(nText + 3);
        if (!std::regex_search(text, kFailureWords))
            continue;
        const bool bExpected =
            std::any_of(std::begin(kExpectedFailureLines), std::end(kExpectedFailureLines),
                        [&text](const auto& expected) { return text == expected.pszLine; }) ||
            std::any_of(extra.begin(), extra.end(),
                        [&text](const std::string& start) { return text.compare(0, start.size(), start) == 0; });
        if (!bExpected)
            found.push_back(text);
    }
    return found;
}

// The picture reduced by a whole factor, each pixel the mean of its block:
// the JPEG's blocks and the rasteriser's single pixels even out.
TestPicture Reduced(const TestPicture& picture, UINT nFactor)
{
    TestPicture reduced;
    reduced.nWidth = picture.nWidth / nFactor;
    reduced.nHeight = picture.nHeight / nFactor;
    reduced.Pixels.resize(static_cast<size_t>(reduced.nWidth) * reduced.nHeight);
    for (UINT y = 0; y < reduced.nHeight; ++y)
    {
        for (UINT x = 0; x < reduced.nWidth; ++x)
        {
            uint32_t sums[3] = {};
            for (UINT dy = 0; dy < nFactor; ++dy)
                for (UINT dx = 0; dx < nFactor; ++dx)
                {
                    const uint32_t colour = picture.At(x * nFactor + dx, y * nFactor + dy);
                    for (int c = 0; c < 3; ++c)
                        sums[c] += (colour >> (8 * c)) & 0xFF;
                }
            uint32_t mean = 0;
            for (int c = 0; c < 3; ++c)
                mean |= (sums[c] / (nFactor * nFactor)) << (8 * c);
            reduced.Pixels[static_cast<size_t>(y) * reduced.nWidth + x] = mean;
        }
    }
    return reduced;
}

bool SavePng(IDirect3DDevice9* pDevice, const TestPicture& picture, const std::string& path)
{
    ComPtr<IDirect3DSurface9> pSurface;
    if (FAILED(pDevice->CreateOffscreenPlainSurface(picture.nWidth, picture.nHeight, D3DFMT_X8R8G8B8,
                                                    D3DPOOL_SCRATCH, pSurface.GetAddressOf(), nullptr)))
        return false;
    D3DLOCKED_RECT locked;
    if (FAILED(pSurface->LockRect(&locked, nullptr, 0)))
        return false;
    for (UINT y = 0; y < picture.nHeight; ++y)
        std::memcpy(static_cast<BYTE*>(locked.pBits) + static_cast<size_t>(y) * locked.Pitch,
                    &picture.Pixels[static_cast<size_t>(y) * picture.nWidth], picture.nWidth * sizeof(uint32_t));
    pSurface->UnlockRect();
    return SUCCEEDED(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_PNG, pSurface.Get(), nullptr, nullptr));
}

// The left channel of an Ogg Vorbis file at 44100 Hz; empty when it cannot
// be read.
std::vector<float> DecodeLeftChannel(const std::string& path)
{
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return {};
    std::vector<float> left;
    const vorbis_info* pInfo = ov_info(&file, -1);
    if (pInfo && pInfo->rate == long(AudioAnalysis::kRate))
    {
        const int nChannels = pInfo->channels;
        for (;;)
        {
            float** ppChannels = nullptr;
            int nSection = 0;
            const long nFrames = ov_read_float(&file, &ppChannels, 4096, &nSection);
            if (nFrames <= 0)
                break;
            left.insert(left.end(), ppChannels[0], ppChannels[0] + nFrames);
        }
        if (nChannels < 1)
            left.clear();
    }
    ov_clear(&file);
    return left;
}

// Root mean square of each block of frames.
template <class TSample>
std::vector<double> Envelope(const TSample* pSamples, size_t nFrames, size_t nStride, size_t nBlock)
{
    std::vector<double> envelope(nFrames / nBlock);
    for (size_t b = 0; b < envelope.size(); ++b)
    {
        double fSum = 0.0;
        for (size_t i = b * nBlock; i < (b + 1) * nBlock; ++i)
            fSum += double(pSamples[i * nStride]) * double(pSamples[i * nStride]);
        envelope[b] = std::sqrt(fSum / double(nBlock));
    }
    return envelope;
}

// The normalised correlation of a and of b from the offset on, b read
// round (the music loops).
// Pearson's correlation of a with b from nOffset on (b wraps round), over
// the frames of a that keep says (all when it is empty).
double Correlation(const std::vector<double>& a, const std::vector<double>& b, size_t nOffset,
                   const std::vector<bool>& keep = {})
{
    double fMeanA = 0.0, fMeanB = 0.0;
    size_t nKept = 0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (!keep.empty() && !keep[i])
            continue;
        fMeanA += a[i];
        fMeanB += b[(nOffset + i) % b.size()];
        ++nKept;
    }
    if (nKept == 0)
        return 0.0;
    fMeanA /= double(nKept);
    fMeanB /= double(nKept);
    double fAB = 0.0, fAA = 0.0, fBB = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (!keep.empty() && !keep[i])
            continue;
        const double x = a[i] - fMeanA;
        const double y = b[(nOffset + i) % b.size()] - fMeanB;
        fAB += x * y;
        fAA += x * x;
        fBB += y * y;
    }
    return fAA > 0.0 && fBB > 0.0 ? fAB / std::sqrt(fAA * fBB) : 0.0;
}

class RendererProgram : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = TestPaths::FreshFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
        // The launcher starts the renderer in its installation's folder,
        // where the fonts of its overlay lie.
        for (const char* pszFont : {"NewFont.fnt", "SmallFont.fnt"})
            ASSERT_TRUE(CopyFileA((RendererFolder() + pszFont).c_str(), (m_Folder + "\\" + pszFont).c_str(), FALSE));
        m_Maker.SetText("LogsRootDir", m_Folder);
        m_Maker.Delete("DisableLogging");
        m_Product.Clear();
        for (const auto& setting : kSettings)
            m_Product.SetText(setting.pszName, "2: " + std::to_string(setting.nValue));
    }

    // The exit code, or -1 when it did not end within the time.
    int RunRenderer(const std::string& arguments, DWORD nMilliseconds) const
    {
        const Process renderer(RendererPath(), arguments, m_Folder);
        EXPECT_TRUE(renderer.Started()) << RendererPath();
        return renderer.WaitForExit(nMilliseconds);
    }
    std::string LogPath() const { return m_Folder + "\\" + kLogName; }

    // What reached the sink is the scene's music. For each of ten stretches
    // of 2 s in the last 20 s of sound, the loudness in blocks of 10 ms
    // finds where in the decoded track it lies, and half a second of samples
    // there is compared with the track's. On a busy machine the stream may
    // skip, so not every stretch lines up; most do.
    static void ExpectTheSceneMusic(const std::vector<int16_t>& samples)
    {
        std::string musicPath = ASHGROVE_MUSIC;
        std::replace(musicPath.begin(), musicPath.end(), '/', '\\');
        const std::vector<float> music = DecodeLeftChannel(musicPath);
        ASSERT_FALSE(music.empty()) << musicPath;
        const std::vector<AudioAnalysis::Span> spans = AudioAnalysis::Sounds(samples, 1.0);
        ASSERT_FALSE(spans.empty()) << "no sound reached the sink";
        constexpr size_t kRate = size_t(AudioAnalysis::kRate);
        constexpr size_t kBlock = kRate / 100;
        constexpr size_t kStretch = 2 * kRate;
        constexpr int kStretches = 10;
        const AudioAnalysis::Span& last = spans.back();
        // Clear of the end, where the program's exit may cut the sound.
        ASSERT_GT(last.nEnd - last.nBegin, kStretches * kStretch + kRate) << AudioAnalysis::Describe(spans);
        const size_t nFirst = last.nEnd - kRate / 2 - kStretches * kStretch;
        const std::vector<double> track = Envelope(music.data(), music.size(), 1, kBlock);

        int nMatching = 0;
        for (int nStretch = 0; nStretch < kStretches; ++nStretch)
        {
            const size_t nBegin = nFirst + nStretch * kStretch;
            const std::vector<double> recorded = Envelope(&samples[2 * nBegin], kStretch, 2, kBlock);
            double fBest = -1.0;
            size_t nBestBlock = 0;
            for (size_t nOffset = 0; nOffset < track.size(); ++nOffset)
            {
                const double fCorrelation = Correlation(recorded, track, nOffset);
                if (fCorrelation > fBest)
                {
                    fBest = fCorrelation;
                    nBestBlock = nOffset;
                }
            }
            // The sink's holes (digital silence in both channels, where Wine's
            // mixer fell behind) hold none of the track.
            std::vector<double> part(kRate / 2);
            std::vector<bool> heard(part.size());
            for (size_t i = 0; i < part.size(); ++i)
            {
                part[i] = samples[2 * (nBegin + i)];
                heard[i] = samples[2 * (nBegin + i)] != 0 || samples[2 * (nBegin + i) + 1] != 0;
            }
            const size_t nSearch = 2 * kBlock;
            std::vector<double> around(part.size() + 2 * nSearch);
            for (size_t i = 0; i < around.size(); ++i)
                around[i] = music[(nBestBlock * kBlock + music.size() - nSearch + i) % music.size()];
            double fSamples = -1.0;
            for (size_t nOffset = 0; nOffset <= 2 * nSearch; ++nOffset)
                fSamples = std::max(fSamples, Correlation(part, around, nOffset, heard));
            std::printf("Music stretch %d: loudness %.3f at %.2f s of the track, samples %.3f\n", nStretch, fBest,
                        double(nBestBlock * kBlock) / AudioAnalysis::kRate, fSamples);
            nMatching += fSamples > 0.95;
        }
        EXPECT_GE(nMatching, kStretches / 2);
    }

    KeySnapshot m_Product{RegistryKeys::kProduct};
    KeySnapshot m_Maker{RegistryKeys::kMaker};
    std::string m_Folder;
};

// Frames of 0.01 s, the testing switch counting in 25 of them: the first
// picture at 3.5 s, once the start-up fade is over, of the first path
// camera close over the roofs; the second at 11.5 s, of the second across
// the water. The random choices of the cameras are those of an unseeded
// generator, the clock a fixed step: the run is the same each time.
TEST_F(RendererProgram, TestingRunDrawsTheManorLikeTheReferences)
{
    // The run takes a few minutes; with every core busy, ten and more. The
    // limit is only a guard against a renderer that never ends.
    constexpr double kLimitSeconds = 1800.0;
    CSinkRecording recording("renderer-run", kLimitSeconds);
    ASSERT_TRUE(recording.IsRecording());
    const DWORD nStart = GetTickCount();
    ASSERT_EQ(RunRenderer("/TESTINGMODE=2,14,32", DWORD(kLimitSeconds * 1000.0)), 0);
    std::printf("The testing run took %.1f s\n", (GetTickCount() - nStart) / 1000.0);
    const std::vector<int16_t> samples = recording.Stop();
    ExpectTheSceneMusic(samples);

    const std::string log = ReadFile(LogPath());
    const std::vector<std::string> failures = UnexpectedFailureLines(log);
    EXPECT_TRUE(failures.empty()) << "first unexpected failure line: " << failures.front();
    EXPECT_NE(log.find(" - Build Hash: ashgrovehall_1\r\n"), std::string::npos) << "the build carries its hash";

    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    const struct
    {
        const char* pszShot;
        const char* pszReference;
    } shots[] = {
        {"Ashgrove Hall01.jpg", "ManorOverTheRoofs.png"},
        {"Ashgrove Hall02.jpg", "ManorAcrossTheWater.png"},
    };
    ASSERT_EQ(TestPaths::FileNames(m_Folder, "*.jpg"), (std::set<std::string>{shots[0].pszShot, shots[1].pszShot}));
    constexpr UINT kReduction = 4;
    for (const auto& shot : shots)
    {
        SCOPED_TRACE(shot.pszShot);
        const TestPicture picture = LoadPictureFile(device.Device(), m_Folder + "\\" + shot.pszShot);
        ASSERT_FALSE(picture.Pixels.empty());
        const TestPicture reduced = Reduced(picture, kReduction);
        const std::string drawn = TestPaths::Output(shot.pszReference);
        EXPECT_TRUE(SavePng(device.Device(), reduced, drawn));

        std::string referencePath = TestPaths::Data(std::string("Renderer/") + shot.pszReference);
        std::replace(referencePath.begin(), referencePath.end(), '/', '\\');
        const TestPicture reference = LoadPictureFile(device.Device(), referencePath);
        if (reference.Pixels.empty())
        {
            ADD_FAILURE() << "no reference; the run drew " << drawn;
            continue;
        }
        const size_t nApart = CountPixelsApart(reduced.Pixels, reference, 16);
        std::printf("%s: %zu of %zu pixels apart from the reference\n", shot.pszShot, nApart, reduced.Pixels.size());
        EXPECT_LE(nApart, reduced.Pixels.size() / 100) << "the run drew " << drawn;
    }
}

// Each of the sound's fallbacks through a short testing run: the program
// goes on without what failed, logs why, draws its picture and ends with 0.
TEST_F(RendererProgram, SoundFallbacksRunToACleanEnd)
{
    // Beside the run's folder, which each row makes afresh.
    const std::string music = TestPaths::FreshFolder("renderer playlist");
    const std::string good = music + "\\tone.ogg";
    ToneFiles::Tone tone;
    tone.fSeconds = 0.5;
    ASSERT_TRUE(ToneFiles::WriteFile(good, ToneFiles::Ogg(tone)));
    const std::string garbage = music + "\\damaged.ogg";
    std::vector<uint8_t> noise(20000);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 7919 >> 3);
    ASSERT_TRUE(ToneFiles::WriteFile(garbage, noise));
    const std::string notes = music + "\\notes.mp3";
    ASSERT_TRUE(ToneFiles::WriteFile(notes, std::vector<uint8_t>(200, 'a')));
    // A comment and a missing file are dropped with the list; the damaged
    // files are refused one by one and the tone plays on its own.
    const std::string damagedList = "# mine\n" + garbage + "\n" + music + "\\gone.ogg\n" + notes + "\n" + good + "\n";
    // An Ogg file whose setup header parses but makes no decoder.
    const std::string noDecoder = music + "\\no decoder.ogg";
    ASSERT_TRUE(ToneFiles::WriteFile(noDecoder, ToneFiles::OggWithDamagedSetup()));
    const std::string noDecoderList = noDecoder + "\n" + good + "\n";
    const struct
    {
        const char* pszName;
        std::vector<std::pair<const char*, int>> settings;
        const char* pszPlayList;
        // Wine's audio drivers taken away: no sound device at all.
        bool bNoAudioDriver;
        // Lines the log must hold, and the starts of failure lines it may.
        std::vector<std::string> lines;
        std::vector<std::string> failures;
        bool bSound;
    } rows[] = {
        {"no sound device",
         {},
         nullptr,
         true,
         {"  InitDirectSound error: DirectSoundCreate8 returned", "Warning: DirectSound init failed!"},
         {"  InitDirectSound error: DirectSoundCreate8 returned", "Warning: DirectSound init failed!"},
         false},
        {"music off: the ambient sound instead",
         {{"DisableMusic", 1}},
         nullptr,
         false,
         {"Loading sound Ashgrove_Hall_ambient.ogg"},
         {},
         true},
        {"an empty playlist", {{"UsePlaylist", 1}}, "", false, {}, {}, false},
        {"a damaged playlist",
         {{"UsePlaylist", 1}},
         damagedList.c_str(),
         false,
         {"  CCOggSoundRead::Open error: ov_open returned -132",
          "m_pOggStream->Open 0 " + garbage + " FAILED: 80004005"},
         {"  CCOggSoundRead::Open error: ov_open returned", "m_pOggStream->Open 0 ",
          "m_pGraphBuilder->RenderFile FAILED: "},
         true},
        {"a track that makes no decoder",
         {{"UsePlaylist", 1}},
         noDecoderList.c_str(),
         false,
         {"  COggSoundRead::Open error: the setup header of link 0 of " + noDecoder + " makes no decoder",
          "m_pOggStream->Open 0 " + noDecoder + " FAILED: 80004005"},
         {"  COggSoundRead::Open error: the setup header of link 0 of ", "m_pOggStream->Open 0 "},
         true},
    };
    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        SetUp();
        for (const auto& setting : row.settings)
            m_Product.SetText(setting.first, "2: " + std::to_string(setting.second));
        if (row.pszPlayList)
            m_Product.SetText("PlayList", row.pszPlayList);
        int nExitCode = -1;
        std::vector<int16_t> samples;
        {
            KeySnapshot drivers("Software\\Wine\\Drivers", KEY_WOW64_64KEY, HKEY_CURRENT_USER);
            if (row.bNoAudioDriver)
                drivers.SetText("Audio", "");
            CSinkRecording recording("renderer-fallback", 300.0);
            nExitCode = RunRenderer("/TESTINGMODE=1,4,1", 300000);
            samples = recording.Stop();
            EXPECT_TRUE(recording.IsRecording());
        }
        EXPECT_EQ(nExitCode, 0);

        const std::string log = ReadFile(LogPath());
        std::printf("%s: %zu bytes of log\n", row.pszName, log.size());
        for (const std::string& line : row.lines)
            EXPECT_NE(log.find(" - " + line), std::string::npos) << line;
        const std::vector<std::string> failures = UnexpectedFailureLines(log, row.failures);
        EXPECT_TRUE(failures.empty()) << "first unexpected failure line: " << failures.front();
        EXPECT_NE(log.find("Deleting resources..."), std::string::npos) << "no clean exit";
        ASSERT_EQ(TestPaths::FileNames(m_Folder, "*.jpg"), (std::set<std::string>{"Ashgrove Hall01.jpg"}));
        // The manor by night: dark, but far from black.
        const TestPicture picture = LoadPictureFile(device.Device(), m_Folder + "\\Ashgrove Hall01.jpg");
        ASSERT_FALSE(picture.Pixels.empty());
        const TestPicture reduced = Reduced(picture, 4);
        EXPECT_TRUE(SavePng(device.Device(), reduced,
                            TestPaths::Output(std::string("Sound fallback, ") + row.pszName + ".png")));
        const auto lit = [](uint32_t colour)
        { return ((colour >> 16) & 0xFF) > 24 || ((colour >> 8) & 0xFF) > 24 || (colour & 0xFF) > 24; };
        const size_t nLit = std::count_if(reduced.Pixels.begin(), reduced.Pixels.end(), lit);
        std::printf("%s: %zu of %zu pixels lit\n", row.pszName, nLit, reduced.Pixels.size());
        EXPECT_GT(nLit, reduced.Pixels.size() / 10);
        // The null sink's silence is exact zeros.
        EXPECT_EQ(std::any_of(samples.begin(), samples.end(), [](int16_t n) { return n != 0; }), row.bSound);
    }
}

// The wallpaper of every composited desktop over the shipped scene: a
// window behind the stand-in shell's icons that follows its monitor going
// off and on and ends by its menu's "Exit" with a clean log. (GDI reads
// such a window black here, and processor times of other processes are 0:
// that it draws no frame while the monitor is off is the test wallpaper's
// and the power tests' to show.)
TEST_F(RendererProgram, AWallpaperBehindTheIconsFollowsItsMonitorOffAndOn)
{
    KeySnapshot version{"Software\\Wine\\AppDefaults\\Ashgrove Hall 3D Screensaver.exe", 0, HKEY_CURRENT_USER};
    ASSERT_TRUE(version.SetText("Version", "win10"));
    KeySnapshot desktop{"Control Panel\\Desktop", 0, HKEY_CURRENT_USER};
    const FakeShell shell;
    ASSERT_NE(shell.Progman(), nullptr);
    const std::string logPath = m_Folder + "\\Ashgrove Hall Wallpaper.log";
    const Process renderer(RendererPath(), "/w", m_Folder);
    ASSERT_TRUE(renderer.Started());
    // Loaded and faded in: the first frames are the splash picture's.
    HWND hWnd = nullptr;
    for (int nWait = 0; nWait < 6000 && renderer.IsRunning(); ++nWait)
    {
        hWnd = FindWindowExA(WorkerBehindIcons(), nullptr, "Direct3D Window", nullptr);
        if (hWnd && ReadFile(logPath).find("Deleting splash screen") != std::string::npos)
            break;
        Sleep(50);
    }
    ASSERT_NE(hWnd, nullptr) << "no window behind the icons\n" << ReadFile(logPath);
    ASSERT_NE(ReadFile(logPath).find("Deleting splash screen"), std::string::npos) << ReadFile(logPath);

    ASSERT_TRUE(SendMonitorPower(renderer.Id(), hWnd, 0));
    Sleep(2000);
    ASSERT_TRUE(SendMonitorPower(renderer.Id(), hWnd, 1));
    Sleep(2000);
    EXPECT_TRUE(renderer.IsRunning());
    PostMessageA(hWnd, WM_COMMAND, D3DApp::kCommandExit, 0);
    EXPECT_EQ(renderer.WaitForExit(60000), 0);

    const std::string log = ReadFile(logPath);
    const size_t nOff = log.find("PBT_POWERSETTINGCHANGE received: Monitor Off");
    const size_t nOn = log.find("PBT_POWERSETTINGCHANGE received: Monitor On");
    EXPECT_NE(nOff, std::string::npos) << log;
    EXPECT_NE(nOn, std::string::npos);
    EXPECT_LT(nOff, nOn);
    EXPECT_NE(log.find("Average FPS: "), std::string::npos) << "the frames' statistics at the end";
    const std::vector<std::string> failures = UnexpectedFailureLines(log);
    EXPECT_TRUE(failures.empty()) << "first unexpected failure line: " << failures.front();
}

// The screensaver's mutex stays taken: the start fails after its wait and
// the program ends with 0, writing no log.
TEST_F(RendererProgram, AStartThatFailsEndsWithZero)
{
    const HANDLE hMutex = CreateMutexA(nullptr, TRUE, D3DApp::GetInstanceNames(false).pszMutex);
    ASSERT_NE(hMutex, nullptr);
    EXPECT_EQ(RunRenderer("", 60000), 0);
    CloseHandle(hMutex);
    EXPECT_EQ(GetFileAttributesA(LogPath().c_str()), INVALID_FILE_ATTRIBUTES);
}
} // namespace
