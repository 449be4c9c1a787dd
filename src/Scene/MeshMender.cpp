#include "Scene/MeshMender.h"

#include "Engine/Utils/Log.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace
{
// Cosines: face vectors up to 90 degrees apart are averaged.
constexpr float kTangentThreshold = 0.0f;
constexpr float kBinormalThreshold = 0.0f;

constexpr uint32_t kNone = UINT32_MAX;

// Up to this many triangles at a position, neighbours are found by pairs.
constexpr size_t kFewTriangles = 8;

// The corner pairs of a triangle's three edges.
constexpr unsigned kEdgeEnds[3][2] = {{1, 0}, {0, 2}, {2, 1}};

enum FaceKind : unsigned
{
    kTangent = 0,
    kBinormal = 1
};

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

float Length(const D3DXVECTOR3& v)
{
    return sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return D3DXVECTOR3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

bool IsFinite(const D3DXVECTOR3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A vector not longer than FLT_EPSILON stays as it is.
D3DXVECTOR3 SafeNormalize(const D3DXVECTOR3& v)
{
    const float length = Length(v);
    if (length > FLT_EPSILON)
        return D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
    return v;
}

uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

// Positions are keys by their bit patterns once -0.0 is made +0.0, so keys
// are equal exactly when the coordinates compare equal (NaN never gets one).
struct PositionKey
{
    uint32_t x, y, z;

    bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
    uint64_t Hash() const { return Mix(((uint64_t(x) << 32) | y) ^ Mix(uint64_t(z) * 0x9e3779b97f4a7c15ULL)); }
};

uint32_t CanonicalBits(float f)
{
    if (f == 0.0f)
        f = 0.0f;
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Position ids in the order positions are added: open addressing with
// linear probing, sized once for the most positions a run can meet.
class PositionTable
{
public:
    explicit PositionTable(size_t maxKeys)
    {
        size_t capacity = 16;
        while (capacity < maxKeys * 2)
            capacity *= 2;
        m_Slots.assign(capacity, kNone);
        m_Keys.reserve(maxKeys);
    }

    uint32_t FindOrAdd(const PositionKey& key)
    {
        const size_t mask = m_Slots.size() - 1;
        for (size_t slot = size_t(key.Hash()) & mask;; slot = (slot + 1) & mask)
        {
            const uint32_t id = m_Slots[slot];
            if (id == kNone)
            {
                m_Slots[slot] = uint32_t(m_Keys.size());
                m_Keys.push_back(key);
                return m_Slots[slot];
            }
            if (m_Keys[id] == key)
                return id;
        }
    }

    size_t Size() const { return m_Keys.size(); }

private:
    std::vector<uint32_t> m_Slots;
    std::vector<PositionKey> m_Keys;
};

// Lists of triangle numbers per position id.
struct TriangleLists
{
    std::vector<uint32_t> start; // size ids + 1
    std::vector<uint32_t> triangles;

    const uint32_t* Begin(uint32_t id) const { return triangles.data() + start[id]; }
    const uint32_t* End(uint32_t id) const { return triangles.data() + start[id + 1]; }
    uint32_t Size(uint32_t id) const { return start[id + 1] - start[id]; }
};

struct FaceVector
{
    D3DXVECTOR3 sum;  // as computed, summed into groups
    D3DXVECTOR3 unit; // normalised, compared between triangles
};

struct MenderTriangle
{
    uint32_t corners[3];  // vertex indices, moved to duplicates
    uint32_t position[3]; // position id of each corner, kNone for NaN
    FaceVector face[2];   // by FaceKind
    bool valid;           // every corner names an input vertex
};

// One run of the mender: the tables live as long as the call.
class MenderRun
{
public:
    MenderRun(std::vector<TangentVertex>& vertices, std::vector<uint32_t>& indices, std::vector<uint32_t>& mapping)
        : m_Vertices(vertices), m_Indices(indices), m_Mapping(mapping), m_InputVertexCount(uint32_t(vertices.size()))
    {
    }

    void Run()
    {
        m_Mapping.clear();
        m_Mapping.reserve(m_Vertices.size());
        for (uint32_t i = 0; i < m_InputVertexCount; ++i)
            m_Mapping.push_back(i);

        BuildTriangleTable();
        BuildPositionTable();

        m_Claimed.assign(m_Vertices.size(), 0);
        m_RemapGroup.assign(m_Vertices.size(), 0);
        m_RemapTo.assign(m_Vertices.size(), 0);
        m_LocalIndex.assign(m_Triangles.size(), kNone);
        for (uint32_t position = 0; position < m_PositionCount; ++position)
            SmoothPosition(position);

        WriteBackIndices();
        OrthogonalizeFrames();
    }

private:
    void BuildTriangleTable()
    {
        const size_t count = m_Indices.size() / 3;
        m_Triangles.resize(count);
        size_t invalid = 0;
        for (size_t k = 0; k < count; ++k)
        {
            MenderTriangle& tri = m_Triangles[k];
            tri.valid = true;
            for (unsigned c = 0; c < 3; ++c)
            {
                tri.corners[c] = m_Indices[3 * k + c];
                tri.position[c] = kNone;
                tri.valid = tri.valid && tri.corners[c] < m_InputVertexCount;
            }
            if (tri.valid)
                ComputeFaceVectors(tri);
            else
                ++invalid;
        }
        if (invalid != 0)
            g_Log.Printf("MeshMender::MendTangents: %zu of %zu triangles name vertices past the %u given; "
                         "they keep their corners\n",
                         invalid, count, unsigned(m_InputVertexCount));
    }

    void ComputeFaceVectors(MenderTriangle& tri) const
    {
        const TangentVertex& v0 = m_Vertices[tri.corners[0]];
        const TangentVertex& v1 = m_Vertices[tri.corners[1]];
        const TangentVertex& v2 = m_Vertices[tri.corners[2]];
        const D3DXVECTOR3 e1 = v1.position - v0.position;
        const D3DXVECTOR3 e2 = v2.position - v0.position;
        const float ds1 = v1.s - v0.s;
        const float dt1 = v1.t - v0.t;
        const float ds2 = v2.s - v0.s;
        const float dt2 = v2.t - v0.t;
        const float r = 1.0f / (ds1 * dt2 - ds2 * dt1);
        D3DXVECTOR3 tangent = (e1 * dt2 - e2 * dt1) * r;
        D3DXVECTOR3 binormal = (e2 * ds1 - e1 * ds2) * r;
        // Zero texture area (or non-finite input) gives no direction; a zero
        // vector joins any group without changing its sum.
        if (!IsFinite(tangent))
            tangent = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        if (!IsFinite(binormal))
            binormal = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        tri.face[kTangent] = FaceVector{tangent, SafeNormalize(tangent)};
        tri.face[kBinormal] = FaceVector{binormal, SafeNormalize(binormal)};
    }

    // Ids in the order positions are first met, corner by corner.
    void BuildPositionTable()
    {
        PositionTable table(m_InputVertexCount);
        constexpr uint32_t kUnseen = kNone - 1;
        std::vector<uint32_t> vertexPosition(m_InputVertexCount, kUnseen);
        for (MenderTriangle& tri : m_Triangles)
        {
            if (!tri.valid)
                continue;
            for (unsigned c = 0; c < 3; ++c)
            {
                const uint32_t v = tri.corners[c];
                if (vertexPosition[v] == kUnseen)
                {
                    const D3DXVECTOR3& p = m_Vertices[v].position;
                    vertexPosition[v] =
                        std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)
                            ? kNone
                            : table.FindOrAdd(PositionKey{CanonicalBits(p.x), CanonicalBits(p.y), CanonicalBits(p.z)});
                }
                tri.position[c] = vertexPosition[v];
            }
        }
        m_PositionCount = uint32_t(table.Size());
        FillPositionLists();
    }

    // For each position, the triangles with a corner there, once per corner,
    // in triangle order.
    void FillPositionLists()
    {
        TriangleLists& lists = m_PositionTriangles;
        lists.start.assign(size_t(m_PositionCount) + 1, 0);
        for (const MenderTriangle& tri : m_Triangles)
            for (const uint32_t id : tri.position)
                if (id != kNone)
                    ++lists.start[id + 1];
        for (uint32_t id = 0; id < m_PositionCount; ++id)
            lists.start[id + 1] += lists.start[id];
        lists.triangles.resize(lists.start[m_PositionCount]);
        std::vector<uint32_t> fill(lists.start.begin(), lists.start.end() - 1);
        for (uint32_t k = 0; k < uint32_t(m_Triangles.size()); ++k)
            for (const uint32_t id : m_Triangles[k].position)
                if (id != kNone)
                    lists.triangles[fill[id]++] = k;
    }

    void SmoothPosition(uint32_t position)
    {
        // Triangles at the position, each once, in triangle order.
        m_Local.clear();
        for (const uint32_t* p = m_PositionTriangles.Begin(position); p != m_PositionTriangles.End(position); ++p)
        {
            if (m_Local.empty() || m_Local.back() != *p)
            {
                m_LocalIndex[*p] = uint32_t(m_Local.size());
                m_Local.push_back(*p);
            }
        }
        m_Neighbours.resize(m_Local.size());
        if (m_Local.size() <= kFewTriangles)
            FindNeighboursAmongFew(position);
        else
            for (size_t i = 0; i < m_Local.size(); ++i)
                FindNeighbours(m_Local[i], position, m_Neighbours[i]);

        SmoothKind(position, kTangent, kTangentThreshold);
        SmoothKind(position, kBinormal, kBinormalThreshold);
    }

    unsigned CornersAt(const MenderTriangle& tri, uint32_t position) const
    {
        return unsigned(tri.position[0] == position) + unsigned(tri.position[1] == position) +
               unsigned(tri.position[2] == position);
    }

    // Neighbours at a position met by few triangles, by pairs. Two triangles
    // at the position share an edge that ends there exactly when they share
    // another corner position, or both have two corners at the position.
    void FindNeighboursAmongFew(uint32_t position)
    {
        const size_t count = m_Local.size();
        struct Corners
        {
            uint32_t others[2]; // corner positions other than this one
            unsigned here;      // corners at this position
        };
        Corners corners[kFewTriangles];
        for (size_t i = 0; i < count; ++i)
        {
            const MenderTriangle& tri = m_Triangles[m_Local[i]];
            Corners& c = corners[i];
            c.others[0] = c.others[1] = kNone;
            c.here = 0;
            unsigned others = 0;
            for (const uint32_t p : tri.position)
            {
                if (p == position)
                    ++c.here;
                else if (p != kNone)
                    c.others[others++] = p;
            }
        }
        for (size_t i = 0; i < count; ++i)
        {
            const Corners& t = corners[i];
            std::array<uint32_t, 2>& found = m_Neighbours[i];
            found[0] = found[1] = kNone;
            unsigned taken = 0;
            for (size_t j = 0; j < count && taken < 2; ++j)
            {
                const Corners& u = corners[j];
                const bool shares =
                    j != i && ((t.here >= 2 && u.here >= 2) ||
                               (t.others[0] != kNone && (t.others[0] == u.others[0] || t.others[0] == u.others[1])) ||
                               (t.others[1] != kNone && (t.others[1] == u.others[0] || t.others[1] == u.others[1])));
                if (!shares)
                    continue;
                found[taken++] = uint32_t(j);
                if (taken < 2 && u.here >= 2)
                    found[taken++] = uint32_t(j);
            }
        }
    }

    // Triangles that share the edge from `position` to `other`, in
    // triangle order, read from the shorter of the two positions' lists.
    struct EdgeStream
    {
        const uint32_t* cursor;
        const uint32_t* end;
        uint32_t other;
    };

    bool SharesEdge(uint32_t triangle, uint32_t position, uint32_t other) const
    {
        if (other == position)
            return CornersAt(m_Triangles[triangle], position) >= 2;
        return CornersAt(m_Triangles[triangle], position) != 0 && CornersAt(m_Triangles[triangle], other) != 0;
    }

    void SkipToEdge(EdgeStream& stream, uint32_t position) const
    {
        while (stream.cursor != stream.end && !SharesEdge(*stream.cursor, position, stream.other))
            ++stream.cursor;
    }

    // The first two entries of the position's triangle list, other than `t`,
    // that share an edge with it. A triangle with two corners at the position
    // is listed twice and can so be both. Any such triangle also shares one
    // of t's edges that end at the position, so only those edges are read.
    void FindNeighbours(uint32_t t, uint32_t position, std::array<uint32_t, 2>& found) const
    {
        found[0] = found[1] = kNone;
        const MenderTriangle& tri = m_Triangles[t];
        EdgeStream streams[3];
        unsigned count = 0;
        for (const auto& ends : kEdgeEnds)
        {
            const uint32_t a = tri.position[ends[0]];
            const uint32_t b = tri.position[ends[1]];
            if (a == kNone || b == kNone || (a != position && b != position))
                continue;
            const uint32_t other = a == position ? b : a;
            bool repeated = false;
            for (unsigned i = 0; i < count; ++i)
                repeated = repeated || streams[i].other == other;
            if (repeated)
                continue;
            const uint32_t shorter =
                m_PositionTriangles.Size(other) < m_PositionTriangles.Size(position) ? other : position;
            streams[count] = EdgeStream{m_PositionTriangles.Begin(shorter), m_PositionTriangles.End(shorter), other};
            SkipToEdge(streams[count], position);
            ++count;
        }

        unsigned taken = 0;
        uint32_t last = kNone;
        while (taken < 2)
        {
            uint32_t next = kNone;
            for (unsigned i = 0; i < count; ++i)
                if (streams[i].cursor != streams[i].end && (next == kNone || *streams[i].cursor < next))
                    next = *streams[i].cursor;
            if (next == kNone)
                break;
            for (unsigned i = 0; i < count; ++i)
                if (streams[i].cursor != streams[i].end && *streams[i].cursor == next)
                {
                    ++streams[i].cursor;
                    SkipToEdge(streams[i], position);
                }
            if (next == t || next == last)
                continue;
            last = next;
            found[taken++] = m_LocalIndex[next];
            if (taken < 2 && CornersAt(m_Triangles[next], position) >= 2)
                found[taken++] = m_LocalIndex[next];
        }
    }

    bool CanSmooth(uint32_t first, uint32_t second, FaceKind kind, float threshold) const
    {
        const FaceVector& a = m_Triangles[m_Local[first]].face[kind];
        const FaceVector& b = m_Triangles[m_Local[second]].face[kind];
        if (Dot(a.unit, b.unit) >= threshold)
            return true;
        const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
        return a.unit == zero && b.unit == zero;
    }

    void AppendToGroup(uint32_t group, uint32_t local)
    {
        const uint32_t node = uint32_t(m_GroupNodes.size());
        m_GroupNodes.push_back(GroupNode{local, kNone});
        if (m_Groups[group].last == kNone)
            m_Groups[group].first = node;
        else
            m_GroupNodes[m_Groups[group].last].next = node;
        m_Groups[group].last = node;
    }

    // Grows groups over the triangles at one position, depth first from
    // neighbour 1 then neighbour 2, with an explicit stack: a fan of many
    // triangles goes as deep as it is wide.
    void GrowSmoothingGroups(FaceKind kind, float threshold)
    {
        // A triangle is visited once it has a group.
        const size_t count = m_Local.size();
        m_Group.assign(count, kNone);
        m_Groups.clear();
        m_GroupNodes.clear();
        for (uint32_t root = 0; root < count; ++root)
        {
            if (m_Group[root] != kNone)
                continue;
            m_Stack.assign(1, root);
            while (!m_Stack.empty())
            {
                const uint32_t t = m_Stack.back();
                m_Stack.pop_back();
                if (t == kNone || m_Group[t] != kNone)
                    continue;
                for (const uint32_t neighbour : m_Neighbours[t])
                {
                    if (neighbour != kNone && m_Group[neighbour] != kNone && CanSmooth(t, neighbour, kind, threshold))
                    {
                        AppendToGroup(m_Group[neighbour], t);
                        m_Group[t] = m_Group[neighbour];
                    }
                }
                if (m_Group[t] == kNone)
                {
                    m_Group[t] = uint32_t(m_Groups.size());
                    m_Groups.push_back(Group{kNone, kNone});
                    AppendToGroup(m_Group[t], t);
                }
                m_Stack.push_back(m_Neighbours[t][1]);
                m_Stack.push_back(m_Neighbours[t][0]);
            }
        }
    }

    void SmoothKind(uint32_t position, FaceKind kind, float threshold)
    {
        GrowSmoothingGroups(kind, threshold);

        // The first group to reach a vertex keeps it; a later group at this
        // position that reaches it gets its own copy.
        ++m_ClaimSerial;
        for (const Group& group : m_Groups)
        {
            D3DXVECTOR3 sum(0.0f, 0.0f, 0.0f);
            for (uint32_t node = group.first; node != kNone; node = m_GroupNodes[node].next)
                sum += m_Triangles[m_Local[m_GroupNodes[node].local]].face[kind].sum;
            const D3DXVECTOR3 vector = SafeNormalize(sum);

            ++m_GroupSerial;
            m_Touched.clear();
            for (uint32_t node = group.first; node != kNone; node = m_GroupNodes[node].next)
            {
                MenderTriangle& tri = m_Triangles[m_Local[m_GroupNodes[node].local]];
                for (unsigned c = 0; c < 3; ++c)
                {
                    if (tri.position[c] != position)
                        continue;
                    uint32_t v = tri.corners[c];
                    // A copy made earlier in this group replaces v in all of
                    // the group's triangles; applied as their corners come up.
                    if (m_RemapGroup[v] == m_GroupSerial)
                        v = tri.corners[c] = m_RemapTo[v];
                    if (m_Claimed[v] != m_ClaimSerial)
                        SetVector(m_Vertices[v], kind, vector);
                    else
                        v = tri.corners[c] = Duplicate(v, kind, vector);
                    m_Touched.push_back(v);
                }
            }
            for (const uint32_t v : m_Touched)
                m_Claimed[v] = m_ClaimSerial;
        }
    }

    static void SetVector(TangentVertex& vertex, FaceKind kind, const D3DXVECTOR3& vector)
    {
        if (kind == kTangent)
        {
            vertex.tangent = vector;
        }
        else
        {
            vertex.binormal = vector;
            vertex.binormalW = 1.0f;
        }
    }

    uint32_t Duplicate(uint32_t v, FaceKind kind, const D3DXVECTOR3& vector)
    {
        const uint32_t w = uint32_t(m_Vertices.size());
        TangentVertex copy = m_Vertices[v];
        SetVector(copy, kind, vector);
        m_Vertices.push_back(copy);
        m_Mapping.push_back(v < m_InputVertexCount ? v : m_Mapping[v]);
        m_Claimed.push_back(0);
        m_RemapGroup.push_back(0);
        m_RemapTo.push_back(0);
        m_RemapGroup[v] = m_GroupSerial;
        m_RemapTo[v] = w;
        return w;
    }

    void WriteBackIndices()
    {
        for (size_t k = 0; k < m_Triangles.size(); ++k)
            for (unsigned c = 0; c < 3; ++c)
                m_Indices[3 * k + c] = m_Triangles[k].corners[c];
    }

    void OrthogonalizeFrames()
    {
        for (TangentVertex& vertex : m_Vertices)
        {
            const D3DXVECTOR3& n = vertex.normal;
            D3DXVECTOR3& t = vertex.tangent;
            D3DXVECTOR3& b = vertex.binormal;

            const D3DXVECTOR3 tp = t - n * Dot(n, t);
            const D3DXVECTOR3 bp = b - n * Dot(n, b) - tp * Dot(b, tp);
            if (Length(tp) > FLT_EPSILON)
                t = tp / Length(tp);
            if (Length(bp) > FLT_EPSILON)
                b = bp / Length(bp);

            const float lengthT = Length(t);
            const float lengthB = Length(b);
            if (lengthT > 0.001f && lengthB > 0.001f)
            {
                if (Dot(t, b) > 0.999f)
                    b = Cross(n, t);
            }
            else if (lengthT > 0.5f)
            {
                b = Cross(n, t);
            }
            else if (lengthB > 0.5f)
            {
                t = Cross(b, n);
            }
            else
            {
                // The axis of x and y that the normal is less aligned with, so
                // the cross product never vanishes for a unit normal.
                const D3DXVECTOR3 axis =
                    fabsf(n.y) > fabsf(n.x) ? D3DXVECTOR3(1.0f, 0.0f, 0.0f) : D3DXVECTOR3(0.0f, 1.0f, 0.0f);
                t = Cross(n, axis);
                b = Cross(n, t);
            }
        }
    }

    struct Group
    {
        uint32_t first;
        uint32_t last;
    };
    struct GroupNode
    {
        uint32_t local;
        uint32_t next;
    };

    std::vector<TangentVertex>& m_Vertices;
    std::vector<uint32_t>& m_Indices;
    std::vector<uint32_t>& m_Mapping;
    const uint32_t m_InputVertexCount;

    std::vector<MenderTriangle> m_Triangles;
    uint32_t m_PositionCount = 0;
    TriangleLists m_PositionTriangles;

    // Per vertex, grown with every copy: the step that claimed it and the
    // copy that replaces it within the current group.
    std::vector<uint32_t> m_Claimed;
    std::vector<uint32_t> m_RemapGroup;
    std::vector<uint32_t> m_RemapTo;
    uint32_t m_ClaimSerial = 0;
    uint32_t m_GroupSerial = 0;

    // Scratch for the current position, indexed by place in m_Local.
    std::vector<uint32_t> m_LocalIndex; // per triangle
    std::vector<uint32_t> m_Local;
    std::vector<std::array<uint32_t, 2>> m_Neighbours;
    std::vector<uint32_t> m_Group;
    std::vector<Group> m_Groups;
    std::vector<GroupNode> m_GroupNodes;
    std::vector<uint32_t> m_Stack;
    std::vector<uint32_t> m_Touched;
};
} // namespace

bool MeshMender::MendTangents(std::vector<TangentVertex>& vertices, std::vector<uint32_t>& indices,
                              std::vector<uint32_t>& mapping)
{
    MenderRun(vertices, indices, mapping).Run();
    return true;
}
