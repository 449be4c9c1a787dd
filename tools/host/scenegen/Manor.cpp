/*
 * Fills the manor's pack with materials, geometry, nodes, a light and the cameras, computed from
 * Layout's constants and ground height. The functions for visible things build Geometry values,
 * give them texture coordinates and move them into the pack with the names of their materials, so
 * those names tie AddMaterials to the rest. Trees and rocks are placed by seeded draws and dropped
 * where they would crowd a camera path. The accepted trees go on to AddAbovewater, which makes
 * coarse copies of them for the reflection.
 */
#include "Content.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Layout.h"
#include "Sky.h"
#include "WindowTexture.h"

namespace SceneGen
{
namespace
{
constexpr float kPi = 3.14159265358979f;
// Each user of random numbers has its own seed: windows 47, trees 48, rocks 49, lake stones 50. A
// draw added in one place leaves the others as they were, but shifts what follows in its own
// sequence.
constexpr uint32_t kSeed = 47;
// Position, normal, diffuse colour and one coordinate set.
constexpr uint32_t kFvfColourTex1 = 0x152;

TMaterial Textured(const std::string& name, const std::string& image, TColor diffuse = {})
{
    TMaterial material;
    material.name = name;
    // Ambient follows diffuse, so one tint holds in moonlight and in ambient light.
    material.diffuse = material.ambient = diffuse;
    material.maps.push_back({"Diffuse", image, 0});
    return material;
}

void AddMaterials(CPackBuilder& pack)
{
    // The multi-materials, one per rule of the set-up: grass turning to
    // stone on steep ground (plain Diffuse2), the lake bed's mud and weed
    // by an alpha mask, and the gravel path fraying into the grass by its
    // vertex colour.
    TMaterial ground = Textured("Ground_Grass", "Grass.dds", {0.8f, 0.85f, 0.8f, 1});
    ground.maps.push_back({"Diffuse2", "Stone.dds", 0});
    pack.AddMaterial(ground);
    TMaterial bed = Textured("Underwater_Mud", "Stone.dds", {0.45f, 0.42f, 0.35f, 1});
    bed.maps.push_back({"Diffuse2", "Grass.dds", 0});
    bed.maps.push_back({"Alpha", "Leaves.dds", 0});
    pack.AddMaterial(bed);
    TMaterial path = Textured("Path_Gravel", "Stone.dds", {0.7f, 0.68f, 0.62f, 1});
    path.maps.push_back({"Diffuse2", "Grass.dds", 0});
    path.metadata = "{\"mixShaderMode\": \"VERTEXCOLOR_FACTOR\"}";
    pack.AddMaterial(path);
    TMaterial water = Textured("Water Lake", "Water_diffuse.dds");
    water.maps.push_back({"Bump", "Water_bump.dds", 0});
    pack.AddMaterial(water);
    TMaterial shadow = Textured("Water Shadow", "Water_diffuse.dds");
    shadow.nAlphaRef = 1; // the glint is cut where it has no strength
    pack.AddMaterial(shadow);
    pack.AddMaterial(Textured("Stone Wall", "Stone.dds"));
    pack.AddMaterial(Textured("Brick Wall", "Brick.dds"));
    pack.AddMaterial(Textured("Slate Roof", "Slate.dds"));
    pack.AddMaterial(Textured("Wood Trim", "Wood.dds", {0.7f, 0.6f, 0.5f, 1}));
    // The window glow effect takes its glow from a Diffuse3 map: the porch
    // lantern's warm light on the door's wood, and the lamp-lit rooms
    // behind the panes' glass. Emissive stands in where a basic effect
    // draws them.
    TMaterial door = Textured("Door Oak", "Wood.dds", {0.8f, 0.6f, 0.45f, 1});
    door.emissive = {0.12f, 0.07f, 0.03f, 1};
    door.maps.push_back({"Diffuse3", "Wood.dds", 0});
    pack.AddMaterial(door);
    // The image is made in memory and stored under kWindowTexture, the name the Diffuse3 map below
    // refers to, so both uses must stay the same.
    pack.AddImageBytes(kWindowTexture, MakeLitWindowDds());
    TMaterial lit = Textured("Windows Lit", "Glass.dds", {0.3f, 0.25f, 0.2f, 1});
    lit.emissive = {1, 1, 1, 1};
    lit.maps.push_back({"Diffuse3", kWindowTexture, 0});
    pack.AddMaterial(lit);
    // Dark rooms: the panes mirror the sky through the environment cube the
    // set-up hands them (an EnvironmentAlpha map without an Environment).
    TMaterial dark = Textured("Windows Dark", "Glass.dds", {0.5f, 0.5f, 0.55f, 1});
    dark.emissive = {0.03f, 0.03f, 0.04f, 1};
    dark.maps.push_back({"EnvAlpha", "Glass.dds", 0});
    pack.AddMaterial(dark);
    pack.AddMaterial(Textured("Iron Fence", "Iron.dds"));
    pack.AddMaterial(Textured("Bark Trunk", "Bark.dds"));
    TMaterial leaves = Textured("Leaves Tree", "Leaves.dds", {0.75f, 0.85f, 0.75f, 1});
    leaves.bTwoSided = true;
    leaves.nAlphaRef = 128;
    pack.AddMaterial(leaves);
    pack.AddMaterial(Textured("Rock Stone", "Stone.dds", {0.65f, 0.65f, 0.62f, 1}));
    // The porch lantern: blended glass and an added glow, once the lists
    // name them.
    TMaterial lantern = Textured("Glass Lantern", "Glass.dds", {0.6f, 0.55f, 0.45f, 1});
    lantern.emissive = {1, 0.85f, 0.55f, 1};
    pack.AddMaterial(lantern);
    pack.AddImageBytes(kGlowTexture, MakeGlowDds());
    // Black diffuse and ambient keep the moonlight out, and the white emissive shows the texture's
    // own colours at full strength.
    TMaterial glow = Textured("Glow Lantern", kGlowTexture, {0, 0, 0, 1});
    glow.emissive = {1, 1, 1, 1};
    glow.bTwoSided = true;
    glow.nAlphaRef = 8;
    pack.AddMaterial(glow);
}

// The grid's coordinate for s in [-1, 1]: dense in the middle.
float GridCoordinate(float s)
{
    // The linear part keeps the spacing above zero at the centre and the cubic part widens it
    // outwards. With 180 cells the first step from the middle is about 167 units and the last
    // about 1650; s = 1 lands on kGroundHalf.
    return kGroundHalf * (0.25f * s + 0.75f * s * s * s);
}

// The ground, and the part of it under the water as the lake bed.
void AddGround(CPackBuilder& pack)
{
    // 181 by 181 points make 32761 vertices. The indices below are cast to 16 bits, so a part may
    // hold at most 65536 vertices, which up to 255 cells a side would respect.
    constexpr uint32_t kCells = 180;
    Geometry grid;
    for (uint32_t j = 0; j <= kCells; ++j)
        for (uint32_t i = 0; i <= kCells; ++i)
        {
            const float x = GridCoordinate(2 * float(i) / kCells - 1);
            const float y = kGroundCentreY + GridCoordinate(2 * float(j) / kCells - 1);
            PackGen::Vertex v;
            v.position = {x, y, GroundHeight(x, y)};
            // The normal comes from the height function, sampled 20 units to either side, and not
            // from the triangles, so it does not depend on the cell size. The slopes are dx / 2e
            // and dy / 2e; (-dx / 2e, -dy / 2e, 1) times 2e is the vector below.
            const float e = 20;
            const float dx = GroundHeight(x + e, y) - GroundHeight(x - e, y);
            const float dy = GroundHeight(x, y + e) - GroundHeight(x, y - e);
            v.normal = Normalized({-dx, -dy, 2 * e});
            v.u = x / 600, v.v = -y / 600;
            grid.vertices.push_back(v);
        }
    Geometry land, bed, shore;
    std::vector<int32_t> landIndex(grid.vertices.size(), -1), bedIndex(grid.vertices.size(), -1),
        shoreIndex(grid.vertices.size(), -1);
    // Copies grid vertex n into g on its first use and reuses that copy afterwards. index maps
    // grid numbers to the part's own, with -1 for not yet taken; each part needs its own map,
    // since a vertex on a border is numbered differently in each.
    const auto take = [&](Geometry& g, std::vector<int32_t>& index, uint32_t n)
    {
        if (index[n] < 0)
        {
            index[n] = static_cast<int32_t>(g.vertices.size());
            g.vertices.push_back(grid.vertices[n]);
        }
        g.indices.push_back(static_cast<uint16_t>(index[n]));
    };
    for (uint32_t j = 0; j < kCells; ++j)
        for (uint32_t i = 0; i < kCells; ++i)
        {
            // a is the cell's corner at (i, j) and b its neighbour one row up in y. Both triangles
            // run clockwise seen from above, as those of the path in AddFence do.
            const uint32_t a = j * (kCells + 1) + i, b = a + kCells + 1;
            for (const auto& tri : {std::array<uint32_t, 3>{a, b, a + 1}, std::array<uint32_t, 3>{b, b + 1, a + 1}})
            {
                float zMin = 1e9f, zMax = -1e9f;
                for (const uint32_t n : tri)
                    zMin = std::min(zMin, grid.vertices[n].position.z),
                    zMax = std::max(zMax, grid.vertices[n].position.z);
                // Only a triangle whose highest corner is more than 5 below the water becomes lake
                // bed. Corners at -40, -20 and -6 make bed; -40, -20 and -3 make land, and are
                // copied to the shore part as well because the lowest is under water.
                const bool bUnder = zMax < kWaterLevel - 5;
                for (const uint32_t n : tri)
                    take(bUnder ? bed : land, bUnder ? bedIndex : landIndex, n);
                // The banks crossing the water line, seen from below it.
                if (!bUnder && zMin < kWaterLevel)
                    for (const uint32_t n : tri)
                        take(shore, shoreIndex, n);
            }
        }
    pack.AddObject("Ground_01", {{"Ground_Grass", std::move(land)}});
    pack.AddObject("Underwater_LakeBed_01", {{"Underwater_Mud", std::move(bed)}});
    pack.AddObject("Underwater_Land_sight01_01", {{"Ground_Grass", std::move(shore)}});

    // Stones on the lake bed, seen only through the water.
    CRandom random(kSeed + 3);
    Geometry stones;
    for (int n = 0; n < 30; ++n)
    {
        // d is a share of the plain ellipse's radii. The wobble in LakeDistance adds at most 9
        // percent, turning 0.9 into 0.981 at most, so each stone's centre rests on the bed inside
        // the shore.
        const float a = random.Uniform(0, 2 * kPi), d = random.Uniform(0.3f, 0.9f);
        const float x = kLakeX + kLakeRadiusX * d * std::cos(a), y = kLakeY + kLakeRadiusY * d * std::sin(a);
        const float size = random.Uniform(40, 120);
        AddRock(stones, {x, y, GroundHeight(x, y)}, {size * 1.2f, size, size * 0.5f}, 6,
                [](const Vec3& n) { return 0.1f * std::sin(4 * n.x) * std::cos(3 * n.y); });
    }
    MapPlanar(stones, 150);
    pack.AddObject("Underwater_Stones_01", {{"Rock Stone", std::move(stones)}});
}

void AddWater(CPackBuilder& pack)
{
    // The sheet measures 22500 by 15600, reaching 1.25 and 1.3 of the lake's radii. The ground
    // rises through the water level at a LakeDistance near 1.09, so the sheet's straight border
    // lies under the banks.
    const float fWidth = 2 * kLakeRadiusX * 1.25f, fDepth = 2 * kLakeRadiusY * 1.3f;
    Geometry water = PackGen::MakeGrid(64, 64, fWidth, fDepth);
    // A repeat covers 1500 units both ways, so the texture is not stretched: u runs from 0 to 15
    // and v from 0 to 10.4. The glint below uses the same formula and stays in register with the
    // water.
    for (PackGen::Vertex& v : water.vertices)
        v.u = (v.position.x + fWidth / 2) / 1500, v.v = (v.position.y + fDepth / 2) / 1500;
    const Matrix at = PackGen::Translation({kLakeX, kLakeY, kWaterLevel});
    pack.AddObject("Water_01", {{"Water Lake", water}}, at);
    // The moon's glint: its strength fades out towards the object's border
    // (the vertex colour's alpha), from full inside the lake to none at the
    // edge, so that it never ends in a line.
    Geometry shadow = PackGen::MakeGrid(16, 16, fWidth, fDepth);
    for (PackGen::Vertex& v : shadow.vertices)
    {
        v.u = (v.position.x + fWidth / 2) / 1500, v.v = (v.position.y + fDepth / 2) / 1500;
        const float x = v.position.x / (fWidth / 2), y = v.position.y / (fDepth / 2);
        // t is 1 up to 0.6 of the way from the centre to the border and 0 from the border on; the
        // clamp covers the corners, where the distance reaches 1.41. At 0.8, halfway through the
        // fade, the alpha is about 128.
        const float t = std::clamp((1.0f - std::sqrt(x * x + y * y)) / 0.4f, 0.0f, 1.0f);
        const uint32_t nAlpha = static_cast<uint32_t>(255.0f * t * t * (3.0f - 2.0f * t) + 0.5f);
        v.colour = (nAlpha << 24) | 0xFFFFFF;
    }
    pack.AddObject("Water_shadow_01", {{"Water Shadow", std::move(shadow)}}, at, kFvfColourTex1);
}

// A window pane on a wall facing along -y (bFront) or +y, in world units.
void AddPane(Geometry& g, float x, float y, float z, float w, float h, bool bFront)
{
    // z is the pane's bottom edge and x its middle. The quad stands 3 units off the wall, as
    // surfaces in one plane would flicker. The back case starts at the other side and runs towards
    // -x, which turns its face to +y.
    if (bFront)
        AddQuad(g, {x - w / 2, y - 3, z}, {w, 0, 0}, {0, 0, h});
    else
        AddQuad(g, {x + w / 2, y + 3, z}, {-w, 0, 0}, {0, 0, h});
}

// The walls begin 50 below the terrace level, so that no gap shows at their foot. AddAbovewater
// repeats the main sizes by hand: a change to the hall, the wings or the towers has to be made
// there too.
void AddManor(CPackBuilder& pack)
{
    const float mx = kManorX, my = kManorY, g0 = kManorGround;
    const float yFront = my - 700, yBack = my + 700;
    Geometry stone, brick, slate, trim;
    // The hall and its two wings.
    AddBox(stone, {mx - 1500, yFront, g0 - 50}, {mx + 1500, yBack, g0 + 1000});
    AddBox(brick, {mx - 2700, my - 900, g0 - 50}, {mx - 1500, my + 900, g0 + 800});
    AddBox(brick, {mx + 1500, my - 900, g0 - 50}, {mx + 2700, my + 900, g0 + 800});
    // The flag lays the ridge along x for the hall, whose long side is x. The wings' ridges run
    // along y, so their gable ends look towards the lake.
    AddGableRoof(slate, {mx - 1500, yFront, g0 + 1000}, {mx + 1500, yBack, g0 + 1600}, true, 60);
    AddGableRoof(slate, {mx - 2700, my - 900, g0 + 800}, {mx - 1500, my + 900, g0 + 1300}, false, 50);
    AddGableRoof(slate, {mx + 1500, my - 900, g0 + 800}, {mx + 2700, my + 900, g0 + 1300}, false, 50);
    // The chimneys start at g0 + 1250, inside the roof, so their lower ends are hidden, and rise
    // 300 above the ridge at g0 + 1600.
    for (const float cx : {mx - 800, mx + 800})
        AddBox(brick, {cx - 80, my - 80, g0 + 1250}, {cx + 80, my + 80, g0 + 1900});
    // A cornice of timber under the hall's eaves.
    AddBox(trim, {mx - 1520, yFront - 20, g0 + 960}, {mx + 1520, yFront, g0 + 1000});
    MapPlanar(stone, 300);
    MapPlanar(brick, 250);
    MapPlanar(slate, 250);
    MapPlanar(trim, 200);
    pack.AddObject("Manor_Walls_01", {{"Stone Wall", std::move(stone)}, {"Brick Wall", std::move(brick)},
                                      {"Wood Trim", std::move(trim)}});
    pack.AddObject("Manor_Roofs_01", {{"Slate Roof", std::move(slate)}});

    // Two round towers at the hall's front corners, with conical roofs.
    Geometry towerStone, towerSlate;
    for (const float tx : {mx - 1500, mx + 1500})
    {
        // The shaft starts 50 below the ground and is 1850 tall, so it ends at g0 + 1800, where
        // the cone sits. The cone's radius of 430 overhangs the wall by 80.
        AddCylinder(towerStone, {tx, yFront, g0 - 50}, 350, 1850, 24, false);
        AddCone(towerSlate, {tx, yFront, g0 + 1800}, 430, 800, 24);
    }
    MapPlanar(towerSlate, 250);
    // The round walls keep the cylinder's own u, multiplied by 7, and take v from the height at
    // 300 units a repeat, like the flat stone. The circumference, about 2200, would hold 7.3
    // repeats of that size.
    for (PackGen::Vertex& v : towerStone.vertices)
        v.u *= 7, v.v = -v.position.z / 300;
    pack.AddObject("Manor_Towers_01", {{"Stone Wall", std::move(towerStone)}, {"Slate Roof", std::move(towerSlate)}});

    // Gargoyles crouching at the hall's back corners and on the wings' gable
    // ends, looking out: a hunched body, a head and two horns.
    Geometry gargoyles;
    // Builds the figure at the origin looking along +x, then turns it about z and sets its place
    // in elements 12 to 14, the translation row. A facing of 3 pi / 4 looks towards -x and +y,
    // outwards from the corner at mx - 1530.
    const auto gargoyle = [&](const Vec3& at, float fFacing)
    {
        Geometry g;
        AddBox(g, {-35, -25, 0}, {35, 25, 60}, true);
        AddBox(g, {25, -18, 40}, {75, 18, 85}, true);
        AddCone(g, {55, -12, 85}, 7, 30, 5);
        AddCone(g, {55, 12, 85}, 7, 30, 5);
        AddBox(g, {-20, -45, 30}, {20, 45, 50}, true); // folded wings
        Matrix m = PackGen::RotationZ(fFacing);
        m[12] = at.x, m[13] = at.y, m[14] = at.z;
        Append(gargoyles, g, m);
    };
    gargoyle({mx - 1530, yBack + 30, g0 + 1000}, 3 * kPi / 4);
    gargoyle({mx + 1530, yBack + 30, g0 + 1000}, kPi / 4);
    for (const float wx : {mx - 2100, mx + 2100})
        gargoyle({wx, my - 960, g0 + 800}, -kPi / 2);
    MapPlanar(gargoyles, 120);
    pack.AddObject("Manor_Gargoyles_01", {{"Stone Wall", std::move(gargoyles)}});

    // The porch: a floor, four columns and a pediment.
    Geometry porch, porchRoof;
    // The heights stack up: the floor ends at g0 + 30, where the columns start, and 30 + 440 = 470
    // is the underside of the slab, whose top at 520 carries the gable. Changing one means moving
    // those above it.
    AddBox(porch, {mx - 420, yFront - 380, g0 - 20}, {mx + 420, yFront, g0 + 30});
    for (const float cx : {-340.0f, -140.0f, 140.0f, 340.0f})
        AddCylinder(porch, {mx + cx, yFront - 330, g0 + 30}, 28, 440, 12, false);
    AddBox(porch, {mx - 420, yFront - 380, g0 + 470}, {mx + 420, yFront, g0 + 520});
    AddGableRoof(porchRoof, {mx - 400, yFront - 370, g0 + 520}, {mx + 400, yFront, g0 + 700}, false, 30);
    MapPlanar(porch, 200);
    MapPlanar(porchRoof, 250);
    pack.AddObject("Manor_Porch_01", {{"Stone Wall", std::move(porch)}, {"Slate Roof", std::move(porchRoof)}});

    Geometry door;
    AddPane(door, mx, yFront, g0 + 30, 180, 320, true);
    pack.AddObject("Manor_Door_01", {{"Door Oak", std::move(door)}});

    // A lantern hanging in the porch, and its glow in front of it.
    const Vec3 lamp{mx, yFront - 200, g0 + 400};
    Geometry lantern, glow;
    AddBox(lantern, lamp - Vec3{20, 20, 30}, lamp + Vec3{20, 20, 30}, true);
    // A square of 180 centred on the lamp, 25 towards the lake. The glass reaches 20 that way, so
    // the quad clears it by 5 and does not cut through it.
    AddQuad(glow, lamp + Vec3{-90, -25, -90}, {180, 0, 0}, {0, 0, 180});
    pack.AddObject("Lantern_Glass_01", {{"Glass Lantern", std::move(lantern)}});
    pack.AddObject("Lantern_Glow_01", {{"Glow Lantern", std::move(glow)}});

    // Windows in rows; a fixed pattern of rooms lit and dark.
    Geometry lit, dark;
    CRandom random(kSeed);
    // About one pane in four is dark. Each call uses up one number, so the order of the loops
    // below fixes the pattern, and a pane added early changes which later ones are lit.
    const auto pane = [&](float x, float y, float z, float w, float h, bool bFront)
    { AddPane(random.Next() % 4 == 0 ? dark : lit, x, y, z, w, h, bFront); };
    for (const float z : {g0 + 180, g0 + 620})
        for (int i = 0; i < 6; ++i)
        {
            const float x = mx - 1125 + 450 * float(i);
            // The columns stand 225, 675 and 1125 to either side of mx. In the lower front row the
            // two at 225 would fall beside the door behind the porch, so they are left out,
            // without drawing a number.
            if (std::fabs(x - mx) > 300 || z > g0 + 500)
                pane(x, yFront, z, 130, 240, true);
            pane(x, yBack, z, 130, 240, false);
        }
    for (const float wx : {mx - 2100, mx + 2100})
        for (const float z : {g0 + 170, g0 + 520})
            for (const float dx : {-300.0f, 300.0f})
                pane(wx + dx, my - 900, z, 120, 220, true);
    // yFront - 350 is the foremost line of the round wall. A flat pane 90 wide stands 3 off it in
    // the middle and about 6 at its edges, where the wall has curved back.
    for (const float tx : {mx - 1500, mx + 1500})
        for (const float z : {g0 + 700, g0 + 1250})
            pane(tx, yFront - 350, z, 90, 170, true);
    pack.AddObject("Manor_Windows_01", {{"Windows Lit", std::move(lit)}, {"Windows Dark", std::move(dark)}});
}

// The iron fence between the manor and the lake, its gate and pillars.
void AddFence(CPackBuilder& pack)
{
    constexpr float kY = 0, kGap = 300, kEnd = 4500, kStep = 200;
    Geometry iron, pillars, gate;
    // Panels start at -4500, -4300 and so on, so panel ends fall exactly on -300 and 300. The test
    // below drops the three starting at -300, -100 and 100, and the panel from -500 to -300 stays,
    // as its x1 only equals -kGap. New values for kEnd, kGap or kStep must keep this alignment.
    for (float x0 = -kEnd; x0 < kEnd - 1; x0 += kStep)
    {
        const float x1 = x0 + kStep;
        if (x1 > -kGap && x0 < kGap)
            continue;
        // Each post stands at the ground's height at its own end, while rails and bars use the
        // mean zm, so a panel stays level and the fence follows a slope in steps.
        const float z0 = GroundHeight(x0, kY) - 20, z1 = GroundHeight(x1, kY) - 20, zm = (z0 + z1) / 2;
        AddBox(iron, {x0 - 5, kY - 5, z0}, {x0 + 5, kY + 5, z0 + 200});
        // A panel brings only its left post and leaves the right one to the next panel. At the far
        // end and on the gate's left side no panel follows, so the closing post is added here.
        if (x1 >= kEnd - 1 || (x1 > -kGap - 1 && x1 < -kGap + kStep))
            AddBox(iron, {x1 - 5, kY - 5, z1}, {x1 + 5, kY + 5, z1 + 200});
        for (const float h : {50.0f, 170.0f})
            AddBox(iron, {x0, kY - 3, zm + h}, {x1, kY + 3, zm + h + 6});
        for (int b = 1; b < 4; ++b)
        {
            const float bx = x0 + kStep * float(b) / 4;
            AddBox(iron, {bx - 2, kY - 2, zm + 20}, {bx + 2, kY + 2, zm + 190});
        }
    }
    // One height, taken in the middle of the gap, serves both pillars and the gate, which keeps
    // them level with each other where the ground tilts.
    const float zGate = GroundHeight(0, kY) - 20;
    for (const float px : {-kGap, kGap})
        AddBox(pillars, {px - 40, kY - 40, zGate}, {px + 40, kY + 40, zGate + 320});
    for (const float h : {40.0f, 150.0f, 240.0f})
        AddBox(gate, {-kGap + 40, kY - 3, zGate + h}, {kGap - 40, kY + 3, zGate + h + 8});
    for (float bx = -kGap + 60; bx < kGap - 50; bx += 30)
        AddBox(gate, {bx - 2, kY - 2, zGate + 20}, {bx + 2, kY + 2, zGate + 270});
    MapPlanar(iron, 100);
    MapPlanar(gate, 100);
    MapPlanar(pillars, 200);
    pack.AddObject("Fence_01", {{"Iron Fence", std::move(iron)}});

    // The path from the gate to the porch, its edges fading into the grass
    // through the vertex colour's alpha.
    Geometry path;
    constexpr uint32_t kAcross = 4, kAlong = 16;
    // The path starts 200 on the lake side of the gate and ends at y = 1420, the front edge of the
    // porch floor: kManorY - 700 - 380.
    const float y0 = kY - 200, y1 = kManorY - 1080, fHalf = 160;
    for (uint32_t j = 0; j <= kAlong; ++j)
        for (uint32_t i = 0; i <= kAcross; ++i)
        {
            const float x = -fHalf + 2 * fHalf * float(i) / kAcross, y = y0 + (y1 - y0) * float(j) / kAlong;
            PackGen::Vertex v;
            // The 4 units lift the gravel off the ground, so the two surfaces do not flicker. The
            // points are already in world coordinates, hence the identity matrix when the object
            // is added.
            v.position = {x, y, GroundHeight(x, y) + 4};
            v.normal = {0, 0, 1};
            v.u = x / 150, v.v = -y / 150;
            // Only the outermost columns have no strength, so the fade takes the outer 80 units on
            // either side and the middle 160 stay solid.
            const uint32_t nAlpha = (i == 0 || i == kAcross) ? 0 : 255;
            v.colour = (nAlpha << 24) | 0xFFFFFF;
            path.vertices.push_back(v);
        }
    for (uint32_t j = 0; j < kAlong; ++j)
        for (uint32_t i = 0; i < kAcross; ++i)
        {
            const auto at = [&](uint32_t a, uint32_t b) { return static_cast<uint16_t>(b * (kAcross + 1) + a); };
            path.indices.insert(path.indices.end(), {at(i, j), at(i, j + 1), at(i + 1, j)});
            path.indices.insert(path.indices.end(), {at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
        }
    pack.AddObject("Ground_Path_01", {{"Path_Gravel", std::move(path)}}, PackGen::Identity(), kFvfColourTex1);
    pack.AddObject("Gate_01", {{"Iron Fence", std::move(gate)}, {"Stone Wall", std::move(pillars)}});
}

// True when a thing of the radius at (x, y), fHeight tall from the ground,
// keeps the camera clearance from every camera key.
bool ClearOfCameras(const std::vector<TCameraPath>& cameras, float x, float y, float fRadius, float fHeight)
{
    // Tests every fifth key, six for each second of flight, and adds 150 to the clearance for the
    // keys in between. A tree of radius 520 and height 2200 has a reach of 920 and is refused if a
    // tested key within it is lower than 2600 above its foot; a higher key may pass over it. With
    // no cameras the answer is true.
    const float z = GroundHeight(x, y);
    for (const TCameraPath& path : cameras)
        for (size_t k = 0; k < path.eyes.size(); k += 5)
        {
            const Vec3& e = path.eyes[k];
            const float dx = e.x - x, dy = e.y - y;
            const float fReach = fRadius + kCameraClearance + 150;
            if (dx * dx + dy * dy < fReach * fReach && e.z < z + fHeight + kCameraClearance + 150)
                return false;
        }
    return true;
}

bool OnTerrace(float x, float y)
{
    // Wider than the level part in GroundHeight, which ends at 3500 and 2500, so trees also keep
    // off the first units of the slope around it.
    return std::fabs(x - kManorX) < 3800 && std::fabs(y - kManorY) < 3000;
}

// Where a tree stands and how big it is, for its reflection's stand-in.
struct TTree
{
    Vec3 base;
    // Already scaled by the tree's size s, with the same figures the camera test used.
    float fRadius, fHeight;
};

// Places are drawn until the wanted number stands or the tries run out, so tight conditions give
// fewer trees and not an endless loop. The list returned holds mesh trees and billboards alike.
std::vector<TTree> AddTrees(CPackBuilder& pack, const std::vector<TCameraPath>& cameras)
{
    std::vector<TTree> trees;
    CRandom random(kSeed + 1);
    // Mesh trees near the manor: a trunk and three tiers of foliage.
    int nTrees = 0;
    for (int nTry = 0; nTry < 2000 && nTrees < 36; ++nTry)
    {
        // Even draws of angle and radius make the trees thin out with distance from the manor. As
        // separate declarations the draws happen in this order, which the arguments of a single
        // call would not guarantee.
        const float a = random.Uniform(0, 2 * kPi), r = random.Uniform(4200, 10000);
        const float x = kManorX + r * std::cos(a), y = kManorY + r * std::sin(a);
        const float s = random.Uniform(0.8f, 1.3f);
        // A refused place has used three draws and an accepted one takes a fourth for its turn, so
        // a changed camera path can rearrange the trees that come after.
        if (LakeDistance(x, y) < 1.35f || OnTerrace(x, y) || !ClearOfCameras(cameras, x, y, 520 * s, 2200 * s))
            continue;
        Geometry bark, leaves;
        AddCylinder(bark, {0, 0, -30}, 40 * s, 700 * s, 8, false);
        for (PackGen::Vertex& v : bark.vertices)
            v.v = -v.position.z / 250;
        // Each tier starts below the tip of the one under it: for s = 1 they span 450 to 1350, 950
        // to 1750 and 1450 to 2200. The last tip and the widest radius are the figures given to
        // ClearOfCameras, so they must change together.
        AddCone(leaves, {0, 0, 450 * s}, 520 * s, 900 * s, 10);
        AddCone(leaves, {0, 0, 950 * s}, 400 * s, 800 * s, 10);
        AddCone(leaves, {0, 0, 1450 * s}, 260 * s, 750 * s, 10);
        MapPlanar(leaves, 300);
        char name[32];
        // The increment both numbers the tree and counts it for the loop; refused places leave no
        // gap in the names.
        std::snprintf(name, sizeof(name), "Tree_%02d", ++nTrees);
        Matrix m = PackGen::RotationZ(random.Uniform(0, 2 * kPi));
        m[12] = x, m[13] = y, m[14] = GroundHeight(x, y);
        pack.AddObject(name, {{"Bark Trunk", std::move(bark)}, {"Leaves Tree", std::move(leaves)}}, m);
        trees.push_back({{x, y, m[14]}, 520 * s, 2200 * s});
    }
    // Billboards further off: a spruce's outline in the object's x-z
    // plane, turned to the camera about z.
    int nBillboards = 0;
    for (int nTry = 0; nTry < 5000 && nBillboards < 260; ++nTry)
    {
        const float a = random.Uniform(0, 2 * kPi), r = random.Uniform(7000, 32000);
        const float x = kManorX + r * std::cos(a), y = kManorY + r * std::sin(a);
        const float s = random.Uniform(0.8f, 1.5f);
        if (LakeDistance(x, y) < 1.4f || OnTerrace(x, y) || !ClearOfCameras(cameras, x, y, 450 * s, 2000 * s))
            continue;
        Geometry outline;
        // Half width, foot and height of each triangle, with tips at 1000, 1500 and 2000. They are
        // centred on x = 0, so turning about z keeps the tree on its spot.
        const float tiers[3][3] = {{450, 0, 1000}, {350, 600, 900}, {230, 1150, 850}};
        for (const auto& tier : tiers)
            AddTriangle(outline, {-tier[0] * s, 0, tier[1] * s}, {tier[0] * s, 0, tier[1] * s},
                        {0, 0, (tier[1] + tier[2]) * s});
        for (PackGen::Vertex& v : outline.vertices)
            v.u = v.position.x / 400, v.v = -v.position.z / 400;
        char name[32];
        std::snprintf(name, sizeof(name), "bb_Tree_%03d", ++nBillboards);
        pack.AddObject(name, {{"Leaves Tree", std::move(outline)}},
                       PackGen::Translation({x, y, GroundHeight(x, y) - 20}));
        trees.push_back({{x, y, GroundHeight(x, y) - 20}, 450 * s, 2000 * s});
    }
    return trees;
}

// Plain shapes of the manor, the fence and the trees, drawn only into the
// water's reflection.
void AddAbovewater(CPackBuilder& pack, const std::vector<TTree>& trees)
{
    // The sizes follow AddManor, but the towers have 8 sides in place of 24 and the walls start at
    // g0 with no buried footing.
    const float mx = kManorX, my = kManorY, g0 = kManorGround;
    Geometry stone, slate;
    AddBox(stone, {mx - 1500, my - 700, g0}, {mx + 1500, my + 700, g0 + 1000});
    AddBox(stone, {mx - 2700, my - 900, g0}, {mx - 1500, my + 900, g0 + 800});
    AddBox(stone, {mx + 1500, my - 900, g0}, {mx + 2700, my + 900, g0 + 800});
    for (const float tx : {mx - 1500, mx + 1500})
    {
        AddCylinder(stone, {tx, my - 700, g0}, 340, 1800, 8);
        AddCone(slate, {tx, my - 700, g0 + 1800}, 420, 780, 8);
    }
    AddGableRoof(slate, {mx - 1500, my - 700, g0 + 1000}, {mx + 1500, my + 700, g0 + 1600}, true, 0);
    MapPlanar(stone, 300);
    MapPlanar(slate, 250);
    pack.AddObject("Abovewater_Manor_01", {{"Stone Wall", std::move(stone)}, {"Slate Roof", std::move(slate)}});

    Geometry fence;
    // One box stands for the whole fence, gate included, and takes the ground's height at the
    // middle for its full length of 9000.
    AddBox(fence, {-4500, -3, GroundHeight(0, 0) - 20}, {4500, 3, GroundHeight(0, 0) + 170});
    MapPlanar(fence, 100);
    pack.AddObject("Abovewater_Fence_01", {{"Iron Fence", std::move(fence)}});

    Geometry forest;
    // Up to 36 + 260 = 296 trees share this object, each a single four-sided cone a little slimmer
    // and lower than the tree: for a mesh tree of s = 1, 416 by 1980.
    for (const TTree& tree : trees)
        AddCone(forest, tree.base, tree.fRadius * 0.8f, tree.fHeight * 0.9f, 4);
    MapPlanar(forest, 300);
    pack.AddObject("Abovewater_Forest_01", {{"Leaves Tree", std::move(forest)}});
}

void AddRocks(CPackBuilder& pack, const std::vector<TCameraPath>& cameras)
{
    CRandom random(kSeed + 2);
    Geometry rocks;
    int nRocks = 0;
    for (int nTry = 0; nTry < 3000 && nRocks < 40; ++nTry)
    {
        const float a = random.Uniform(0, 2 * kPi), d = random.Uniform(0.97f, 1.15f);
        const float x = kLakeX + kLakeRadiusX * d * std::cos(a), y = kLakeY + kLakeRadiusY * d * std::sin(a);
        const float s = random.Uniform(50, 180);
        // d was drawn on the plain ellipse, but the test uses the wobbled distance and accepts
        // 0.95 to 1.11. That band takes in the water line near 1.09, so rocks may lie on either
        // side of it.
        if (std::fabs(LakeDistance(x, y) - 1.03f) > 0.08f || !ClearOfCameras(cameras, x, y, 2 * s, 2 * s))
            continue;
        const float phase = random.Uniform(0, 10);
        // The centre is only 0.2 s above the ground, so the underside is sunk into it. phase
        // shifts the bumps from rock to rock and is captured by value.
        AddRock(rocks, {x, y, GroundHeight(x, y) + 0.2f * s}, {s * 1.3f, s, s * 0.7f}, 8,
                [phase](const Vec3& n) { return 0.12f * std::sin(5 * n.x + phase) * std::cos(4 * n.y + 2 * n.z); });
        ++nRocks;
    }
    MapPlanar(rocks, 150);
    pack.AddObject("Rocks_01", {{"Rock Stone", std::move(rocks)}});
}

// The moonlight, from where the sky's moon stands: the light's direction is
// its node's -z.
void AddSun(CPackBuilder& pack)
{
    const auto moon = TexGen::MoonDirection();
    // z points to the moon, x is level and at right angles to it, and y completes the axes. Only x
    // is normalised, so this needs a direction of unit length that is not straight up.
    const Vec3 z{moon[0], moon[1], moon[2]};
    const Vec3 x = Normalized(Cross({0, 0, 1}, z)), y = Cross(z, x);
    // Far off along the moon, in reach: the meta effects light every light
    // as a point light.
    constexpr float kFar = 2000000;
    // The rows are the three axes and then the position. From so far off the rays are nearly
    // parallel: between the middle of the scene and a point 60000 to the side they turn by less
    // than 2 degrees.
    const Matrix m = {x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, z.x * kFar, z.y * kFar, z.z * kFar, 1};
    ScenePack::Light& light = *pack.Pack().add_light();
    light.mutable_object()->set_name("Sun");
    PackGen::SetStaticKey(*light.mutable_object(), m);
    light.set_type(ScenePack::Light::DIRECTIONAL);
    // Four times the light's distance puts the whole scene in range, and the attenuation 1 / (1 +
    // 0 + 0) leaves its strength the same everywhere.
    light.set_range(4 * kFar);
    light.set_attenconst(1);
    light.set_attenlinear(0);
    light.set_attenquad(0);
    PackGen::SetColor(*light.mutable_diffuse(), 0.55f, 0.6f, 0.75f, 1);
    PackGen::SetColor(*light.mutable_specular(), 0.3f, 0.3f, 0.35f, 1);
    PackGen::SetColor(*light.mutable_ambient(), 0, 0, 0, 1);
}

// A path gives one key per eye and targets is read at the same index, so it must be at least as
// long as eyes. The messages belong to the pack and are filled in place through references.
void AddCameras(CPackBuilder& pack, const std::vector<TCameraPath>& cameras)
{
    // The far plane reaches past the corners of the sky box, which lie about 520000 from its
    // centre.
    constexpr float kAspect = 16.0f / 9, kNear = 250, kFar = 600000;
    for (const TCameraPath& path : cameras)
    {
        ScenePack::Camera& camera = *pack.Pack().add_camera();
        camera.mutable_object()->set_name(path.name);
        PackGen::SetKeyPath(*camera.mutable_object(), static_cast<int32_t>(path.eyes.size()),
                            [&](int32_t k) { return PackGen::CameraWorld(path.eyes[k], path.targets[k]); });
        PackGen::SetMatrix(*camera.mutable_projectionmatrix(), PackGen::PerspectiveFov(path.fFov, kAspect, kNear, kFar));
    }
    // The debug view: the whole valley from above the lake.
    ScenePack::Camera& overview = *pack.Pack().add_camera();
    overview.mutable_object()->set_name("Camera01");
    PackGen::SetStaticKey(*overview.mutable_object(),
                          PackGen::CameraWorld({kLakeX, kLakeY - 4000, 3500}, {kManorX, kManorY, 600}));
    PackGen::SetMatrix(*overview.mutable_projectionmatrix(), PackGen::PerspectiveFov(1.0f, kAspect, kNear, kFar));
}
} // namespace

// AddAbovewater needs the finished list of trees, so AddTrees runs as its argument. The same
// camera paths must go to the trees, the rocks and AddCameras, or the clearance would be kept from
// paths that are not flown.
void MakeManorPack(CPackBuilder& pack, const std::vector<TCameraPath>& cameras)
{
    AddMaterials(pack);
    AddGround(pack);
    AddWater(pack);
    AddManor(pack);
    AddFence(pack);
    AddAbovewater(pack, AddTrees(pack, cameras));
    AddRocks(pack, cameras);
    AddRaven(pack);
    pack.AddNode("Dummy_meter01", PackGen::Translation({kManorX, kManorY - 1200, kManorGround}));
    pack.AddNode("Dummy_meter02", PackGen::Translation({kManorX + 100, kManorY - 1200, kManorGround}));
    AddSun(pack);
    AddCameras(pack, cameras);
    // The moon's own ambient is zero in AddSun, so the ambient light set here keeps surfaces
    // turned away from it from going black.
    PackGen::SetColor(*pack.Pack().mutable_environment()->mutable_ambient(), 0.32f, 0.34f, 0.42f, 1);
}
} // namespace SceneGen
