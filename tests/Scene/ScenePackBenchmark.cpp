// Figures for the scene pack parse: packs of the product's size read through
// the main storage from disk, then checked.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <vector>

#include "Engine/Utils/MetaStorage.h"
#include "Scene/ScenePackCheck.h"
#include "Scene/ScenePackParse.h"
#include "Scene/StorageFileInputStream.h"
#include "Support/BenchmarkClock.h"
#include "Support/ProcessMemory.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

TEST(ScenePackBenchmark, ParseAndCheckProductSizePacks)
{
    Storage::CDiskStorage packs;
    packs.SetRootPath(TestPaths::Pack(""));
    GetMainStorage().AddStorage(&packs, false);
    // The half-size pack first, so the peak working set grows with the size.
    for (const char* pszName : {"ProductHalf.pack", "Product.pack"})
    {
        // Opening is timed apart from parsing, so the MB/s figure divides the file size by the
        // parse time alone.
        const double t0 = BenchmarkSeconds();
        Storage::IStorageFile* pFile = GetMainStorage().OpenFile(pszName);
        ASSERT_NE(pFile, nullptr) << pszName;
        const double fMB = double(pFile->GetSize()) / (1024.0 * 1024.0);
        ScenePack::Scene scene;
        const double t1 = BenchmarkSeconds();
        bool bParsed;
        {
            // The stream reads from the open file, so its scope ends before CloseFile. Its
            // destruction falls before t2 and counts as parse time.
            StorageFileInputStream stream(*pFile);
            bParsed = ParseScenePack(stream, scene);
        }
        // The check figure starts here and therefore includes closing the file as well as
        // ValidateScenePack.
        const double t2 = BenchmarkSeconds();
        GetMainStorage().CloseFile(pFile);
        std::vector<std::string> messages;
        ValidateScenePack(scene, messages);
        const double t3 = BenchmarkSeconds();
        // The expectations come after the last clock reading, so they add nothing to the figures.
        // They also show that the timed run was a full parse of a pack that needed no mending.
        EXPECT_TRUE(bParsed);
        EXPECT_TRUE(messages.empty());
        // A 50 MB pack parsed in 0.5 s prints 500 ms and 100 MB/s.
        std::printf("%-17s %7.1f MB  open %6.2f ms  parse %7.1f ms (%6.1f MB/s)  check %6.2f ms  "
                    "steps %d  peak working set %7.1f MB\n",
                    pszName, fMB, (t1 - t0) * 1e3, (t2 - t1) * 1e3, fMB / (t2 - t1), (t3 - t2) * 1e3,
                    CountScenePackSteps(scene), GetProcessMemory().fPeakWorkingSetMB);
    }
    GetMainStorage().RemoveStorage(&packs);
}
