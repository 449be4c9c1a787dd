/*
 * Damages a serialized scene pack in one of six ways, with every choice drawn from the caller's
 * CRandom. Walk first turns the protobuf wire bytes into a flat list of fields, each pointing to
 * its parent by index, and Mutate picks one of them to cut at, rewrite or copy. Splice then
 * corrects the enclosing lengths, so that the damage lies deep in an otherwise readable pack. The
 * lying values take another path: the pack is parsed, LieAboutValues alters the message objects,
 * and the result is serialized again, giving well-formed bytes with odd contents.
 */
#include "PackMutator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Scene/Scene.pb.h"

namespace PackFuzz
{
namespace
{
// All positions are offsets into the string that was walked and go stale once it is edited. A
// parent stands before its children in the list.
struct Field
{
    size_t nTag;     // first byte of the key
    size_t nValue;   // first byte after the key (the length for wire type 2)
    // Stays 0 for the other wire types. A real payload never starts at 0, since its key and length
    // come before it, so 0 can serve as the mark for none.
    size_t nPayload; // first byte of a wire-type-2 payload
    size_t nEnd;     // one past the field
    int nWireType;
    int nParent; // index of the enclosing field, -1 at the top
};

// Seven bits to a byte, the low ones first: AC 02 gives 44 + (2 << 7) = 300. It fails when the
// range ends inside the number or the tenth byte still asks for more. pos has moved on even then.
bool ReadVarint(const std::string& s, size_t& pos, size_t end, uint64_t& value)
{
    value = 0;
    for (int shift = 0; shift < 70 && pos < end; shift += 7)
    {
        const auto byte = static_cast<uint8_t>(s[pos++]);
        // The shift reaches 63 at the tenth byte, where only the lowest bit still fits into 64.
        value |= uint64_t(byte & 0x7F) << (shift < 64 ? shift : 63);
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// Bytes beyond those the value needs are added as empty continuation bytes, which a reader accepts
// as the same number. Varint(5, 10) gives 85, eight times 80, then 00.
std::string Varint(uint64_t value, size_t nMinBytes = 1)
{
    std::string out;
    // The body runs before the test so that zero still gets its one byte.
    do
    {
        uint8_t byte = value & 0x7F;
        value >>= 7;
        if (value || out.size() + 1 < nMinBytes)
            byte |= 0x80;
        out.push_back(char(byte));
    } while (value || out.size() < nMinBytes);
    return out;
}

// Whether [begin, end) is a whole sequence of fields.
bool IsMessage(const std::string& s, size_t begin, size_t end, int nDepth)
{
    // The wire format does not tell a string from a nested message, so the payload is tried as
    // fields. The text "Bone" fails: 'B' reads as a length-delimited key and 'o' as a length of
    // 111, with two bytes left. An empty payload passes, and other bytes may pass by chance.
    size_t pos = begin;
    while (pos < end)
    {
        uint64_t tag = 0, length = 0;
        // Field number 0 is not valid in protobuf, which rules out much plain data early.
        if (!ReadVarint(s, pos, end, tag) || (tag >> 3) == 0)
            return false;
        switch (tag & 7)
        {
        case 0:
            if (!ReadVarint(s, pos, end, length))
                return false;
            break;
        case 1: pos += 8; break;
        case 5: pos += 4; break;
        case 2:
            // The length is compared with what is left rather than added to pos first, since a
            // huge one could wrap the sum.
            if (!ReadVarint(s, pos, end, length) || length > end - pos)
                return false;
            pos += length;
            break;
        default: return false;
        }
        // The fixed-width cases step ahead without looking, so their overrun is caught here.
        if (pos > end || nDepth > 20)
            return false;
    }
    return true;
}

// Lists the fields in the order they lie in the bytes, a parent ahead of its contents. At the
// first unreadable field it gives up on that level and keeps what it has, so a pack damaged by an
// earlier pass still yields fields.
void Walk(const std::string& s, size_t begin, size_t end, int nParent, int nDepth, std::vector<Field>& fields)
{
    size_t pos = begin;
    while (pos < end)
    {
        Field field{pos, 0, 0, 0, 0, nParent};
        uint64_t tag = 0, length = 0;
        if (!ReadVarint(s, pos, end, tag))
            return;
        field.nValue = pos;
        field.nWireType = int(tag & 7);
        switch (field.nWireType)
        {
        case 0:
            if (!ReadVarint(s, pos, end, length))
                return;
            break;
        case 1: pos += 8; break;
        case 5: pos += 4; break;
        case 2:
            if (!ReadVarint(s, pos, end, length) || length > end - pos)
                return;
            field.nPayload = pos;
            pos += length;
            break;
        default: return;
        }
        if (pos > end)
            return;
        field.nEnd = pos;
        // Added before the descent, so that size() - 1 is the index its children take as their
        // parent. The local copy is used afterwards because the recursive call may move the
        // vector's storage.
        fields.push_back(field);
        // The depth limit bounds the recursion on bytes that happen to nest very deeply.
        if (field.nWireType == 2 && nDepth < 8 && IsMessage(s, field.nPayload, field.nEnd, nDepth + 1))
            Walk(s, field.nPayload, field.nEnd, int(fields.size()) - 1, nDepth + 1, fields);
    }
}

// Replaces [begin, end) inside field nInner and rewrites the lengths of it
// and its enclosing fields, innermost first (their length bytes lie before
// the splice, so earlier positions stay valid).
void Splice(std::string& s, const std::vector<Field>& fields, int nInner, size_t begin, size_t end,
            const std::string& replacement)
{
    s.replace(begin, end - begin, replacement);
    long delta = long(replacement.size()) - long(end - begin);
    // Once the change in size is back to zero the outer lengths are right already. With nInner at
    // -1 nothing encloses the splice and only the replacement is made.
    for (int f = nInner; f >= 0 && delta != 0; f = fields[size_t(f)].nParent)
    {
        const Field& field = fields[size_t(f)];
        // A negative delta wraps when cast to size_t, and the unsigned sum still comes out right.
        const std::string length = Varint(field.nEnd - field.nPayload + size_t(delta));
        const size_t nOld = field.nPayload - field.nValue;
        s.replace(field.nValue, nOld, length);
        // A length may itself change size. If a parent's payload grows from 120 to 129 bytes, its
        // length goes from one byte to two, so the next field out grows by 10, not 9.
        delta += long(length.size()) - long(nOld);
    }
}

// Splices on a field begin at its parent, because the edit covers the field's own length or lies
// outside its payload.
int InnermostParent(const std::vector<Field>& fields, size_t n)
{
    return fields[n].nParent;
}

// The first three are the non-finite values a checked matrix may not hold. The others are finite,
// and a matrix with them may be kept.
float OddFloat(CRandom& random)
{
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            0.0f,
                            1e38f,
                            -1.0f};
    return values[random.Below(6)];
}

// Offers values around the present count and at the ends of the range. The sums are made in 64
// bits and clamped: 69 can give 68, 70 or 141, while doubling the largest int32_t ends at that
// maximum. 65536 and 70000 lie beyond what a two-byte index can reach.
int32_t OddCount(CRandom& random, int32_t nNow)
{
    const int64_t n = nNow;
    const int64_t values[] = {-1,
                              0,
                              n + 1,
                              n * 2 + 3,
                              65536,
                              70000,
                              std::numeric_limits<int32_t>::max(),
                              std::numeric_limits<int32_t>::min(),
                              n - 1,
                              1,
                              2,
                              4};
    return int32_t(std::clamp<int64_t>(values[random.Below(12)], std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// Truncate may only shorten: a larger size would expose unwritten values.
void Shorten(ScenePack::Matrix& matrix, CRandom& random)
{
    // Below(16) is at most 15, so a matrix of sixteen values always loses at least one, and one
    // that is already empty stays so.
    matrix.mutable_values()->Truncate(std::min(matrix.values_size(), int(random.Below(16))));
}

// Gathers the meshes of every object and frame first, so each is equally likely whatever object it
// belongs to. Gives null when the scene has none, which the callers test.
ScenePack::Mesh* AnyMesh(ScenePack::Scene& scene, CRandom& random)
{
    std::vector<ScenePack::Mesh*> meshes;
    for (auto& object : *scene.mutable_geomobject())
        for (auto& frame : *object.mutable_meshframe())
            for (auto& mesh : *frame.mutable_mesh())
                meshes.push_back(&mesh);
    return meshes.empty() ? nullptr : meshes[random.Below(uint32_t(meshes.size()))];
}

// The same draw over the node properties of geometry, lights and cameras together, again null when
// there are none.
ScenePack::ObjectProperties* AnyNode(ScenePack::Scene& scene, CRandom& random)
{
    std::vector<ScenePack::ObjectProperties*> nodes;
    for (auto& object : *scene.mutable_geomobject())
        nodes.push_back(object.mutable_object());
    for (auto& light : *scene.mutable_light())
        nodes.push_back(light.mutable_object());
    for (auto& camera : *scene.mutable_camera())
        nodes.push_back(camera.mutable_object());
    return nodes.empty() ? nullptr : nodes[random.Below(uint32_t(nodes.size()))];
}

void LieAboutValues(ScenePack::Scene& scene, CRandom& random)
{
    static const int32_t kFormats[] = {0x112,  0x212,  0x312,  0x111C, 0x004,  0x006,  0x008,  0x00A,   0x00E,
                                       0x00C,  0x100C, 0x1002, 0x4002, 0,      0x152,  0x1D2,  0x812,   0x10112,
                                       0xF12,  -1,     0x4000, 0x4004, 0x4006, 0x4008, 0x400A, 0x400C,  0x400E,
                                       0x4010, 0x4112};
    // Position bits Direct3D gives no size.
    static const int32_t kSizeless[] = {0x4000, 0x4004, 0x4006, 0x4008, 0x400A, 0x400C, 0x400E};
    ScenePack::Mesh* pMesh = AnyMesh(scene, random);
    ScenePack::ObjectProperties* pNode = AnyNode(scene, random);
    // The draw is 0 to 10 and there is no case 8, so that number goes to the default branch, the
    // camera's. A case that finds nothing to work on leaves the scene as it was.
    switch (random.Below(11))
    {
    case 0:
        if (pMesh)
            pMesh->set_numvertices(OddCount(random, pMesh->numvertices()));
        break;
    case 1:
        if (pMesh)
            pMesh->set_numindices(OddCount(random, pMesh->numindices()));
        break;
    case 2:
        if (pMesh && !pMesh->indices().empty())
        {
            std::string& indices = *pMesh->mutable_indices();
            // Replaces one byte, that is half of a two-byte index: a changed low byte moves it by
            // less than 256, a changed high byte by multiples of 256.
            indices[random.Below(uint32_t(indices.size()))] = char(random.Next());
        }
        break;
    case 3:
        if (pMesh)
            pMesh->set_vertexformat(kFormats[random.Below(sizeof(kFormats) / sizeof(kFormats[0]))]);
        break;
    case 4:
        if (pMesh)
        {
            ScenePack::Bone& bone = *pMesh->add_bone();
            bone.set_name("Bone");
            bone.set_index(OddCount(random, 69));
        }
        break;
    case 5:
        if (pNode && pNode->matrixframe_size() > 0)
        {
            auto& frame = *pNode->mutable_matrixframe(int(random.Below(uint32_t(pNode->matrixframe_size()))));
            // A matrix without values has no position to draw, so it always goes to Shorten.
            if (random.Below(2) && frame.matrix().values_size() > 0)
                frame.mutable_matrix()->set_values(int(random.Below(uint32_t(frame.matrix().values_size()))),
                                                   OddFloat(random));
            else
                Shorten(*frame.mutable_matrix(), random);
        }
        break;
    case 6:
        // Needs two keys, as a single one has no order to disturb. Around 33 the odd times include
        // 32, 34 and 69.
        if (pNode && pNode->matrixframe_size() > 1)
            pNode->mutable_matrixframe(int(random.Below(uint32_t(pNode->matrixframe_size()))))
                ->set_time(OddCount(random, 33));
        break;
    case 7:
        // The first object that has frames and wins its coin toss is changed. If none wins, this
        // lie does nothing.
        for (auto& object : *scene.mutable_geomobject())
            if (object.meshframe_size() > 0 && random.Below(2))
            {
                ScenePack::MeshFrame& frame = *object.add_meshframe();
                frame = object.meshframe(0);
                // Lying values may sit at the ends of the range: wrapped, not overflowed.
                frame.set_time(int32_t(uint32_t(frame.time()) + 33u));
                // With a mesh present, the new frame is one vertex short half the time, has a mesh
                // too many a quarter of the time, and otherwise matches the first frame, a case
                // that should pass unharmed.
                if (frame.mesh_size() > 0 && random.Below(2))
                    frame.mutable_mesh(0)->set_numvertices(int32_t(uint32_t(frame.mesh(0).numvertices()) - 1u));
                else if (random.Below(2))
                    frame.add_mesh();
                break;
            }
        break;
    case 9:
        // A day-long path of three keys at 30 a second: a slot table of 2.6
        // million entries for three keys.
        if (pNode)
        {
            // The right side of the assignment is evaluated first, so the size is tested before
            // the new frame is added: a node without keys starts with an empty matrix, and later
            // frames copy the first.
            while (pNode->matrixframe_size() < 3)
                *pNode->add_matrixframe()->mutable_matrix() =
                    pNode->matrixframe_size() > 0 ? pNode->matrixframe(0).matrix() : ScenePack::Matrix();
            const int32_t times[] = {0, 33, 86399000};
            // Keys past the third carry on from the last time so that the order still rises: key 3
            // gets 86399000 + 99.
            for (int k = 0; k < pNode->matrixframe_size(); ++k)
                pNode->mutable_matrixframe(k)->set_time(k < 3 ? times[k] : 86399000 + 33 * k);
            // Half the time the end matches the third key, otherwise it is an odd value near or
            // far from it.
            pNode->set_animtimeend(random.Below(2) ? 86399000 : OddCount(random, 86399000));
        }
        break;
    case 10:
        // Every frame's mesh in a format without a vertex size, so that the
        // frames still match once the check has emptied them.
        for (auto& object : *scene.mutable_geomobject())
            if (object.meshframe_size() > 0 && object.meshframe(0).mesh_size() > 0)
            {
                const int32_t nFormat = kSizeless[random.Below(sizeof(kSizeless) / sizeof(kSizeless[0]))];
                // The second frame matters: CheckPromises reads morph vertices only from objects
                // of two frames or more.
                if (object.meshframe_size() < 2)
                    *object.add_meshframe() = object.meshframe(0);
                for (auto& frame : *object.mutable_meshframe())
                    for (auto& mesh : *frame.mutable_mesh())
                        mesh.set_vertexformat(nFormat);
                break;
            }
        break;
    default:
        if (scene.camera_size() > 0)
            Shorten(*scene.mutable_camera(int(random.Below(uint32_t(scene.camera_size()))))->mutable_projectionmatrix(),
                    random);
        break;
    }
}
} // namespace

uint32_t CRandom::Next()
{
    // The state must not be zero, as these shifts and xors would then keep it at zero for good.
    // The multiplication below shapes the output only and is not fed back.
    m_nState ^= m_nState >> 12;
    m_nState ^= m_nState << 25;
    m_nState ^= m_nState >> 27;
    return uint32_t((m_nState * 0x2545F4914F6CDD1Dull) >> 32);
}

const char* MutationName(Mutation mutation)
{
    // Indexed by the enum's value, so a new kind needs its name at the same position. Count has no
    // name and must not be passed.
    static const char* const kNames[] = {"truncate",     "flip bits",    "long varint",
                                         "lying length", "repeat field", "lying values"};
    return kNames[int(mutation)];
}

std::string Mutate(const std::string& pack, Mutation mutation, CRandom& random)
{
    std::string s = pack;
    std::vector<Field> fields;
    Walk(s, 0, s.size(), -1, 0, fields);
    // An earlier Truncate can leave nothing, and the draws below need at least one byte to choose
    // from.
    if (s.empty())
        return s;
    const Field* pField = fields.empty() ? nullptr : &fields[random.Below(uint32_t(fields.size()))];
    const int nField = pField ? int(pField - fields.data()) : -1;
    switch (mutation)
    {
    case Mutation::Truncate:
    {
        // Offset classes: a key, inside a length or a value, a payload's
        // first and last byte, or anywhere.
        size_t nAt = random.Below(uint32_t(s.size()));
        if (pField)
        {
            const size_t nPayload = pField->nPayload ? pField->nPayload : pField->nValue;
            // Fields without a payload use the start of their value instead, so that the midpoint
            // below falls inside the value.
            const size_t candidates[] = {pField->nTag,
                                         pField->nTag + 1,
                                         pField->nValue,
                                         nPayload,
                                         (nPayload + pField->nEnd) / 2,
                                         pField->nEnd - 1,
                                         nAt};
            // Each candidate is equally likely, so six cuts in seven fall at or near a field
            // boundary or a value's middle.
            nAt = candidates[random.Below(7)];
        }
        s.resize(std::min(nAt, s.size()));
        break;
    }
    case Mutation::FlipBits:
        // The same bit can be hit twice, which undoes the flip.
        for (uint32_t n = 1 + random.Below(8); n > 0; --n)
            s[random.Below(uint32_t(s.size()))] ^= char(1 << random.Below(8));
        break;
    case Mutation::LongVarint:
        // Wire types 1 and 5 hold fixed-width values with no varint to stretch.
        if (pField && pField->nWireType != 1 && pField->nWireType != 5)
        {
            // A varint value (or a length) written in ten bytes, or as a
            // negative number, which also takes ten.
            size_t pos = pField->nValue;
            uint64_t value = 0;
            // Moves pos past the old number, so that the range from nValue to pos is exactly what
            // gets replaced.
            ReadVarint(s, pos, s.size(), value);
            const bool bNegative = pField->nWireType == 0 && random.Below(2);
            // A negative number has its top bit set as uint64_t and so fills ten bytes by itself.
            // Otherwise the value is unchanged and only its spelling grows. Lengths are never made
            // negative here.
            const std::string replacement = Varint(bNegative ? uint64_t(-int64_t(1 + random.Below(1000))) : value, 10);
            Splice(s, fields, InnermostParent(fields, size_t(nField)), pField->nValue, pos, replacement);
        }
        break;
    case Mutation::LyingLength:
        if (pField && pField->nWireType == 2)
        {
            const size_t nLength = pField->nEnd - pField->nPayload;
            // For a payload of 5 bytes the near misses are 6 and 4; for an empty one, where one
            // less does not exist, 1 is used. The rest are zero, very large or random.
            const uint64_t lies[] = {
                0, nLength + 1, nLength ? nLength - 1 : 1, uint64_t(1) << 31, ~uint64_t(0), uint64_t(random.Next())};
            const std::string replacement = Varint(lies[random.Below(6)]);
            // Half the time the enclosing lengths are told the truth.
            if (random.Below(2))
                Splice(s, fields, InnermostParent(fields, size_t(nField)), pField->nValue, pField->nPayload,
                       replacement);
            else
                s.replace(pField->nValue, pField->nPayload - pField->nValue, replacement);
        }
        break;
    case Mutation::RepeatField:
        if (pField)
        {
            // The copy is taken before the string changes and inserted right behind the original,
            // as an empty range is replaced. A parser takes the last of a repeated single value
            // and merges a repeated single message.
            const std::string copy = s.substr(pField->nTag, pField->nEnd - pField->nTag);
            Splice(s, fields, InnermostParent(fields, size_t(nField)), pField->nEnd, pField->nEnd, copy);
        }
        break;
    case Mutation::LyingValues:
    {
        ScenePack::Scene scene;
        // Bytes that do not parse are returned unchanged. The partial calls do not insist on
        // required fields being set.
        if (scene.ParsePartialFromString(s))
        {
            for (uint32_t n = 1 + random.Below(3); n > 0; --n)
                LieAboutValues(scene, random);
            s = scene.SerializePartialAsString();
        }
        break;
    }
    // Count is the number of kinds, not a kind, and leaves the pack as it is.
    case Mutation::Count: break;
    }
    return s;
}
} // namespace PackFuzz
