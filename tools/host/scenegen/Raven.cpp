#include "Content.h"

#include <cmath>

#include "Layout.h"

namespace SceneGen
{
namespace
{
constexpr float kPi = 3.14159265358979f;
// The loop round the west tower's roof: one circuit in kLoopKeys keys at 30
// per second, the wings beating kBeats times.
constexpr int kLoopKeys = 241;
constexpr int kBeats = 12;
constexpr float kLoopRadius = 900, kLoopHeight = 2750;
const Vec3 kTower{kManorX - 1500, kManorY - 700, 0};

const char* const kBones[] = {"Raven_armature#Body", "Raven_armature#WingL", "Raven_armature#WingR"};

// The body along +x, the wings along ±y, in the bones' shared bind frame.
Geometry MakeRavenGeometry()
{
    Geometry g;
    AddRock(g, {0, 0, 0}, {45, 14, 14}, 6, [](const Vec3&) { return 0.0f; });
    const size_t nBody = g.vertices.size();
    AddQuad(g, {-20, 8, 0}, {40, 0, 0}, {-10, 90, 0}, 1, 3);  // left wing, up
    AddQuad(g, {20, -8, 0}, {-40, 0, 0}, {-10, -90, 0}, 1, 3); // right wing
    for (size_t i = 0; i < g.vertices.size(); ++i)
    {
        PackGen::Vertex& v = g.vertices[i];
        v.bones[0] = 0, v.bones[1] = v.bones[2] = v.bones[3] = 255;
        v.weights[0] = 1, v.weights[1] = v.weights[2] = 0;
        if (i < nBody)
            continue;
        // Wing vertices follow their wing, blending into the body at the
        // shoulder.
        const float t = std::fmin(1.0f, std::fabs(v.position.y) / 40);
        v.bones[0] = v.position.y > 0 ? 1 : 2, v.bones[1] = 0;
        v.weights[0] = t, v.weights[1] = 1 - t;
    }
    return g;
}

Matrix BodyKey(int k)
{
    const float a = 2 * kPi * float(k) / float(kLoopKeys - 1);
    // Flying anticlockwise: the body's +x along the path's tangent.
    Matrix m = PackGen::RotationZ(a + kPi / 2);
    m[12] = kTower.x + kLoopRadius * std::cos(a);
    m[13] = kTower.y + kLoopRadius * std::sin(a);
    m[14] = kLoopHeight + 120 * std::sin(2 * a);
    return m;
}

// A wing's beat: a turn about the body's x axis.
Matrix WingKey(int k, float fSide)
{
    const float beat = 0.6f * std::sin(2 * kPi * kBeats * float(k) / float(kLoopKeys - 1)) * fSide;
    Matrix m = PackGen::Identity();
    m[5] = std::cos(beat), m[6] = std::sin(beat);
    m[9] = -std::sin(beat), m[10] = std::cos(beat);
    return m;
}
} // namespace

void AddRaven(CPackBuilder& pack)
{
    TMaterial feathers;
    feathers.name = "Raven Feathers";
    feathers.diffuse = feathers.ambient = {0.12f, 0.12f, 0.14f, 1};
    feathers.bTwoSided = true;
    feathers.maps.push_back({"Diffuse", "Iron.dds", 0});
    pack.AddMaterial(feathers);

    ScenePack::GeomObject& body = pack.AddNode(kBones[0], PackGen::Identity());
    PackGen::SetKeyPath(*body.mutable_object(), kLoopKeys, BodyKey);
    for (int side = 1; side <= 2; ++side)
    {
        ScenePack::GeomObject& wing = pack.AddNode(kBones[side], PackGen::Identity());
        wing.mutable_object()->set_parentname(kBones[0]);
        PackGen::SetKeyPath(*wing.mutable_object(), kLoopKeys,
                            [side](int32_t k) { return WingKey(k, side == 1 ? 1.0f : -1.0f); });
    }
    ScenePack::GeomObject& raven =
        pack.AddObject("Raven", {{feathers.name, MakeRavenGeometry()}}, PackGen::Identity(), PackGen::kFvfSkinned);
    ScenePack::Mesh& mesh = *raven.mutable_meshframe(0)->mutable_mesh(0);
    for (int i = 0; i < 3; ++i)
    {
        ScenePack::Bone& bone = *mesh.add_bone();
        bone.set_name(kBones[i]);
        bone.set_index(i);
    }
}

void MakeRavenPack(CPackBuilder& pack)
{
    AddRaven(pack);
}
} // namespace SceneGen
