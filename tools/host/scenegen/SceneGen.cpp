// scenegen: makes the scene's packs from code with fixed seeds, embedding
// the textures texgen wrote, and prints each pack's figures.
//
//   scenegen TEXTURES OUTDIR
//       writes OUTDIR/AshgroveHall.SSS, OUTDIR/Skybox.sss, OUTDIR/Raven.SSS
//   scenegen --benchmark TEXTURES OUTDIR
//       the same, with the time each pack takes

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "Content.h"

namespace
{
using namespace SceneGen;

struct TPackJob
{
    const char* pszFile;
    std::function<void(CPackBuilder&)> make;
};

int Generate(const std::string& textures, const std::string& folder, bool bTimes)
{
    const std::vector<TCameraPath> cameras = MakeCameraPaths();
    const TPackJob jobs[] = {
        {"AshgroveHall.SSS", [&](CPackBuilder& pack) { MakeManorPack(pack, cameras); }},
        {"Skybox.sss", MakeSkyboxPack},
        {"Raven.SSS", MakeRavenPack},
    };
    for (const TPackJob& job : jobs)
    {
        const auto started = std::chrono::steady_clock::now();
        CPackBuilder pack(textures, "{\"generator\": \"scenegen\"}");
        job.make(pack);
        std::string error = pack.Error();
        const std::string path = folder + "/" + job.pszFile;
        if (error.empty())
            PackGen::WritePackFile(pack.Pack(), path, error);
        if (!error.empty())
        {
            std::fprintf(stderr, "scenegen: %s: %s\n", job.pszFile, error.c_str());
            return 1;
        }
        const double fMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        std::printf("scenegen: %s\n", pack.Figures(job.pszFile, pack.Pack().ByteSizeLong()).c_str());
        if (bTimes)
            std::printf("scenegen benchmark: %s made in %.0f ms, %.1f ms per MB\n", job.pszFile, fMs,
                        fMs * 1048576.0 / double(pack.Pack().ByteSizeLong()));
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    const bool bBenchmark = argc == 4 && std::string(argv[1]) == "--benchmark";
    if (argc != 3 && !bBenchmark)
    {
        std::fprintf(stderr, "usage: scenegen [--benchmark] TEXTURES OUTDIR\n");
        return 2;
    }
    return Generate(argv[argc - 2], argv[argc - 1], bBenchmark);
}
