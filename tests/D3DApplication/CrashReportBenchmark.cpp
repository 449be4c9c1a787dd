// What the crash report's pieces cost: building and reading out the mail
// of an attachment at three sizes (MB/s of attachment), and the loading
// progress calls of a long load (ns per call, pictures that would be drawn).

#include "Engine/D3DApplication/LoadingScreen.h"
#include "D3DApplication/MailMessage.h"

#include "Support/BenchmarkClock.h"
#include "Support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

TEST(CrashReportBenchmark, MailBuildByAttachmentSize)
{
    for (const size_t nBytes : {size_t(64) << 10, size_t(1) << 20, size_t(8) << 20})
    {
        const std::string path = TestPaths::Output("benchmark.dmp");
        {
            std::string bytes(nBytes, '\0');
            for (size_t i = 0; i < nBytes; ++i)
                bytes[i] = static_cast<char>(i * 31 + (i >> 8));
            FILE* pFile = std::fopen(path.c_str(), "wb");
            ASSERT_NE(pFile, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), pFile);
            std::fclose(pFile);
        }
        const double fStart = BenchmarkSeconds();
        MailMessage message;
        message.SetTo("support@example.test");
        message.SetFrom("Night_Owl", "Night_Owl@example.test");
        message.SetSubject("Crash report data");
        ASSERT_TRUE(message.AddAttachment(path, "minidump.dmp"));
        // Read out as libcurl does, with its default upload buffer.
        static char buffer[65536];
        size_t nTotal = 0;
        for (size_t nRead; (nRead = MailMessage::ReadLine(buffer, 1, sizeof(buffer), &message)) != 0;)
            nTotal += nRead;
        const double fSeconds = BenchmarkSeconds() - fStart;
        std::printf("mail of a %zu KB attachment: %zu bytes, %.1f MB/s\n", nBytes >> 10, nTotal,
                    nBytes / 1048576.0 / fSeconds);
    }
}

TEST(CrashReportBenchmark, LoadingProgressCalls)
{
    for (const unsigned nCalls : {10000u, 100000u})
    {
        float fNow = 0.0f;
        LoadingScreen::CProgress progress([&fNow] { return fNow; });
        progress.SetTotal(nCalls);
        unsigned nPictures = 0;
        const double fStart = BenchmarkSeconds();
        for (unsigned i = 0; i < nCalls; ++i)
        {
            fNow += 0.0001f; // 10 items a millisecond
            nPictures += progress.Advance(1).action == LoadingScreen::Action::Draw;
        }
        const double fSeconds = BenchmarkSeconds() - fStart;
        std::printf("%u loading-progress calls: %.1f ns per call, %u pictures\n", nCalls, fSeconds * 1e9 / nCalls,
                    nPictures);
    }
}
