#pragma once
// Scene packs for the tests: the build's packs, bytes as storage files, and
// parsing from bytes.

#include <fstream>
#include <iterator>
#include <string>

#include <google/protobuf/io/zero_copy_stream_impl_lite.h>

#include "Scene/ScenePackParse.h"
#include "Support/TestPaths.h"
#include "Utils/MemoryFile.h"

namespace ScenePackFiles
{
inline std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The bytes of a pack the build wrote ("Fixture.pack").
inline std::string PackBytes(const std::string& name)
{
    return ReadBytes(TestPaths::Pack(name));
}

// A memory file over its own copy of the bytes.
class CBytesHolder
{
protected:
    explicit CBytesHolder(std::string bytes) : m_Bytes(std::move(bytes)) {}
    std::string m_Bytes;
};

class CBytesFile : private CBytesHolder, public Storage::CMemoryFile
{
public:
    explicit CBytesFile(std::string bytes)
        : CBytesHolder(std::move(bytes)),
          CMemoryFile(reinterpret_cast<const uint8_t*>(m_Bytes.data()), static_cast<uint32_t>(m_Bytes.size()))
    {
    }
};

inline bool ParseBytes(const std::string& bytes, ScenePack::Scene& scene)
{
    google::protobuf::io::ArrayInputStream stream(bytes.data(), static_cast<int>(bytes.size()));
    return ParseScenePack(stream, scene);
}
} // namespace ScenePackFiles
