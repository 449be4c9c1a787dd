// The scene pack's wire format as the parse reads it, the stream over a
// storage file, and the parse through the main storage.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include "Engine/Utils/MetaStorage.h"
#include "ScenePackFiles.h"
#include "Scene/StorageFileInputStream.h"
#include "Support/LogCapture.h"
#include "Engine/Utils/DiskStorage.h"

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;
using google::protobuf::io::CodedOutputStream;
using google::protobuf::io::StringOutputStream;
using namespace ScenePackFiles;

namespace
{
// Wire data written field by field.
class Wire
{
public:
    // A tag is the field number shifted left by three, plus a wire type in the low bits; type 0 is
    // a varint. Varint(2, 3) writes the bytes 0x10 0x03.
    Wire& Varint(int nField, uint64_t value)
    {
        return Write(
            [&](CodedOutputStream& out)
            {
                out.WriteTag(uint32_t(nField) << 3);
                out.WriteVarint64(value);
            });
    }
    // Wire type 5 is a fixed four-byte value, so field 1 gets the tag 0x0D followed by the float's
    // bits, low byte first.
    Wire& Float(int nField, float value)
    {
        return Write(
            [&](CodedOutputStream& out)
            {
                out.WriteTag((uint32_t(nField) << 3) | 5);
                out.WriteLittleEndian32(Bits(value));
            });
    }
    // Strings, sub-messages and packed arrays share wire type 2: a tag, a length, then that many
    // bytes. Field 2 gets the tag 0x12.
    Wire& Bytes(int nField, const std::string& bytes)
    {
        return Write(
            [&](CodedOutputStream& out)
            {
                out.WriteTag((uint32_t(nField) << 3) | 2);
                out.WriteVarint32(uint32_t(bytes.size()));
                out.WriteRaw(bytes.data(), int(bytes.size()));
            });
    }
    // The inner message is complete when it is passed in, so its length is known and can be
    // written ahead of its bytes.
    Wire& Message(int nField, const Wire& inner) { return Bytes(nField, inner.m_Bytes); }
    // Writes one tag and one length for the whole array: 16 floats become a single 64-byte field,
    // where repeated calls of Float write 16 tags.
    Wire& PackedFloats(int nField, const std::vector<float>& values)
    {
        std::string bytes;
        for (const float value : values)
        {
            const uint32_t bits = Bits(value);
            // The four bytes go out in the machine's own order, which matches the wire format on a
            // little-endian machine.
            bytes.append(reinterpret_cast<const char*>(&bits), 4);
        }
        return Bytes(nField, bytes);
    }
    const std::string& Text() const { return m_Bytes; }

private:
    // Copying the bytes with memcpy reads the float's representation without breaking the aliasing
    // rules, as a pointer cast would.
    static uint32_t Bits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    }
    // Every write opens new streams that append to m_Bytes. The coded stream is declared last and
    // destroyed first, when it gives back the buffer space it did not use. Only then does m_Bytes
    // have its exact length, so the streams must not outlive the call.
    Wire& Write(const std::function<void(CodedOutputStream&)>& write)
    {
        StringOutputStream stream(&m_Bytes);
        CodedOutputStream out(&stream);
        write(out);
        return *this;
    }
    std::string m_Bytes;
};

Wire Colour(float r, float g, float b, float a)
{
    // The chain returns a reference to a temporary, and returning by value copies it before the
    // temporary ends.
    return Wire().Float(1, r).Float(2, g).Float(3, b).Float(4, a);
}

// A material with every required field, in ascending field order.
Wire Material(const std::string& name)
{
    return Wire()
        .Bytes(1, name)
        .Message(2, Colour(1, 0.5f, 0.25f, 1))
        .Message(3, Colour(1, 1, 1, 1))
        .Message(4, Colour(0, 0, 0, 1))
        .Message(5, Colour(0, 0, 0, 1))
        .Float(6, 8)
        .Varint(7, 1);
}

// A name alone makes a complete node, as the camera rows that parse successfully show.
Wire Node(const std::string& name)
{
    return Wire().Bytes(1, name);
}

// Visits every (message, required field) slot of a message tree in a fixed order.
void ForEachRequired(Message& message, const std::function<void(Message&, const FieldDescriptor*)>& visit)
{
    const Reflection* pReflection = message.GetReflection();
    const Descriptor* pDescriptor = message.GetDescriptor();
    for (int f = 0; f < pDescriptor->field_count(); ++f)
    {
        const FieldDescriptor* pField = pDescriptor->field(f);
        // A field is visited before anything beneath it, set or not. Clearing a field during the
        // visit therefore cannot alter the positions already counted, only skip the subtree of a
        // message just cleared.
        if (pField->is_required())
            visit(message, pField);
        if (pField->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        // Only elements and sub-messages that are present are entered. Without the HasField test,
        // MutableMessage would create the missing ones and change the tree during the walk.
        if (pField->is_repeated())
        {
            for (int i = 0; i < pReflection->FieldSize(message, pField); ++i)
                ForEachRequired(*pReflection->MutableRepeatedMessage(&message, pField, i), visit);
        }
        else if (pReflection->HasField(message, pField))
            ForEachRequired(*pReflection->MutableMessage(&message, pField), visit);
    }
}

// Every field of every message type that occurs in the tree.
void CollectSetFields(const Message& message, std::set<std::string>& names)
{
    const Reflection* pReflection = message.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    // ListFields gives only fields that are set, and for repeated ones only those with elements.
    // Names go into a set, so many objects of one type add each field once.
    pReflection->ListFields(message, &fields);
    for (const FieldDescriptor* pField : fields)
    {
        names.insert(pField->full_name());
        if (pField->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
            continue;
        if (pField->is_repeated())
            for (int i = 0; i < pReflection->FieldSize(message, pField); ++i)
                CollectSetFields(pReflection->GetRepeatedMessage(message, pField, i), names);
        else
            CollectSetFields(pReflection->GetMessage(message, pField), names);
    }
}

void CollectSchemaFields(const Descriptor* pDescriptor, std::set<std::string>& names)
{
    for (int f = 0; f < pDescriptor->field_count(); ++f)
    {
        const FieldDescriptor* pField = pDescriptor->field(f);
        // A name already in the set ends the descent, so message types used in several places, or
        // within themselves, do not make the recursion run on.
        if (!names.insert(pField->full_name()).second)
            continue;
        if (pField->message_type())
            CollectSchemaFields(pField->message_type(), names);
    }
}

// The top-level fields of the bytes, written again last field first.
std::string ReversedFields(const ScenePack::Scene& scene)
{
    std::string bytes;
    const Descriptor* pDescriptor = scene.GetDescriptor();
    for (int f = pDescriptor->field_count() - 1; f >= 0; --f)
    {
        // Each pass copies the scene, keeps one top-level field and appends its bytes. Joined
        // serialized messages parse as one message, so the result holds the same data. Elements of
        // a repeated field keep their order among themselves.
        ScenePack::Scene single = scene;
        for (int g = 0; g < pDescriptor->field_count(); ++g)
            if (g != f)
                single.GetReflection()->ClearField(&single, pDescriptor->field(g));
        bytes += single.SerializePartialAsString();
    }
    return bytes;
}
} // namespace

TEST(ScenePackWireTest, BuilderPacksRoundTripEveryField)
{
    // The set gathers fields from both packs, so a field need occur in only one of them.
    std::set<std::string> schema, set;
    CollectSchemaFields(ScenePack::Scene::descriptor(), schema);
    for (const char* pszPack : {"Fixture.pack", "Small.pack"})
    {
        SCOPED_TRACE(pszPack);
        const std::string bytes = PackBytes(pszPack);
        ASSERT_FALSE(bytes.empty());
        ScenePack::Scene scene;
        ASSERT_TRUE(ParseBytes(bytes, scene));
        EXPECT_EQ(scene.SerializeAsString(), bytes) << "the parse kept every byte's meaning";
        EXPECT_TRUE(scene.unknown_fields().empty());
        CollectSetFields(scene, set);

        ScenePack::Scene reversed;
        // The parsed scene is written out again in its usual order, so it must match the original
        // bytes even though they were read in reverse.
        ASSERT_TRUE(ParseBytes(ReversedFields(scene), reversed));
        EXPECT_EQ(reversed.SerializeAsString(), bytes) << "fields in any order";
    }
    // A field added to the schema but put in neither pack fails here by name, which keeps the
    // round trip complete.
    for (const std::string& name : schema)
        EXPECT_TRUE(set.count(name)) << name << " is in no test pack";
}

TEST(ScenePackWireTest, PathKeysLieAtThirtyPerSecond)
{
    ScenePack::Scene scene;
    ASSERT_TRUE(ParseBytes(PackBytes("Fixture.pack"), scene));
    ASSERT_EQ(scene.camera_size(), 1);
    const ScenePack::ObjectProperties& path = scene.camera(0).object();
    // An ASSERT, since the lines below read keys up to index 1000.
    ASSERT_EQ(path.matrixframe_size(), 1001);
    // Key k lies at k * 1000 / 30 ms, rounded down: 2000 / 30 gives 66 and 5000 / 30 gives 166.
    // Rounding starts anew from k at each key, so no error builds up by key 1000.
    EXPECT_EQ(path.matrixframe(2).time(), 66);
    EXPECT_EQ(path.matrixframe(5).time(), 166);
    EXPECT_EQ(path.matrixframe(1000).time(), 33333);
    EXPECT_EQ(path.animtimeend(), 33333);
}

TEST(ScenePackWireTest, HandWrittenWireData)
{
    // The translation 7, 8, 9 differs in each place, so values that were lost or shifted would
    // show: index 13 must read 8.
    const std::vector<float> identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    Wire unpacked;
    for (const float value : identity)
        unpacked.Float(1, value);
    const Wire packed = Wire().PackedFloats(1, identity);
    // Wraps a matrix as the projection of a named camera, so the packed and unpacked forms differ
    // in nothing but the matrix encoding.
    const auto camera = [&](const Wire& matrix)
    { return Wire().Message(5, Wire().Message(1, Node("Camera01")).Message(2, matrix)); };

    struct Case
    {
        const char* name;
        std::string bytes;
        bool bParses;
        std::function<void(const ScenePack::Scene&)> expect;
    };
    // The last two rows stop at their damage. Tag 0 names no field, so the material Moss behind it
    // is not read; 0x12 0x7F announces 127 bytes for field 2 when none are left.
    const Case cases[] = {
        {"packed matrix = unpacked", camera(packed).Text(), true,
         [&](const ScenePack::Scene& s)
         {
             ScenePack::Scene other;
             ASSERT_TRUE(ParseBytes(camera(unpacked).Text(), other));
             EXPECT_EQ(s.SerializeAsString(), other.SerializeAsString());
             EXPECT_EQ(s.camera(0).projectionmatrix().values(13), 8.0f);
         }},
        {"a scalar twice keeps the last", Wire().Message(2, Material("Stone").Float(6, 42)).Text(), true,
         [](const ScenePack::Scene& s) { EXPECT_EQ(s.material(0).power(), 42.0f); }},
        {"a sub-message twice merges",
         Wire()
             .Message(
                 2,
                 Material("Stone").Message(2, Wire().Float(1, 0.1f).Float(2, 0.2f)).Message(2, Wire().Float(3, 0.3f)))
             .Text(),
         true,
         [](const ScenePack::Scene& s)
         {
             // The diffuse colour arrives three times. The second overrides red and green, the
             // third overrides blue, and alpha keeps the 1 written by Material.
             const ScenePack::Color& c = s.material(0).diffuse();
             EXPECT_EQ(c.r(), 0.1f);
             EXPECT_EQ(c.g(), 0.2f);
             EXPECT_EQ(c.b(), 0.3f);
             EXPECT_EQ(c.a(), 1.0f) << "from the first occurrence";
         }},
        {"an unknown field is set aside", Wire().Message(2, Material("Stone")).Varint(99, 5).Bytes(98, "x").Text(),
         true,
         [](const ScenePack::Scene& s)
         {
             EXPECT_EQ(s.material(0).name(), "Stone");
             // Fields 98 and 99 are kept as unknown fields of the scene, so they neither fail the
             // parse nor vanish.
             EXPECT_EQ(s.GetReflection()->GetUnknownFields(s).field_count(), 2);
         }},
        {"light type 3 fails, keeping what was read",
         Wire()
             .Message(2, Material("Stone"))
             .Message(4, Wire()
                             .Message(1, Node("Lamp"))
                             .Varint(2, 3)
                             .Message(3, Colour(1, 1, 1, 1))
                             .Message(4, Colour(1, 1, 1, 1))
                             .Message(5, Colour(1, 1, 1, 1)))
             .Text(),
         false,
         [](const ScenePack::Scene& s)
         {
             ASSERT_EQ(s.light_size(), 1);
             // The schema's enum has no value 3, so the parser sets the number aside as unknown
             // and leaves the type unset. The parse then fails for a missing required field, after
             // everything else has been read.
             EXPECT_FALSE(s.light(0).has_type());
             EXPECT_EQ(s.light(0).object().name(), "Lamp");
             EXPECT_EQ(s.material(0).name(), "Stone");
         }},
        {"a zero tag before the end fails",
         Wire().Message(2, Material("Stone")).Text() + std::string(1, '\0') +
             Wire().Message(2, Material("Moss")).Text(),
         false, [](const ScenePack::Scene& s) { EXPECT_EQ(s.material_size(), 1); }},
        {"a length past the end fails", Wire().Message(2, Material("Stone")).Text() + "\x12\x7F", false,
         [](const ScenePack::Scene& s) { EXPECT_EQ(s.material(0).name(), "Stone"); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScenePack::Scene scene;
        // An EXPECT, so that the row's own checks still run on what a failed parse left in the
        // scene.
        EXPECT_EQ(ParseBytes(c.bytes, scene), c.bParses);
        c.expect(scene);
    }
}

TEST(ScenePackWireTest, EachMissingRequiredFieldFailsAndKeepsTheRest)
{
    ScenePack::Scene fixture;
    ASSERT_TRUE(ParseBytes(PackBytes("Fixture.pack"), fixture));
    // The first slot of each (message type, field), by its position in the walk.
    std::set<std::string> seen;
    // Positions count every visited slot, repeats included, while only the first slot of each
    // field name is listed. The second walk can thus find the same slot by counting alone.
    std::vector<std::pair<int, std::string>> slots;
    int nSlot = 0;
    ForEachRequired(fixture,
                    [&](Message&, const FieldDescriptor* pField)
                    {
                        if (seen.insert(pField->full_name()).second)
                            slots.emplace_back(nSlot, pField->full_name());
                        ++nSlot;
                    });
    EXPECT_EQ(slots.size(), 31u) << "every required field of the schema";
    for (const auto& [nAt, name] : slots)
    {
        SCOPED_TRACE(name);
        // Each round damages its own copy, so exactly one required field is missing at a time.
        ScenePack::Scene broken = fixture;
        int n = 0;
        // A structured binding cannot be captured by reference in C++17, so nAt is copied into the
        // lambda under the same name.
        ForEachRequired(broken,
                        [&, nAt = nAt](Message& message, const FieldDescriptor* pField)
                        {
                            if (n++ == nAt)
                                message.GetReflection()->ClearField(&message, pField);
                        });
        // The partial form is used because the message lacks a required field, which the ordinary
        // serializer expects to be set.
        const std::string bytes = broken.SerializePartialAsString();
        ScenePack::Scene parsed;
        EXPECT_FALSE(ParseBytes(bytes, parsed));
        // Equal bytes show that the parse lost nothing but the cleared field, even though it
        // reported failure.
        EXPECT_EQ(parsed.SerializePartialAsString(), bytes);
    }
}

namespace
{
// A file whose reads fail from some offset on.
class CFailingFile : public CBytesFile
{
public:
    CFailingFile(std::string bytes, int32_t nFailFrom) : CBytesFile(std::move(bytes)), m_nFailFrom(nFailFrom) {}
    bool Read(void* pBuffer, int32_t nSize) override
    {
        // Worked out before the read, which moves the position. With a limit of 11 MiB, 10 MiB
        // read from the start succeeds, and a read from there that passes 11 MiB reports failure,
        // although its bytes are still copied.
        const bool bFails = GetPosition() + nSize > m_nFailFrom;
        return CBytesFile::Read(pBuffer, nSize) && !bFails;
    }

private:
    int32_t m_nFailFrom;
};

class CSizedFile : public CBytesFile
{
public:
    // Reports any chosen size over three real bytes, to show how the stream treats a size that
    // does not fit the content.
    CSizedFile(int32_t nSize) : CBytesFile("abc"), m_nSize(nSize) {}
    int32_t GetSize() override { return m_nSize; }

private:
    int32_t m_nSize;
};

std::string Pattern(size_t nBytes)
{
    std::string bytes(nBytes, '\0');
    // Neighbouring bytes lie 30 or 31 apart, modulo 256: the first three are 0, 30 and 61. A chunk
    // handed out a few bytes off therefore fails its comparison.
    for (size_t i = 0; i < nBytes; ++i)
        bytes[i] = char((i * 7919) >> 8);
    return bytes;
}
} // namespace

TEST(StorageFileInputStreamTest, HandsOutTenMiBChunksBacksUpAndSkips)
{
    constexpr int kMiB = 1024 * 1024;
    // Long enough for two full 10 MiB chunks and a short last one, with 3 bytes over so that the
    // end falls on no round boundary.
    const std::string bytes = Pattern(25 * kMiB + 3);
    CBytesFile file(bytes);
    StorageFileInputStream stream(file);
    const void* pData = nullptr;
    int nSize = 0;

    ASSERT_TRUE(stream.Next(&pData, &nSize));
    EXPECT_EQ(nSize, 10 * kMiB);
    EXPECT_EQ(std::memcmp(pData, bytes.data(), size_t(nSize)), 0);
    stream.BackUp(100);
    EXPECT_EQ(stream.ByteCount(), 10 * kMiB - 100);
    // The chunk starts 100 bytes before the 10 MiB mark and is still full size, so it ends at 20
    // MiB - 100.
    ASSERT_TRUE(stream.Next(&pData, &nSize));
    EXPECT_EQ(nSize, 10 * kMiB);
    EXPECT_EQ(std::memcmp(pData, bytes.data() + 10 * kMiB - 100, size_t(nSize)), 0) << "the backed-up bytes again";

    EXPECT_TRUE(stream.Skip(5 * kMiB));
    ASSERT_TRUE(stream.Next(&pData, &nSize));
    // The skip leads from 20 MiB - 100 to 25 MiB - 100, which leaves 103 bytes for the last chunk.
    EXPECT_EQ(nSize, 25 * kMiB + 3 - (25 * kMiB - 100));
    EXPECT_EQ(std::memcmp(pData, bytes.data() + 25 * kMiB - 100, size_t(nSize)), 0);
    EXPECT_FALSE(stream.Next(&pData, &nSize));
    EXPECT_EQ(stream.ByteCount(), int64_t(bytes.size()));

    // Each skip case gets its own file and stream, because reading moves the position of both.
    CBytesFile exact(bytes);
    StorageFileInputStream toEnd(exact);
    EXPECT_TRUE(toEnd.Skip(int(bytes.size()))) << "a skip to exactly the end";
    EXPECT_FALSE(toEnd.Next(&pData, &nSize));

    CBytesFile past(bytes);
    StorageFileInputStream pastEnd(past);
    // One byte too many makes the skip fail, but the stream still moves to the end. The negative
    // skip below is refused as well.
    EXPECT_FALSE(pastEnd.Skip(int(bytes.size()) + 1));
    EXPECT_EQ(pastEnd.ByteCount(), int64_t(bytes.size())) << "at the end";
    EXPECT_FALSE(pastEnd.Skip(-1));
}

TEST(StorageFileInputStreamTest, AFailedReadEndsTheStream)
{
    const std::string bytes = Pattern(12 * 1024 * 1024);
    // The first 10 MiB chunk lies below the limit and the second crosses it, so the failure comes
    // in mid-stream.
    CFailingFile file(bytes, 11 * 1024 * 1024);
    StorageFileInputStream stream(file);
    const void* pData = nullptr;
    int nSize = 0;
    EXPECT_TRUE(stream.Next(&pData, &nSize));
    EXPECT_FALSE(stream.Next(&pData, &nSize)) << "no zero-filled bytes handed out";
    // The failure is final: a further call must not resume behind the bytes that could not be
    // read.
    EXPECT_FALSE(stream.Next(&pData, &nSize));

    // A negative size counts as an empty file, even though three bytes could be read.
    CSizedFile negative(-5);
    StorageFileInputStream empty(negative);
    EXPECT_FALSE(empty.Next(&pData, &nSize));
    EXPECT_EQ(empty.ByteCount(), 0);
}

namespace
{
class ScenePackFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string folder = TestPaths::Pack("");
        m_Packs.SetRootPath(folder);
        GetMainStorage().AddStorage(&m_Packs, false);
    }
    // The main storage was given the address of m_Packs, so it is taken out here, while the member
    // still exists.
    void TearDown() override { GetMainStorage().RemoveStorage(&m_Packs); }

    Storage::CDiskStorage m_Packs;
};
} // namespace

TEST_F(ScenePackFileTest, StepTotalCountsEveryItem)
{
    // Made before the parse so that it catches whatever the parse logs.
    LogCapture log;
    const TScenePackParse parse = ParseScenePackFile("Fixture.pack");
    EXPECT_TRUE(parse.bOpened);
    EXPECT_TRUE(parse.bParsed);
    ASSERT_NE(parse.pScene, nullptr);
    EXPECT_EQ(parse.nSteps, 11) << "3 images, 2 materials, 4 objects, 1 light, 1 camera";
    EXPECT_EQ(log.Text(), "") << "a sound pack needs no mend";
}

TEST_F(ScenePackFileTest, AMissingFileIsNotOpened)
{
    const TScenePackParse parse = ParseScenePackFile("Missing.pack");
    // A missing file gives no scene at all, unlike a damaged one, which still returns what was
    // read.
    EXPECT_FALSE(parse.bOpened);
    EXPECT_EQ(parse.pScene, nullptr);
    EXPECT_EQ(parse.nSteps, 0);
}

TEST_F(ScenePackFileTest, APackOver64MiBParsesToItsLastByte)
{
    const std::string path = TestPaths::Pack("Large.pack");
    // Opening with ate places the position at the end, so tellg gives the file's size.
    const auto nBytes = static_cast<uint64_t>(std::ifstream(path, std::ios::binary | std::ios::ate).tellg());
    // A smaller pack would pass the rest of the test without proving anything about the size.
    ASSERT_GT(nBytes, 64u * 1024 * 1024);

    const TScenePackParse parse = ParseScenePackFile("Large.pack");
    ASSERT_TRUE(parse.bParsed);
    EXPECT_EQ(parse.pScene->ByteSizeLong(), nBytes);
    EXPECT_EQ(parse.nSteps, CountScenePackSteps(*parse.pScene));
    EXPECT_GT(parse.pScene->textureimage_size(), 100);
}

TEST_F(ScenePackFileTest, ADamagedPackIsLoggedAndKeepsWhatWasRead)
{
    // The fixture cut in the middle of its camera path.
    const std::string bytes = PackBytes("Fixture.pack");
    const std::string cut = bytes.substr(0, bytes.size() - 1000);
    const std::string folder = TestPaths::Output("");
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before the storage opens it.
        std::ofstream(folder + "Cut.pack", std::ios::binary) << cut;
    }
    Storage::CDiskStorage output;
    output.SetRootPath(folder);
    LogCapture log;
    // This overload reads from the given storage, so the output folder need not be added to the
    // main one.
    const TScenePackParse parse = ParseScenePackFile(output, "Cut.pack");
    EXPECT_TRUE(parse.bOpened);
    EXPECT_FALSE(parse.bParsed);
    ASSERT_NE(parse.pScene, nullptr);
    // The camera path lies at the end of the pack, so the cut leaves all three images whole.
    EXPECT_EQ(parse.pScene->textureimage_size(), 3);
    EXPECT_EQ(parse.nSteps, CountScenePackSteps(*parse.pScene));
    EXPECT_EQ(log.Count("FAILED to parse scene file: Cut.pack\n"), 1u);
}

TEST(ScenePackCorpusTest, MutatedPacksParseAndCheckWithoutACrash)
{
    Storage::CDiskStorage corpus;
    corpus.SetRootPath(TestPaths::Pack("corpus"));
    std::vector<std::string> names;
    ASSERT_TRUE(corpus.Enumerate("mutant.*\\.pack", &names));
    // Guards against an incomplete corpus, with which the loop would pass after testing few packs
    // or none.
    ASSERT_EQ(names.size(), 200u);
    int nFailed = 0;
    for (const std::string& name : names)
    {
        SCOPED_TRACE(name);
        // A new capture for each pack keeps the count below to that pack's own messages.
        LogCapture log;
        const TScenePackParse parse = ParseScenePackFile(corpus, name.c_str());
        ASSERT_TRUE(parse.bOpened);
        ASSERT_NE(parse.pScene, nullptr);
        // The failure line must appear exactly once when the parse fails and not at all when it
        // succeeds. Other log lines are not restricted, since a mutant that parses may still need
        // mending.
        EXPECT_EQ(log.Count("FAILED to parse scene file: " + name + "\n"), parse.bParsed ? 0u : 1u);
        nFailed += !parse.bParsed;
    }
    EXPECT_GT(nFailed, 0) << "the corpus holds damaged packs";
}
