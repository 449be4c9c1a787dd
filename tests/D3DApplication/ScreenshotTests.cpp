// The screenshot writer, and the testing run of the test application as a
// program of its own, checked against reference pictures. Screenshots of
// windows read the screen: this program runs alone.

#include "Engine/Utils/ComPtr.h"
#include "D3DApplication/Screenshot.h"

#include "Support/TestDevice.h"
#include "Support/TestPaths.h"

#include <d3dx9.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

namespace
{
std::string WindowsPath(std::string path)
{
    for (char& c : path)
    {
        if (c == '/')
            c = '\\';
    }
    return path;
}

void DispatchWaitingMessages()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
}

void TouchFile(const std::string& path)
{
    if (std::FILE* pFile = std::fopen(path.c_str(), "wb"))
        std::fclose(pFile);
}

// Pixels of the part of the picture the reference covers, its top nTop rows
// down, whose channels differ from it by more than the tolerance.
size_t CountDifferences(const TestPicture& picture, const TestPicture& reference, UINT nTop, int nTolerance)
{
    size_t nDifferent = 0;
    for (UINT y = 0; y < reference.nHeight; ++y)
    {
        for (UINT x = 0; x < reference.nWidth; ++x)
        {
            if (!ColoursNear(picture.At(x, nTop + y), reference.At(x, y), nTolerance))
                ++nDifferent;
        }
    }
    return nDifferent;
}

// Runs the program from this program's folder in the folder; its exit code,
// or -1 when it did not start or end within a minute.
int RunProgram(const std::string& program, const std::string& arguments, const std::string& folder)
{
    char szModule[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, szModule, MAX_PATH);
    std::string path = szModule;
    path = path.substr(0, path.find_last_of("\\/") + 1) + program;
    std::string commandLine = "\"" + path + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process))
        return -1;
    CloseHandle(process.hThread);
    DWORD dwExitCode = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &dwExitCode);
    else
        TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return static_cast<int>(dwExitCode);
}

TEST(Screenshot, WithoutADeviceIsAnInvalidArgument)
{
    try
    {
        TakeScreenshot(0, false, nullptr, "Test");
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ(error.what(), "Function \"Screenshot\": LPDIRECT3DDEVICE9 lpDevice is NULL.");
    }
}

TEST(Screenshot, TakesTheFirstFreeNumber)
{
    const std::string folder = TestPaths::FreshFolder("numbers") + "\\";
    EXPECT_EQ(NextScreenshotPath(folder, "Ashgrove"), folder + "Ashgrove Screenshot 01.jpg");
    for (int nNumber = 1; nNumber <= 5; ++nNumber)
        TouchFile(NextScreenshotPath(folder, "Ashgrove"));
    EXPECT_EQ(NextScreenshotPath(folder, "Ashgrove"), folder + "Ashgrove Screenshot 06.jpg");
}

TEST(Screenshot, SavesTheFrameNotYetPresented)
{
    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    // The window reaches the screen once its messages are handled.
    for (int nFrame = 0; nFrame < 3; ++nFrame)
    {
        device.Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF2080C0, 1.0f, 0);
        device.Device()->Present(nullptr, nullptr, nullptr, nullptr);
        DispatchWaitingMessages();
        Sleep(10);
    }
    const std::string folder = TestPaths::FreshFolder("device");

    // The shot is of the frame drawn, not of the one on the screen; a
    // multisampled back buffer is resolved first.
    const std::string path = folder + "\\shot.jpg";
    for (const D3DMULTISAMPLE_TYPE type : {D3DMULTISAMPLE_NONE, D3DMULTISAMPLE_4_SAMPLES})
    {
        SCOPED_TRACE(type);
        D3DPRESENT_PARAMETERS parameters = WindowedParameters(device.Width(), device.Height(), device.Window());
        parameters.MultiSampleType = type;
        ASSERT_EQ(device.Device()->Reset(&parameters), D3D_OK);
        device.Device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFC08020, 1.0f, 0);
        EXPECT_EQ(TakeScreenshot(0, false, device.Device(), "Test", path), 0);
        const TestPicture picture = LoadPictureFile(device.Device(), path);
        ASSERT_FALSE(picture.Pixels.empty());
        EXPECT_EQ(picture.nWidth, device.Width());
        EXPECT_EQ(picture.nHeight, device.Height());
        EXPECT_TRUE(ColoursNear(picture.At(20, 20), 0xC08020, 12)) << std::hex << picture.At(20, 20);
    }

    try
    {
        TakeScreenshot(0, false, device.Device(), "Test", folder + "\\missing\\shot.jpg");
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_NE(std::string(error.what()).find("missing\\shot.jpg\" could not be created."), std::string::npos)
            << error.what();
    }
}
// The test application's quad stands at 200 pixels after 100 frames of
// 0.01 s and at 250 after 25 more, centred in the height of its window or
// of the screen. The references are pictures of its window.
TEST(TestingRun, WritesTwoScreenshotsLikeTheReferences)
{
    const struct
    {
        const char* pszName;
        const char* pszFolder;
        const char* pszArguments;
        bool bFullScreen;
        // The JPEG blocks fall otherwise around the quad in a taller picture.
        int nTolerance;
    } rows[] = {
        {"plain run", "run", "/TESTINGMODE=2,4,1", false, 24},
        {"device reset on frame 60", "reset", "/TESTINGMODE=2,4,1 /RESETAT=60", false, 24},
        {"full screen", "fullscreen", "/TESTINGMODE=2,4,1 /FULLSCREEN", true, 48},
    };
    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.pszName);
        const std::string folder = TestPaths::FreshFolder(row.pszFolder);
        ASSERT_EQ(RunProgram("MovingQuadRenderer.exe", row.pszArguments, folder), 0);

        const std::set<std::string> files = TestPaths::FileNames(folder, "*.jpg");
        ASSERT_EQ(files, (std::set<std::string>{"MovingQuad01.jpg", "MovingQuad02.jpg"}));
        for (const std::string& file : files)
        {
            SCOPED_TRACE(file);
            const TestPicture shot = LoadPictureFile(device.Device(), folder + "\\" + file);
            const std::string name = file.substr(0, file.size() - 3) + "png";
            const TestPicture reference =
                LoadPictureFile(device.Device(), WindowsPath(TestPaths::Data("D3DApplication/" + name)));
            ASSERT_FALSE(reference.Pixels.empty());
            ASSERT_GE(shot.nWidth, reference.nWidth);
            ASSERT_GE(shot.nHeight, reference.nHeight);
            // Full screen, the window's picture is the band across the
            // middle of the screen, and the background fills the rest.
            const UINT nTop = row.bFullScreen ? (shot.nHeight - reference.nHeight) / 2 : 0;
            EXPECT_LE(CountDifferences(shot, reference, nTop, row.nTolerance), 20u);
            EXPECT_TRUE(ColoursNear(shot.At(shot.nWidth - 10, 10), reference.At(0, 0), row.nTolerance))
                << std::hex << shot.At(shot.nWidth - 10, 10);
        }
    }
}
} // namespace
