/*
 * Repairs a parsed scene pack in place and records each repair as a text message. Node keys are
 * mended first, then the meshes of each frame, and only then are the frames compared with the
 * first one, because mending can change vertex counts. Within a mesh the counts are cut before the
 * triangles are judged, since that step reads the index blob by those counts. The message list
 * also carries the result: a mesh counts as unchanged when no message was added for it.
 */
#include "Scene/ScenePackCheck.h"

#include <cmath>

#include "Engine/Utils/Format.h"

using namespace ScenePackLimits;

namespace
{
// Direct3D 9 flexible vertex format bits.
constexpr uint32_t kPositionMask = 0x400E;
// The position kinds are values of one masked field, not separate flags: 0x006 contains the bits
// of both 0x002 and 0x004. They must be compared whole, after masking.
constexpr uint32_t kXyz = 0x002;
constexpr uint32_t kXyzRhw = 0x004;
constexpr uint32_t kXyzB1 = 0x006;
constexpr uint32_t kXyzB2 = 0x008;
constexpr uint32_t kXyzB3 = 0x00A;
constexpr uint32_t kXyzB4 = 0x00C;
constexpr uint32_t kXyzB5 = 0x00E;
constexpr uint32_t kXyzW = 0x4002;
constexpr uint32_t kNormal = 0x010;
constexpr uint32_t kPointSize = 0x020;
constexpr uint32_t kDiffuse = 0x040;
constexpr uint32_t kSpecular = 0x080;
// The field is four bits wide and can say up to 15 sets, more than the eight that a mesh may have.
constexpr uint32_t kTexCountMask = 0xF00;
constexpr uint32_t kTexCountShift = 8;
constexpr uint32_t kLastBetaUByte4 = 0x1000;
constexpr uint32_t kLastBetaColour = 0x8000;
constexpr uint32_t kMaxTextureSets = 8;

std::string Name(const char* pszKind, const std::string& name)
{
    return std::string(pszKind) + " \"" + name + "\"";
}

void Add(std::vector<std::string>& messages, const std::string& item, const std::string& fault)
{
    messages.push_back(item + ": " + fault);
}

// Joins the bytes low one first, whatever the machine's byte order or the blob's alignment: 0x34
// 0x12 gives 0x1234. The caller must ensure that the blob holds index n.
uint16_t IndexAt(const std::string& indices, int32_t n)
{
    const auto* pBytes = reinterpret_cast<const uint8_t*>(indices.data()) + 2 * static_cast<size_t>(n);
    return static_cast<uint16_t>(pBytes[0] | (pBytes[1] << 8));
}

// Counts and blobs go together so that they still agree. The vertex format stays, even a refused
// one.
void EmptyMesh(ScenePack::Mesh& mesh)
{
    mesh.set_numvertices(0);
    mesh.clear_vertices();
    mesh.set_numindices(0);
    mesh.clear_indices();
    mesh.clear_bone();
}

// A mesh that EmptyMesh has cleared passes here, which keeps a second check from reporting its
// refused format again.
bool IsEmptyMesh(const ScenePack::Mesh& mesh)
{
    return mesh.numvertices() == 0 && mesh.vertices().empty() && mesh.numindices() == 0 && mesh.indices().empty() &&
           mesh.bone_size() == 0;
}

// Keeps the triangles whose three corners exist; the indices blob is rewritten
// only when one is dropped.
int32_t DropTrianglesPastEnd(ScenePack::Mesh& mesh)
{
    // Relies on a count that is a multiple of three and within the blob, as CheckScenePackMesh has
    // made it. Example: with 4 vertices and the indices 0 1 2 2 1 5, the second triangle names
    // vertex 5 and goes, leaving 3 indices in 6 bytes.
    const int32_t nIndices = mesh.numindices();
    const int32_t nVertices = mesh.numvertices();
    const std::string& indices = mesh.indices();
    std::string kept;
    int32_t nDropped = 0;
    for (int32_t i = 0; i < nIndices; i += 3)
    {
        const bool bInside = IndexAt(indices, i) < nVertices && IndexAt(indices, i + 1) < nVertices &&
                             IndexAt(indices, i + 2) < nVertices;
        if (bInside)
            kept.append(indices, 2 * static_cast<size_t>(i), 6);
        else
            ++nDropped;
    }
    if (nDropped > 0)
    {
        mesh.set_numindices(static_cast<int32_t>(kept.size() / 2));
        mesh.set_indices(kept);
    }
    return nDropped;
}

bool IsFinite(const ScenePack::Matrix& matrix)
{
    for (const float value : matrix.values())
        if (!std::isfinite(value))
            return false;
    return true;
}

void SetIdentity(ScenePack::Matrix& matrix)
{
    matrix.clear_values();
    // In a 4 by 4 matrix the diagonal lies at 0, 5, 10 and 15, the multiples of 5.
    for (int i = 0; i < kMatrixValues; ++i)
        matrix.add_values(i % 5 == 0 ? 1.0f : 0.0f);
}

// Every key holds 16 finite values (a bad key takes its predecessor's), and
// key times rise (else the node keeps its first key only).
void CheckKeyPath(ScenePack::ObjectProperties& object, const std::string& item, std::vector<std::string>& messages)
{
    auto& frames = *object.mutable_matrixframe();
    for (int k = 0; k < frames.size(); ++k)
    {
        ScenePack::Matrix& matrix = *frames[k].mutable_matrix();
        // Cut before the test below, so a value that is not finite past the sixteenth does not
        // cost the key its matrix.
        if (matrix.values_size() > kMatrixValues)
        {
            Add(messages, item, FormatString("key %d holds %d values; the first 16 are kept", k, matrix.values_size()));
            matrix.mutable_values()->Truncate(kMatrixValues);
        }
        if (matrix.values_size() == kMatrixValues && IsFinite(matrix))
            continue;
        Add(messages, item,
            FormatString("key %d holds %s; it takes %s", k,
                         matrix.values_size() < kMatrixValues ? "fewer than 16 values" : "a value that is not finite",
                         k == 0 ? "the identity" : "the previous key's matrix"));
        // Keys are mended in rising order, so the predecessor copied here is already good; if keys
        // 0 and 1 are both bad, both end up as the identity.
        if (k == 0)
            SetIdentity(matrix);
        else
            matrix = frames[k - 1].matrix();
    }
    for (int k = 1; k < frames.size(); ++k)
    {
        // Equal times fail as well: keys at 0, 100 and 100 ms leave only the one at 0.
        if (frames[k].time() > frames[k - 1].time())
            continue;
        Add(messages, item,
            FormatString("key %d at %d ms does not follow %d ms; only the first of %d keys is kept", k,
                         frames[k].time(), frames[k - 1].time(), frames.size()));
        frames.DeleteSubrange(1, frames.size() - 1);
        // Only key 0 is left now, so there is nothing more to compare.
        break;
    }
}

// Frames after the first must match its meshes one for one (the blend reads
// each frame's vertices with frame 0's counts and layout).
void CheckMeshFrames(ScenePack::GeomObject& object, const std::string& item, std::vector<std::string>& messages)
{
    auto& frames = *object.mutable_meshframe();
    // Every mesh is mended before any frame is compared. A mesh emptied here in frame 2 no longer
    // has frame 0's vertex count, and the loop below then drops that frame.
    for (int f = 0; f < frames.size(); ++f)
        for (int m = 0; m < frames[f].mesh_size(); ++m)
            CheckScenePackMesh(*frames[f].mutable_mesh(m), item + FormatString(" frame %d mesh %d", f, m), messages);
    // Goes backward so that a deletion does not shift the frames still to be visited. Frame 0 is
    // the measure for the others and is not dropped.
    for (int f = frames.size() - 1; f >= 1; --f)
    {
        const ScenePack::MeshFrame& first = frames[0];
        const ScenePack::MeshFrame& frame = frames[f];
        // The mesh counts are compared first; the loop stops at once when they differ, so
        // first.mesh(m) stays in range.
        bool bMatches = frame.mesh_size() == first.mesh_size();
        for (int m = 0; bMatches && m < frame.mesh_size(); ++m)
            bMatches = frame.mesh(m).numvertices() == first.mesh(m).numvertices() &&
                       frame.mesh(m).vertexformat() == first.mesh(m).vertexformat();
        if (bMatches)
            continue;
        Add(messages, item, FormatString("mesh frame %d does not match frame 0's meshes; dropped", f));
        frames.DeleteSubrange(f, 1);
    }
}

void CheckProjection(ScenePack::Camera& camera, const std::string& item, std::vector<std::string>& messages)
{
    ScenePack::Matrix& projection = *camera.mutable_projectionmatrix();
    // Afterwards the matrix holds either 0 or 16 values. Zero means that no projection is given
    // and raises no message, so readers have to test the count.
    const int nValues = projection.values_size();
    if (nValues > kMatrixValues)
    {
        Add(messages, item, FormatString("projection holds %d values; the first 16 are kept", nValues));
        projection.mutable_values()->Truncate(kMatrixValues);
    }
    else if (nValues > 0 && nValues < kMatrixValues)
    {
        Add(messages, item, FormatString("projection holds %d values; ignored", nValues));
        projection.clear_values();
    }
}
} // namespace

// Example: 0x112 is a plain position, a normal and one texture set of two floats, 12 + 12 + 8 = 32
// bytes. The last-beta flags change only how the fifth beta is read, not the size. An unknown
// position kind adds nothing.
uint32_t GetVertexFormatSize(uint32_t nFormat)
{
    uint32_t nSize = 0;
    switch (nFormat & kPositionMask)
    {
    case kXyz: nSize = 12; break;
    case kXyzRhw:
    case kXyzB1:
    case kXyzW: nSize = 16; break;
    case kXyzB2: nSize = 20; break;
    case kXyzB3: nSize = 24; break;
    case kXyzB4: nSize = 28; break;
    case kXyzB5: nSize = 32; break;
    default: break;
    }
    nSize += (nFormat & kNormal) ? 12 : 0;
    nSize += (nFormat & kPointSize) ? 4 : 0;
    nSize += (nFormat & kDiffuse) ? 4 : 0;
    nSize += (nFormat & kSpecular) ? 4 : 0;
    const uint32_t nSets = (nFormat & kTexCountMask) >> kTexCountShift;
    for (uint32_t i = 0; i < nSets; ++i)
    {
        // Two bits per set from bit 16: 0 two floats, 1 three, 2 four, 3 one.
        static constexpr uint32_t kSetBytes[4] = {8, 12, 16, 4};
        // Set 7 uses the top two bits, 30 and 31. For set 8 the shift would be 32, which is
        // undefined for a 32-bit value, hence the fixed 8 bytes.
        nSize += i < kMaxTextureSets ? kSetBytes[(nFormat >> (16 + 2 * i)) & 3] : 8;
    }
    return nSize;
}

bool IsMeshVertexFormatSupported(uint32_t nFormat)
{
    if (((nFormat & kTexCountMask) >> kTexCountShift) > kMaxTextureSets)
        return false;
    const uint32_t nPosition = nFormat & kPositionMask;
    const uint32_t nBeta = nFormat & (kLastBetaUByte4 | kLastBetaColour);
    // 0x112 passes, and so does 0x111C; 0x11C does not, as it lacks the UBYTE4 flag. An accepted
    // format has at least 12 bytes of position, so CheckScenePackMesh never divides by a zero
    // stride.
    return (nPosition == kXyz && nBeta == 0) || (nPosition == kXyzB4 && nBeta == kLastBetaUByte4);
}

bool CheckScenePackMesh(ScenePack::Mesh& mesh, const std::string& item, std::vector<std::string>& messages)
{
    const size_t nBefore = messages.size();
    const auto nFormat = static_cast<uint32_t>(mesh.vertexformat());
    // A negative vertex count passes this test and is set to 0 further down.
    if (!IsMeshVertexFormatSupported(nFormat) || mesh.numvertices() > kMaxMeshVertices)
    {
        if (!IsEmptyMesh(mesh))
        {
            Add(messages, item,
                IsMeshVertexFormatSupported(nFormat)
                    ? FormatString("%d vertices are more than 16-bit indices reach; emptied", mesh.numvertices())
                    : FormatString("vertex format 0x%X is not supported; emptied", nFormat));
            EmptyMesh(mesh);
        }
        return messages.size() == nBefore;
    }

    const uint32_t nStride = GetVertexFormatSize(nFormat);
    // Example: 100 bytes at a stride of 32 hold 3 whole vertices, so a count of 4 is cut to 3. The
    // spare bytes stay in the blob; a count lower than what is held is left alone.
    const auto nHeld = static_cast<int32_t>(mesh.vertices().size() / nStride);
    if (mesh.numvertices() < 0 || mesh.numvertices() > nHeld)
    {
        const int32_t nCut = mesh.numvertices() < 0 ? 0 : nHeld;
        Add(messages, item,
            FormatString("%d vertices but %zu bytes hold %d of %u bytes; cut to %d", mesh.numvertices(),
                         mesh.vertices().size(), nHeld, nStride, nCut));
        mesh.set_numvertices(nCut);
    }

    const auto nIndicesHeld = static_cast<int32_t>(mesh.indices().size() / 2);
    const int32_t nIndices = mesh.numindices();
    // Example: 8 indices are claimed and 14 bytes hold 7, so 7 / 3 * 3 leaves 6, two whole
    // triangles.
    const int32_t nWhole = nIndices < 0 ? 0 : (nIndices > nIndicesHeld ? nIndicesHeld : nIndices) / 3 * 3;
    if (nWhole != nIndices)
    {
        Add(messages, item,
            FormatString("%d indices but %zu bytes hold %d; cut to %d", nIndices, mesh.indices().size(), nIndicesHeld,
                         nWhole));
        mesh.set_numindices(nWhole);
    }
    // Has to follow both cuts: it compares with the final vertex count and reads the blob up to
    // the final index count. With no vertices left, every triangle goes.
    if (const int32_t nDropped = DropTrianglesPastEnd(mesh))
        Add(messages, item,
            FormatString("%d triangles name a vertex past the last of %d; dropped", nDropped, mesh.numvertices()));

    auto& bones = *mesh.mutable_bone();
    // Backward, because each deletion moves the later bones down by one.
    for (int b = bones.size() - 1; b >= 0; --b)
    {
        if (bones[b].index() >= 0 && bones[b].index() < kMaxBoneSlots)
            continue;
        Add(messages, item,
            "bone \"" + bones[b].name() +
                FormatString("\" has slot %d, outside 0 to %d; dropped", bones[b].index(), kMaxBoneSlots - 1));
        bones.DeleteSubrange(b, 1);
    }
    return messages.size() == nBefore;
}

void ValidateScenePack(ScenePack::Scene& scene, std::vector<std::string>& messages)
{
    for (ScenePack::GeomObject& object : *scene.mutable_geomobject())
    {
        const std::string item = Name("geometry object", object.object().name());
        CheckKeyPath(*object.mutable_object(), item, messages);
        CheckMeshFrames(object, item, messages);
    }
    // Lights have only their node keys to check; geometry objects also have meshes, and cameras a
    // projection.
    for (ScenePack::Light& light : *scene.mutable_light())
        CheckKeyPath(*light.mutable_object(), Name("light", light.object().name()), messages);
    for (ScenePack::Camera& camera : *scene.mutable_camera())
    {
        const std::string item = Name("camera", camera.object().name());
        CheckKeyPath(*camera.mutable_object(), item, messages);
        CheckProjection(camera, item, messages);
    }
}
