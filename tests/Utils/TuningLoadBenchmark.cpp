// How long a tuning file of many lines takes to load through the main
// storage, as the multi-materials' "ColorRamp.txt" does at the start: one
// branch per material under one branch, two values each. The time should
// grow with the number of lines, not with its square.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "Engine/Utils/DiskStorage.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/TuningControl.h"
#include "Support/BenchmarkClock.h"
#include "Support/TestPaths.h"

TEST(TuningLoadBenchmark, ColourRampFilesOfManyLines)
{
    const std::string folder = TestPaths::FreshFolder("TuningLoadBenchmark");
    Storage::CDiskStorage disk;
    disk.SetRootPath(folder);
    GetMainStorage().AddStorage(&disk, true);
    double fPerLine10000 = 0.0;
    for (const int nLines : {10000, 30000, 100000})
    {
        const std::string name = "Ramp" + std::to_string(nLines) + ".txt";
        {
            std::ofstream file(folder + "\\" + name, std::ios::binary);
            for (int i = 0; i < nLines / 2; ++i)
                file << "MultiMaterials.Material_" << i << ".ColorRamp.Min 0.3 0.01 <0, 1>\r\n"
                     << "MultiMaterials.Material_" << i << ".ColorRamp.Max 0.7 0.01 <0, 1>\r\n";
        }
        const double fSeconds = BestSeconds(
            [&]
            {
                TuningControl tuning;
                EXPECT_TRUE(tuning.LoadStorageFile(name, TuningControl::LoadMarkUnused));
            },
            1);
        const double fPerLine = fSeconds / nLines;
        if (nLines == 10000)
            fPerLine10000 = fPerLine;
        std::printf("%d lines: %.3f s, %.2f us a line (%.1f times the 10,000 lines' time a line)\n", nLines, fSeconds,
                    fPerLine * 1e6, fPerLine / fPerLine10000);
    }
    GetMainStorage().RemoveStorage(&disk);
}
