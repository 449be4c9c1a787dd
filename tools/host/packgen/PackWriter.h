#pragma once
// The pack writer: builds ScenePack messages for the scene packs the project
// authors itself (tests and product content) and writes them to disk.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Scene/Scene.pb.h"

namespace PackGen
{
// Formats the packs use: position, normal and one to three coordinate sets,
// and the skinned layout (three weights, four UBYTE4 bone slots).
constexpr uint32_t kFvfTex1 = 0x112;
constexpr uint32_t kFvfTex2 = 0x212;
constexpr uint32_t kFvfTex3 = 0x312;
constexpr uint32_t kFvfSkinned = 0x111C;

// Key k of a 30-per-second path, in milliseconds.
constexpr int32_t KeyTime(int32_t k)
{
    return static_cast<int32_t>(int64_t(k) * 1000 / 30);
}

struct Vec3
{
    float x = 0, y = 0, z = 0;
};
// Row-major, row vectors: translation in elements 12 to 14.
using Matrix = std::array<float, 16>;

Matrix Identity();
Matrix Translation(const Vec3& t);
Matrix Scaling(const Vec3& s);
Matrix RotationZ(float fAngle);
Matrix Multiply(const Matrix& a, const Matrix& b); // a first, then b
// A camera node's world matrix: it looks along its -Z with +Y up, so the
// scene's +Z stays up on screen.
Matrix CameraWorld(const Vec3& eye, const Vec3& target);
// Direct3D's left-handed projections.
Matrix PerspectiveFov(float fFovY, float fAspect, float fNear, float fFar);
Matrix Orthographic(float fWidth, float fHeight, float fNear, float fFar);

void SetMatrix(ScenePack::Matrix& out, const Matrix& m);
void SetColor(ScenePack::Color& out, float r, float g, float b, float a);

struct Vertex
{
    Vec3 position;
    Vec3 normal;
    float u = 0, v = 0;
    float weights[3] = {1, 0, 0};
    uint8_t bones[4] = {0, 255, 255, 255}; // 255: an empty slot
    uint32_t colour = 0xFFFFFFFF;          // ARGB, for formats with a diffuse colour
};
struct Geometry
{
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices; // triangle list, faces wound against their normals
};

Geometry MakeQuad(float fWidth, float fHeight);
Geometry MakeBox(const Vec3& size);
Geometry MakeGrid(uint32_t nCellsX, uint32_t nCellsY, float fWidth, float fHeight);
Geometry MakeSphere(float fRadius, uint32_t nSegments);
// A strip along +X of the given length, each vertex weighted between the two
// nearest of nBones bones spread along it (slot i at x = i * length / (nBones - 1)).
Geometry MakeSkinnedStrip(uint32_t nSegments, uint32_t nBones, float fLength);
// Moves every position by its normal times the amount: a second mesh frame.
Geometry Inflate(const Geometry& geometry, float fAmount);
// Gives every vertex the diffuse colour (ARGB).
Geometry Coloured(const Geometry& geometry, uint32_t nColour);

// Fills numVertices, vertices, numIndices and indices in the format: XYZ or
// the skinned layout, then normal, diffuse, specular and two-float
// coordinate sets (set n holds the coordinates times n + 1); the specular
// colour is black. False with the
// reason for any other format or more than 65,535 vertices.
bool FillMesh(ScenePack::Mesh& mesh, const Geometry& geometry, uint32_t nFormat, std::string& error);

// One key at time 0.
void SetStaticKey(ScenePack::ObjectProperties& object, const Matrix& m);
// nKeys keys at 30 per second; animTimeEnd is the last key's time.
void SetKeyPath(ScenePack::ObjectProperties& object, int32_t nKeys, const std::function<Matrix(int32_t)>& keyMatrix);

// Serializes the pack to the file; false with the reason.
bool WritePackFile(const ScenePack::Scene& scene, const std::string& path, std::string& error);

// A pack of the product's shape from a seed: at scale 1 about 185 MB with
// ~280 images (mostly DXT1), ~300 meshes, 274 objects, one light and 38
// cameras on 1,001-key paths; counts and image sides shrink with the scale.
ScenePack::Scene MakeSyntheticPack(double fScale, uint32_t nSeed);
} // namespace PackGen
