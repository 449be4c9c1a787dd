// Makes the scene's textures from code with fixed seeds: the material tiles
// as DDS with full mip chains (our own DXT1/DXT5 compressor), the water's
// colour and ripple maps, the fog map as PNG, the sky box's six night faces
// (no mips) and the environment cube made from them.
//
//   texgen [--probes FILE] [--sheet FILE] OUTDIR
//       writes the set into OUTDIR; FILE gets sample blocks of the pixels
//       before compression (for the loading test), or a contact sheet PNG
//   texgen --benchmark
//       prints the time each texture takes at two sizes

#include "CubeFaces.h"
#include "DdsFile.h"
#include "Dxt.h"
#include "Materials.h"
#include "PngFile.h"
#include "Random.h"
#include "Sky.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace TexGen;

// Sky faces of 512 give environment faces of 128.
constexpr int kEnvironmentDivisor = 4; // environment faces: a quarter of the sky's

// Decides which writer Generate uses; only the Dds branch reads the format when writing the file.
enum class Container
{
    Dds,
    Png,
};

// One file of the set, as made: the top level of each face.
struct TTextureFile
{
    std::string name;
    Container container = Container::Dds;
    DdsFormat format = DdsFormat::Dxt1;
    // When false, EncodeFace makes the top level alone.
    bool bMips = true;
    MipKind mips = MipKind::Colour;
    // One image for a tile or a single sky face, six for a cube; Generate tells a cube by this
    // count.
    std::vector<Image> faces;
};

// One generator and the files it makes at a size.
struct TJob
{
    const char* pszName;
    int nSize;
    std::function<std::vector<TTextureFile>(int)> make;
};

// Takes the image by value and moves it on, so a freshly made one isn't copied. The container and
// bMips keep their defaults, and a caller wanting others changes them afterwards, as the fog map
// does.
TTextureFile Tile(const char* pszName, DdsFormat format, MipKind mips, Image image)
{
    TTextureFile file;
    file.name = pszName;
    file.format = format;
    file.mips = mips;
    file.faces.push_back(std::move(image));
    return file;
}

// Built with push_back because a braced list would copy the file, and its images with it.
std::vector<TTextureFile> One(TTextureFile file)
{
    std::vector<TTextureFile> files;
    files.push_back(std::move(file));
    return files;
}

// Returns seven files: six single-face sky textures and then the environment cube. Generate finds
// the sky faces again by the name pattern used here, so the two must change together.
std::vector<TTextureFile> Sky(int nSize)
{
    std::array<Image, kCubeFaces> faces = MakeSkyFaces(nSize);
    std::vector<TTextureFile> files;
    TTextureFile environment;
    environment.name = "Environment.dds";
    // The shrunk faces must be made before the loop below moves the full-size ones out of the
    // array.
    for (Image& face : ShrinkFaces(faces, nSize / kEnvironmentDivisor))
        environment.faces.push_back(std::move(face));
    for (int f = 0; f < kCubeFaces; ++f)
    {
        TTextureFile file;
        file.name = std::string("Skybox_") + CubeFaceName(f) + ".dds";
        file.bMips = false; // the sky box is drawn at full size and clamped
        file.faces.push_back(std::move(faces[f]));
        files.push_back(std::move(file));
    }
    files.push_back(std::move(environment));
    return files;
}

// The list is built on the first call and shared afterwards. Its order is the order of the written
// files, the probe lines and the cells on the contact sheet. Each size here is the one Generate
// uses; Benchmark passes its own.
const std::vector<TJob>& Jobs()
{
    static const std::vector<TJob> jobs = {
        {"Stone", 512, [](int n) { return One(Tile("Stone.dds", DdsFormat::Dxt1, MipKind::Colour, MakeStone(n))); }},
        {"Brick", 512, [](int n) { return One(Tile("Brick.dds", DdsFormat::Dxt1, MipKind::Colour, MakeBrick(n))); }},
        {"Slate", 512, [](int n) { return One(Tile("Slate.dds", DdsFormat::Dxt1, MipKind::Colour, MakeSlate(n))); }},
        {"Wood", 512, [](int n) { return One(Tile("Wood.dds", DdsFormat::Dxt1, MipKind::Colour, MakeWood(n))); }},
        {"Bark", 512, [](int n) { return One(Tile("Bark.dds", DdsFormat::Dxt1, MipKind::Colour, MakeBark(n))); }},
        {"Leaves", 512, [](int n) { return One(Tile("Leaves.dds", DdsFormat::Dxt5, MipKind::CutOut, MakeLeaves(n))); }},
        {"Grass", 512, [](int n) { return One(Tile("Grass.dds", DdsFormat::Dxt1, MipKind::Colour, MakeGrass(n))); }},
        {"Iron", 256, [](int n) { return One(Tile("Iron.dds", DdsFormat::Dxt1, MipKind::Colour, MakeIron(n))); }},
        {"Glass", 256, [](int n) { return One(Tile("Glass.dds", DdsFormat::Dxt5, MipKind::Colour, MakeGlass(n))); }},
        {"Water_diffuse", 256,
         [](int n) { return One(Tile("Water_diffuse.dds", DdsFormat::Dxt1, MipKind::Colour, MakeWaterDiffuse(n))); }},
        // Ripple normals lose too much in DXT; kept exact.
        {"Water_bump", 256,
         [](int n) { return One(Tile("Water_bump.dds", DdsFormat::A8R8G8B8, MipKind::Normal, MakeWaterBump(n))); }},
        {"fog_map", 256,
         [](int n)
         {
             // The uncompressed format makes EncodeFace keep the pixels as they are, so the sheet
             // and the error figure see what the PNG holds.
             TTextureFile file = Tile("fog_map.png", DdsFormat::A8R8G8B8, MipKind::Colour, MakeFogMap(n));
             file.container = Container::Png;
             // The PNG branch writes only level 0, so further levels would be made for nothing.
             file.bMips = false;
             return One(std::move(file));
         }},
        {"Skybox", 512, Sky},
    };
    return jobs;
}

// One face's levels before and after compression.
struct TEncodedFace
{
    // The three lists run in step: index n is the same mip level in each.
    std::vector<Rgba8Image> levels; // the pixels we meant
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<Rgba8Image> decoded; // what the file gives back
};

// Whatever isn't Dxt5 becomes Dxt1, so A8R8G8B8 has to be dealt with before this is called.
Dxt::Format DxtFormat(DdsFormat format)
{
    return format == DdsFormat::Dxt5 ? Dxt::Format::Dxt5 : Dxt::Format::Dxt1;
}

// Builds the mip chain from the float image, then quantises and packs each level by itself.
// Smaller levels therefore come from the source colours and don't inherit rounding or compression
// loss from the level above. The decoded copy lets Generate measure that loss and show it on the
// sheet.
TEncodedFace EncodeFace(const TTextureFile& file, const Image& face)
{
    TEncodedFace out;
    const std::vector<Image> chain = file.bMips ? MipChain(face, file.mips) : std::vector<Image>{face};
    for (const Image& level : chain)
    {
        Rgba8Image pixels = Quantise(level);
        if (file.format == DdsFormat::A8R8G8B8)
        {
            // A8R8G8B8 lies in memory as blue, green, red, alpha, so red and blue change places:
            // 10 20 30 ff becomes 30 20 10 ff.
            std::vector<uint8_t> bgra(pixels.Bytes.size());
            for (size_t i = 0; i < bgra.size(); i += 4)
            {
                bgra[i] = pixels.Bytes[i + 2];
                bgra[i + 1] = pixels.Bytes[i + 1];
                bgra[i + 2] = pixels.Bytes[i];
                bgra[i + 3] = pixels.Bytes[i + 3];
            }
            out.bytes.push_back(std::move(bgra));
            out.decoded.push_back(pixels);
        }
        else
        {
            out.bytes.push_back(Dxt::Compress(pixels, DxtFormat(file.format)));
            out.decoded.push_back(
                Dxt::Decompress(out.bytes.back().data(), pixels.nWidth, pixels.nHeight, DxtFormat(file.format)));
        }
        // Moved last, since both branches above still read the pixels.
        out.levels.push_back(std::move(pixels));
    }
    return out;
}

// Root mean square over every byte, alpha included. Both images must have the same size and hold
// at least one pixel, or the division has nothing to divide by. One byte in four off by 4 gives
// sqrt(16 / 4) = 2.
double RmsError(const Rgba8Image& a, const Rgba8Image& b)
{
    double fSum = 0;
    for (size_t i = 0; i < a.Bytes.size(); ++i)
    {
        const double d = static_cast<double>(a.Bytes[i]) - b.Bytes[i];
        fSum += d * d;
    }
    return std::sqrt(fSum / static_cast<double>(a.Bytes.size()));
}

// Gives 0 both for an empty file and for one that can't be opened, so the result can't tell the
// two apart.
size_t FileSize(const std::string& path)
{
    FILE* pFile = std::fopen(path.c_str(), "rb");
    if (!pFile)
        return 0;
    std::fseek(pFile, 0, SEEK_END);
    const long nSize = std::ftell(pFile);
    std::fclose(pFile);
    return nSize > 0 ? static_cast<size_t>(nSize) : 0;
}

// Replaces an existing file. A failure is reported here, so callers only need to pass on the
// result.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* pFile = std::fopen(path.c_str(), "wb");
    bool bOk = pFile && std::fwrite(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    // Buffered data may reach the disk only at the close, so a full disk can show up here after
    // fwrite has succeeded.
    if (pFile && std::fclose(pFile) != 0)
        bOk = false;
    if (!bOk)
        std::fprintf(stderr, "texgen: cannot write %s\n", path.c_str());
    return bOk;
}

// Two blocks at the top level and one at a middle level of each face: the
// face, level, block position and its 16 texels as RRGGBBAA.
void AppendProbes(const TTextureFile& file, const std::vector<TEncodedFace>& faces, std::string& text)
{
    // Seeding from the name ties the chosen blocks to the file itself: adding or reordering other
    // jobs doesn't move its probes.
    uint32_t nSeed = 2166136261U; // FNV-1a of the name
    for (const char c : file.name)
        nSeed = (nSeed ^ static_cast<uint8_t>(c)) * 16777619U;
    Random rng(nSeed);
    for (size_t f = 0; f < faces.size(); ++f)
    {
        const std::vector<Rgba8Image>& levels = faces[f].levels;
        // A full chain from 512 has 10 levels, so the middle is level 5, 16 texels wide. With a
        // single level the middle is level 0 again, and a sky face gets three probes from it.
        const size_t nMiddle = levels.size() / 2;
        for (size_t nLevel : {size_t{0}, size_t{0}, nMiddle})
        {
            const Rgba8Image& level = levels[nLevel];
            // A level smaller than one block is left out, so a face may give fewer than three
            // lines.
            if (level.nWidth < 4 || level.nHeight < 4)
                continue;
            // Drawn in whole blocks, so the texel position written out is a multiple of 4 and
            // matches a block of the compressed data.
            const int bx = rng.Below(level.nWidth / 4), by = rng.Below(level.nHeight / 4);
            char line[64];
            std::snprintf(line, sizeof(line), "%s %zu %zu %d %d", file.name.c_str(), f, nLevel, bx * 4, by * 4);
            text += line;
            for (int i = 0; i < 16; ++i)
            {
                // Row by row within the block: i = 6 is column 2 of row 1.
                const uint8_t* p = level.Pixel(bx * 4 + i % 4, by * 4 + i / 4);
                std::snprintf(line, sizeof(line), " %02x%02x%02x%02x", p[0], p[1], p[2], p[3]);
                text += line;
            }
            text += '\n';
        }
    }
}

// A contact sheet of 256-texel cells: the tiles four to a row, then the sky
// as an unfolded cube; translucent tiles over a lamp-lit backdrop.
class ContactSheet
{
public:
    static constexpr int kCell = 256;
    static constexpr int kColumns = 4;

    // The running count fixes the cell: the fifth tile, count 4, lands in column 0 of row 1.
    void AddTile(const Rgba8Image& image, const TColour& backdrop)
    {
        Place(image, static_cast<int>(m_nTiles % kColumns), static_cast<int>(m_nTiles / kColumns), backdrop);
        ++m_nTiles;
    }
    // Held back until Write, because the sky goes below the tiles and their number isn't known
    // before then.
    void AddSkyFace(int nFace, const Rgba8Image& image) { m_SkyFaces.push_back({nFace, image}); }
    bool Write(const std::string& path)
    {
        // Rounds up to whole rows, so the sky starts on a fresh one: 12 tiles take 3 rows, 13 take
        // 4.
        const int nTileRows = static_cast<int>((m_nTiles + kColumns - 1) / kColumns);
        // -X, +Z, +X, -Z in a band; +Y above +Z, -Y below it.
        static const int kColumn[kCubeFaces] = {2, 0, 1, 1, 1, 3};
        // Both tables are indexed by face number, in the order +X, -X, +Y, -Y, +Z, -Z. Face 4 goes
        // to column 1, row 1, the middle of the cross.
        static const int kRow[kCubeFaces] = {1, 1, 0, 2, 1, 1};
        for (const auto& [nFace, image] : m_SkyFaces)
            Place(image, kColumn[nFace], nTileRows + kRow[nFace], {});
        Rgba8Image sheet;
        sheet.nWidth = kColumns * kCell;
        // Place grows the cells by whole rows, so this division leaves no remainder.
        sheet.nHeight = static_cast<int>(m_Cells.size() / kColumns) * kCell;
        sheet.Bytes.assign(static_cast<size_t>(sheet.nWidth) * sheet.nHeight * 4, 0);
        for (size_t c = 0; c < m_Cells.size(); ++c)
        {
            const int cx = static_cast<int>(c % kColumns) * kCell, cy = static_cast<int>(c / kColumns) * kCell;
            const Rgba8Image& cell = m_Cells[c];
            for (int y = 0; y < kCell; ++y)
                for (int x = 0; x < kCell; ++x)
                {
                    uint8_t* p = &sheet.Bytes[(static_cast<size_t>(cy + y) * sheet.nWidth + cx + x) * 4];
                    // Cells that nothing was placed in, such as the corners round the cross, have
                    // no bytes and come out black.
                    if (cell.Bytes.empty())
                        std::memset(p, 0, 3);
                    else
                        std::memcpy(p, cell.Pixel(x, y), 3);
                    p[3] = 255;
                }
        }
        return WritePng(path, sheet);
    }

private:
    // Flattens one image into a cell of its own, growing the grid when needed.
    void Place(const Rgba8Image& image, int nColumn, int nRow, const TColour& backdrop)
    {
        const size_t nIndex = static_cast<size_t>(nRow) * kColumns + nColumn;
        // Grows to the end of the row: row 3, column 1 is index 13 and needs 16 cells.
        if (m_Cells.size() < (nIndex / kColumns + 1) * kColumns)
            m_Cells.resize((nIndex / kColumns + 1) * kColumns);
        Rgba8Image cell;
        cell.nWidth = cell.nHeight = kCell;
        cell.Bytes.resize(static_cast<size_t>(kCell) * kCell * 4);
        // Larger images are thinned by taking every nth texel, without filtering: 512 gives a step
        // of 2. Smaller ones keep step 1 and repeat through the remainder below.
        const int nStep = std::max(1, image.nWidth / kCell);
        for (int y = 0; y < kCell; ++y)
            for (int x = 0; x < kCell; ++x)
            {
                const uint8_t* p = image.Pixel((x * nStep) % image.nWidth, (y * nStep) % image.nHeight);
                // Ordinary alpha blending: 255 shows the texel alone, 0 the backdrop alone. The
                // cell itself ends up opaque.
                const float a = p[3] / 255.0f;
                uint8_t* q = &cell.Bytes[(static_cast<size_t>(y) * kCell + x) * 4];
                q[0] = static_cast<uint8_t>(std::lround(p[0] * a + backdrop.r * 255 * (1 - a)));
                q[1] = static_cast<uint8_t>(std::lround(p[1] * a + backdrop.g * 255 * (1 - a)));
                q[2] = static_cast<uint8_t>(std::lround(p[2] * a + backdrop.b * 255 * (1 - a)));
                q[3] = 255;
            }
        m_Cells[nIndex] = std::move(cell);
    }

    size_t m_nTiles = 0;
    // Face number and pixels, waiting for their place.
    std::vector<std::pair<int, Rgba8Image>> m_SkyFaces;
    // The grid row by row, with kColumns cells to a row.
    std::vector<Rgba8Image> m_Cells;
};

// The container is asked first, because a PNG file also carries a DdsFormat.
const char* FormatName(const TTextureFile& file)
{
    if (file.container == Container::Png)
        return "PNG";
    return file.format == DdsFormat::Dxt1 ? "DXT1" : file.format == DdsFormat::Dxt5 ? "DXT5" : "A8R8G8B8";
}

// Makes, encodes, writes and reports each file in turn, while collecting probes and sheet cells.
// The first failed write ends the run with 1; files written before it stay. The probes and the
// sheet are written last, once every texture has succeeded.
int Generate(const std::string& folder, const std::string& probesPath, const std::string& sheetPath)
{
    std::string probes;
    ContactSheet sheet;
    size_t nTotal = 0;
    const auto started = std::chrono::steady_clock::now();
    for (const TJob& job : Jobs())
    {
        const auto jobStarted = std::chrono::steady_clock::now();
        for (const TTextureFile& file : job.make(job.nSize))
        {
            std::vector<TEncodedFace> faces;
            for (const Image& face : file.faces)
                faces.push_back(EncodeFace(file, face));
            std::vector<uint8_t> bytes;
            if (file.container == Container::Png)
            {
                const std::string path = folder + "/" + file.name;
                if (!WritePng(path, faces[0].levels[0]))
                    return 1;
                // WritePng hands back no bytes, so the buffer is only given the file's length,
                // which is all the totals and the report below need.
                bytes.resize(FileSize(path));
            }
            else
            {
                TDdsTexture dds;
                dds.nWidth = file.faces[0].Width();
                dds.nHeight = file.faces[0].Height();
                dds.format = file.format;
                // The count must agree with what the generator put in: six faces in one file make
                // a cube map.
                dds.bCube = faces.size() == kCubeFaces;
                for (TEncodedFace& face : faces)
                    dds.Faces.push_back(face.bytes);
                bytes = EncodeDds(dds);
                if (!WriteBytes(folder + "/" + file.name, bytes))
                    return 1;
            }
            nTotal += bytes.size();
            AppendProbes(file, faces, probes);
            // True when the name starts with the prefix; rfind from position 0 looks nowhere else.
            const bool bSkyFace = file.name.rfind("Skybox_", 0) == 0;
            if (bSkyFace)
                for (int f = 0; f < kCubeFaces; ++f)
                    if (file.name == std::string("Skybox_") + CubeFaceName(f) + ".dds")
                        sheet.AddSkyFace(f, faces[0].decoded[0]);
            // Takes the single-face tiles and leaves out the environment cube. Dxt5 marks the
            // translucent ones, which get the lamp-coloured backdrop. The sheet uses decoded
            // pixels, so compression damage is visible on it.
            if (!bSkyFace && file.faces.size() == 1)
                sheet.AddTile(faces[0].decoded[0], file.format == DdsFormat::Dxt5 ? Rgb(200, 150, 80) : Rgb(0, 0, 0));
            // The level count and the error describe the first face, and the error only its top
            // level.
            std::printf("texgen: %-20s %4dx%-4d %-8s %2zu levels %s%8zu bytes  rms %.2f\n", file.name.c_str(),
                        file.faces[0].Width(), file.faces[0].Height(), FormatName(file), faces[0].levels.size(),
                        faces.size() > 1 ? "cube " : "     ", bytes.size(),
                        RmsError(faces[0].levels[0], faces[0].decoded[0]));
        }
        // Covers compression and writing too, not just the generator.
        const double fMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - jobStarted).count();
        std::printf("texgen: %s made in %.0f ms\n", job.pszName, fMs);
    }
    const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("texgen: %zu bytes in %.2f s\n", nTotal, fSeconds);
    if (!probesPath.empty() && !WriteBytes(probesPath, std::vector<uint8_t>(probes.begin(), probes.end())))
        return 1;
    if (!sheetPath.empty() && !sheet.Write(sheetPath))
        return 1;
    return 0;
}

// Runs every generator at both sizes, whatever size its job names, and writes no files.
int Benchmark()
{
    std::printf("texgen benchmark: time to make and compress each texture (ms), per texel of its largest level (ns)\n");
    for (const TJob& job : Jobs())
    {
        std::printf("texgen benchmark: %-14s", job.pszName);
        for (int nSize : {256, 512})
        {
            const auto started = std::chrono::steady_clock::now();
            size_t nTexels = 0;
            for (const TTextureFile& file : job.make(nSize))
                for (const Image& face : file.faces)
                {
                    // The result is dropped; the call is here for its time.
                    EncodeFace(file, face);
                    // Counts top levels only, though the time includes the mips. For the sky it
                    // adds the environment faces to the full-size ones.
                    nTexels += static_cast<size_t>(face.Width()) * face.Height();
                }
            const double fMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            // Milliseconds times 1e6 are nanoseconds: 6.55 ms over 65536 texels is about 100 ns
            // each.
            std::printf("  %3d: %7.1f ms %6.0f ns/texel", nSize, fMs, fMs * 1e6 / static_cast<double>(nTexels));
        }
        std::printf("\n");
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    std::string probes, sheet, folder;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Takes effect as soon as it is reached, and the arguments after it are not looked at.
        if (arg == "--benchmark")
            return Benchmark();
        // An option in last place has no value, fails this test and ends in the usage text, since
        // a folder may not start with two dashes.
        if ((arg == "--probes" || arg == "--sheet") && i + 1 < argc)
            (arg == "--probes" ? probes : sheet) = argv[++i];
        else if (folder.empty() && arg.rfind("--", 0) != 0)
            folder = arg;
        else
        {
            // Clearing the folder makes the check below print the usage even when a good folder
            // came first. A second folder ends here as well.
            folder.clear();
            break;
        }
    }
    if (folder.empty())
    {
        std::fprintf(stderr, "usage: texgen [--probes FILE] [--sheet FILE] OUTDIR | texgen --benchmark\n");
        return 2;
    }
    return Generate(folder, probes, sheet);
}
