// packfuzz: feeds mutated scene packs to the parse and the check, built
// under the sanitizers, and tests what the check leaves behind.
//
//   packfuzz <iterations> <seed> <corpus folder or -> <pack>...
//
// Every kept item must meet the check's promises, and a second check must
// add nothing. With a corpus folder, the first 200 mutations are also
// written there for the Windows build to parse. Exits 1 on a broken promise.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include "PackMutator.h"
#include "Scene/Geometry/MorphVertices.h"
#include "Engine/Scene/KeySlotTable.h"
#include "Scene/ScenePackCheck.h"
#include "Scene/ScenePackParse.h"
#include "Scene/StorageFileInputStream.h"

using namespace PackFuzz;
using namespace ScenePackLimits;

namespace
{
// Also keeps the number in the file name to three digits, mutant000.pack to mutant199.pack.
constexpr int kCorpusSize = 200;

// A storage file over bytes in memory, as the Windows build's memory files.
class CBytesFile : public Storage::IStorageFile
{
public:
    // Keeps a reference, not a copy: the bytes must outlive the file object.
    explicit CBytesFile(const std::string& bytes) : m_Bytes(bytes) {}
    int32_t GetSize() override { return int32_t(m_Bytes.size()); }
    // A read past the end gives what is left, fills the rest with zeros and returns false. With 10
    // bytes, the position at 8 and 4 asked for, it copies 2, zeroes 2 and stops at position 10.
    bool Read(void* pBuffer, int32_t nSize) override
    {
        auto* pOut = static_cast<char*>(pBuffer);
        const int32_t nHave = std::max(0, std::min(nSize, GetSize() - m_nPosition));
        std::copy_n(m_Bytes.data() + m_nPosition, nHave, pOut);
        std::fill(pOut + nHave, pOut + nSize, 0);
        m_nPosition += nHave;
        return nHave == nSize;
    }
    int32_t GetPosition() override { return m_nPosition; }
    // Clamping to the range 0 to GetSize() keeps the pointer and the remaining count in Read valid
    // for whatever offset the caller gives.
    void SetPosition(int32_t nOffset) override { m_nPosition = std::max(0, std::min(nOffset, GetSize())); }
    const void* GetData(int32_t) override { return nullptr; }
    void ReleaseData() override {}

private:
    const std::string& m_Bytes;
    int32_t m_nPosition = 0;
};

// Both the number of values and their finiteness count: one NaN or infinity fails the matrix.
bool MatrixOk(const ScenePack::Matrix& m)
{
    if (m.values_size() != kMatrixValues)
        return false;
    for (const float v : m.values())
        if (!std::isfinite(v))
            return false;
    return true;
}

// What the scene build makes of a checked node's key path: a slot table of
// a size the path accounts for, naming keys it has.
void CheckKeyTable(const ScenePack::ObjectProperties& object, std::vector<std::string>& broken)
{
    // Builds the table from the node's own key times and end time, just as they stand after the
    // check.
    std::vector<int32_t> times;
    for (const auto& frame : object.matrixframe())
        times.push_back(frame.time());
    KeySlotTable table;
    float fSlotMs = 0.0f;
    std::vector<float> keyTimes;
    KeySlotTable::Build(times, object.animtimeend(), table, fSlotMs, keyTimes);
    // The allowed size is a fixed floor plus a share for each key, so a long path with few keys
    // cannot ask for a huge table. The product is made in 64 bits.
    const int64_t nBound = KeySlotTable::kDenseSlotsFloor + KeySlotTable::kDenseSlotsPerKey * int64_t(times.size());
    if (int64_t(table.GetDenseTable().size()) > nBound)
        broken.push_back(object.name() + ": key slot table past its bound");
    // Samples the first, middle and last slot and the one just past the end, where a lookup must
    // still name a real key. With no key times at all, only key 0 is accepted.
    const int64_t nLast = table.GetSlotCount() - 1;
    for (const int64_t nSlot : {int64_t(0), nLast / 2, nLast, nLast + 1})
        if (table.GetKey(nSlot) < 0 || size_t(table.GetKey(nSlot)) >= std::max<size_t>(1, keyTimes.size()))
            broken.push_back(object.name() + ": key slot names no key");
}

// The check's promises, one failure text per broken one.
void CheckPromises(const ScenePack::Scene& scene, std::vector<std::string>& broken)
{
    // Geometry, lights and cameras share these node properties, so the same tests serve all three.
    const auto node = [&](const ScenePack::ObjectProperties& object)
    {
        CheckKeyTable(object, broken);
        for (int k = 0; k < object.matrixframe_size(); ++k)
        {
            if (!MatrixOk(object.matrixframe(k).matrix()))
                broken.push_back(object.name() + ": key matrix");
            // Times must rise strictly: 0, 33, 33 fails at the third key.
            if (k > 0 && object.matrixframe(k).time() <= object.matrixframe(k - 1).time())
                broken.push_back(object.name() + ": key times");
        }
    };
    for (const auto& object : scene.geomobject())
    {
        node(object.object());
        for (const auto& frame : object.meshframe())
        {
            // An object of several frames keeps each mesh's morph vertices.
            if (object.meshframe_size() >= 2)
                for (const auto& mesh : frame.mesh())
                    if (ReadMorphVertices(mesh).size() > size_t(std::max(0, mesh.numvertices())))
                        broken.push_back(object.object().name() + ": morph vertices past the count");
            // The first frame is the measure for all the others; compared with itself it passes.
            if (frame.mesh_size() != object.meshframe(0).mesh_size())
                broken.push_back(object.object().name() + ": mesh frame count");
            for (int m = 0; m < frame.mesh_size(); ++m)
            {
                const ScenePack::Mesh& mesh = frame.mesh(m);
                const auto nFormat = uint32_t(mesh.vertexformat());
                const int64_t nStride = GetVertexFormatSize(nFormat);
                // A mesh may keep an unsupported format once it has neither vertices nor indices,
                // as there is then nothing to read by that format.
                const bool bEmpty = mesh.numvertices() == 0 && mesh.numindices() == 0;
                if (!IsMeshVertexFormatSupported(nFormat) && !bEmpty)
                    broken.push_back(object.object().name() + ": refused format kept");
                // The stored bytes must hold every vertex the count claims. Both sides are 64-bit,
                // because a count near the int32_t limit times the stride would overflow 32 bits
                // and could look small enough.
                if (mesh.numvertices() < 0 || mesh.numvertices() > kMaxMeshVertices ||
                    int64_t(mesh.numvertices()) * nStride > int64_t(mesh.vertices().size()))
                    broken.push_back(object.object().name() + ": vertex count");
                // Indices come as whole triangles of two-byte values. The loop in the else branch
                // relies on this test: it reads 2 * numindices bytes without looking at the size
                // again.
                if (mesh.numindices() < 0 || mesh.numindices() % 3 ||
                    int64_t(mesh.numindices()) * 2 > int64_t(mesh.indices().size()))
                    broken.push_back(object.object().name() + ": index count");
                else
                    for (int i = 0; i < mesh.numindices(); ++i)
                    {
                        // The index is put together from single bytes, low one first, so neither
                        // alignment nor the host's byte order matters. Bytes 05 01 give 5 + 256 =
                        // 261. They are read as unsigned, since a signed char above 7F would turn
                        // negative.
                        const auto* p = reinterpret_cast<const uint8_t*>(mesh.indices().data()) + 2 * i;
                        if ((p[0] | (p[1] << 8)) >= mesh.numvertices())
                        {
                            // One message for the mesh is enough, so the loop stops at the first
                            // bad index.
                            broken.push_back(object.object().name() + ": index past the vertices");
                            break;
                        }
                    }
                for (const auto& bone : mesh.bone())
                    if (bone.index() < 0 || bone.index() >= kMaxBoneSlots)
                        broken.push_back(object.object().name() + ": bone slot");
                const auto& first = object.meshframe(0);
                // The bound on m comes first because a frame may hold more meshes than the first
                // one; that was reported above, and first.mesh(m) must not be read then.
                if (m < first.mesh_size() && (mesh.numvertices() != first.mesh(m).numvertices() ||
                                              mesh.vertexformat() != first.mesh(m).vertexformat()))
                    broken.push_back(object.object().name() + ": mesh frame vertices");
            }
        }
    }
    for (const auto& light : scene.light())
        node(light.object());
    for (const auto& camera : scene.camera())
    {
        node(camera.object());
        // A camera may have no projection at all, but not a partial one.
        const int n = camera.projectionmatrix().values_size();
        if (n != 0 && n != kMatrixValues)
            broken.push_back(camera.object().name() + ": projection");
    }
}

// A file that cannot be opened gives an empty string, which main takes as unreadable.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 5)
    {
        std::cerr << "usage: packfuzz <iterations> <seed> <corpus folder or -> <pack>...\n";
        return 2;
    }
    const long nIterations = std::stol(argv[1]);
    CRandom random(std::stoull(argv[2]));
    const std::string corpus = argv[3];
    std::vector<std::string> packs;
    for (int i = 4; i < argc; ++i)
    {
        packs.push_back(ReadFile(argv[i]));
        // Refusing empty packs also keeps the division by the size below valid.
        if (packs.back().empty())
        {
            std::cerr << "packfuzz: cannot read " << argv[i] << "\n";
            return 2;
        }
    }

    // Small packs are picked more often, so that large ones do not set the pace.
    std::vector<double> weights;
    // Each entry holds the running sum of 1 / size. Packs of 100 and 300 bytes give 0.01 and about
    // 0.0133, so the smaller is picked three times in four.
    double fTotal = 0;
    for (const std::string& pack : packs)
        weights.push_back(fTotal += 1.0 / double(pack.size()));
    const auto pick = [&]
    {
        // Dividing a 32-bit draw by 2 to the 32nd gives a fraction below one, which is scaled to
        // the total. The first running sum above it decides, and the bound on i keeps the last
        // pack as the fallback.
        const double f = fTotal * double(random.Next()) / 4294967296.0;
        size_t i = 0;
        while (i + 1 < weights.size() && weights[i] <= f)
            ++i;
        return i;
    };

    std::map<std::string, long> tried, parsed, mended;
    long nBroken = 0;
    for (long n = 0; n < nIterations; ++n)
    {
        const auto mutation = Mutation(random.Below(uint32_t(Mutation::Count)));
        std::string bytes = packs[pick()];
        // Three times in four the pack is mutated once, otherwise one to three times, always by
        // the same kind. Each pass works on the bytes the last one left.
        for (uint32_t k = 1 + (random.Below(4) == 0 ? random.Below(3) : 0); k > 0; --k)
            bytes = Mutate(bytes, mutation, random);
        // The temporary stream is closed at the end of its statement, before the parse, so a
        // mutant that brings the program down is already in the folder.
        if (corpus != "-" && n < kCorpusSize)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "/mutant%03ld.pack", n);
            std::ofstream(corpus + name, std::ios::binary) << bytes;
        }

        ScenePack::Scene scene;
        bool bParsed;
        // Every fourth mutant goes through the storage file stream and the rest through protobuf's
        // array stream, so both ways of feeding the parser are covered.
        if (n % 4 == 0)
        {
            CBytesFile file(bytes);
            StorageFileInputStream stream(file);
            bParsed = ParseScenePack(stream, scene);
        }
        else
        {
            google::protobuf::io::ArrayInputStream stream(bytes.data(), int(bytes.size()));
            bParsed = ParseScenePack(stream, scene);
        }
        std::vector<std::string> messages;
        // The check runs even when the parse failed: whatever part of the scene was filled in by
        // then must meet the promises too. bParsed is only counted.
        ValidateScenePack(scene, messages);
        std::vector<std::string> broken, again;
        // This must come before the second check, which could otherwise mend what the first one
        // missed and hide it.
        CheckPromises(scene, broken);
        ValidateScenePack(scene, again);
        for (const std::string& line : again)
            broken.push_back("second check: " + line);
        const std::string name = MutationName(mutation);
        ++tried[name];
        // The bool adds 0 or 1. These lines also create the entries of all three maps together, so
        // the table at the end finds each name in each.
        parsed[name] += bParsed;
        mended[name] += !messages.empty();
        if (!broken.empty())
        {
            ++nBroken;
            // Only the first broken promise is printed for a mutation, which counts once however
            // many there are.
            std::cerr << "packfuzz: mutation " << n << " (" << name << "): " << broken.front() << "\n";
        }
    }
    for (const auto& [name, nTried] : tried)
        std::printf("%-13s %6ld tried, %6ld parsed, %6ld mended\n", name.c_str(), nTried, parsed[name], mended[name]);
    std::printf("packfuzz: %ld mutations, %ld broke a promise\n", nIterations, nBroken);
    return nBroken ? 1 : 0;
}
