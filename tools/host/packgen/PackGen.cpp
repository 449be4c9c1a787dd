// packgen: writes a scene pack from a JSON description, or a pack of the
// product's shape from counts and a seed.
//
//   packgen <description.json> <out.pack>
//   packgen --synthetic <scale> <seed> <out.pack>
//
// The description (every key optional unless said):
//   "metadata": text
//   "images": [{"name" (required), "format": "DXT1" | "DXT5" | "A8R8G8B8",
//               "mips": bool (true), "png": path relative to the file, or
//               "pattern", "width", "height", "colors": ["#AARRGGBB", ...],
//               "cell", "seed"}]
//   "materials": [{"name" (required), "diffuse", "ambient", "specular",
//                  "emissive": [r, g, b, a], "power", "twoSided",
//                  "alphaRef", "metadata", "maps": [{"type" (required),
//                  "channel", "addressModes", "width", "height",
//                  "textures": [name, ...], "metadata"}]}]
//   "objects": [{node keys, "meshFrames": [{"time", "meshes": [mesh]}]}]
//       mesh: {"shape": "quad" | "box" | "grid" | "sphere" | "strip",
//              "size": [x, y, z], "cells", "segments", "bones": [names],
//              "inflate", "format": number, "color": "#AARRGGBB" (the
//              diffuse colour of formats with one), "material", "metadata"}
//   "lights": [{node keys, "type": 0 | 1 | 2, "diffuse", "specular",
//               "ambient", "range", "falloff", "attenConst", "attenLinear",
//               "attenQuad", "theta", "phi", "excluded": [names]}]
//   "cameras": [{node keys, "fov" (radians), "aspect", "near", "far",
//                "orthographic": [width, height], "projection": [16]}]
//   "environment": {"ambient": [r, g, b, a], "excluded": [names]}
// Node keys: "name" (required), "parent", "metadata", "animTimeStart",
//   "animTimeEnd", and one of "matrix": [16], "position": [x, y, z],
//   "lookAt": {"eye", "target"} (cameras), or "path": {"keys", "from", "to",
//   "target"}: keys at 30 per second moving from one point to the other
//   (looking at the target for cameras); "keys": [{"time", "matrix"}] writes
//   keys exactly as given.

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "Image.h"
#include "PackWriter.h"

using nlohmann::json;
using namespace PackGen;

namespace
{
// Carries a message for the user up to main. It does not derive from std::exception, so main needs
// a separate handler for it.
struct Failure
{
    std::string text;
};

[[noreturn]] void Fail(const std::string& text)
{
    throw Failure{text};
}

// A missing key gives the default in red, green and blue but always 1 in alpha, so a default of 0
// means opaque black. A key that is present must have all four numbers; alpha cannot be left out.
void SetColorFrom(ScenePack::Color& out, const json& node, const char* pszKey, float fDefault)
{
    const json value = node.value(pszKey, json::array({fDefault, fDefault, fDefault, 1.0f}));
    if (!value.is_array() || value.size() != 4)
        Fail(std::string("\"") + pszKey + "\" needs four numbers");
    SetColor(out, value[0].get<float>(), value[1].get<float>(), value[2].get<float>(), value[3].get<float>());
}

Vec3 Vec3From(const json& value)
{
    if (!value.is_array() || value.size() != 3)
        Fail("a point needs three numbers");
    return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

// Takes the sixteen values in the order given, with no transposing.
Matrix MatrixFrom(const json& value)
{
    if (!value.is_array() || value.size() != 16)
        Fail("a matrix needs sixteen numbers");
    Matrix m{};
    for (size_t i = 0; i < 16; ++i)
        m[i] = value[i].get<float>();
    return m;
}

// The nine-character check leaves eight hex digits, which fit 32 bits, in the order the texels
// use: "#80FF0000" becomes 0x80FF0000, half-transparent red.
uint32_t ColourFrom(const std::string& text)
{
    if (text.size() != 9 || text[0] != '#')
        Fail("a colour is \"#AARRGGBB\": " + text);
    return static_cast<uint32_t>(std::stoul(text.substr(1), nullptr, 16));
}

// Fills the part that objects, lights and cameras share. Exactly one source of motion is used, the
// first found in the order keys, path, matrix, lookAt, position; the others are ignored without an
// error. With none of them the node gets a static key at the origin. A missing name makes at()
// throw, which main reports.
void ReadNode(ScenePack::ObjectProperties& object, const json& node, bool bCamera)
{
    object.set_name(node.at("name").get<std::string>());
    // The contains test has to come first: operator[] on a const json object does not allow a
    // missing key. The same pattern guards the other optional keys.
    if (node.contains("parent"))
        object.set_parentname(node["parent"].get<std::string>());
    if (node.contains("metadata"))
        object.set_metadata(node["metadata"].get<std::string>());
    if (node.contains("keys"))
    {
        for (const json& key : node["keys"])
        {
            ScenePack::MatrixFrame& frame = *object.add_matrixframe();
            frame.set_time(key.at("time").get<int32_t>());
            // The values are copied without MatrixFrom, so their number is not checked and a key
            // can hold a matrix of any length, as the description's "exactly as given" promises.
            const json& values = key.at("matrix");
            for (const json& value : values)
                frame.mutable_matrix()->add_values(value.get<float>());
        }
        // The end time is that of the last key listed, not the largest, so keys out of order give
        // the time of whichever stands last. An empty list gives 0.
        object.set_animtimeend(object.matrixframe_size() ? object.matrixframe().rbegin()->time() : 0);
    }
    else if (node.contains("path"))
    {
        const json& path = node["path"];
        const int32_t nKeys = path.value("keys", 31);
        const Vec3 from = Vec3From(path.at("from")), to = Vec3From(path.at("to"));
        // Only cameras turn towards a target; on other nodes a path's target is ignored and the
        // keys just move.
        const bool bLook = bCamera && path.contains("target");
        const Vec3 target = bLook ? Vec3From(path["target"]) : Vec3{};
        SetKeyPath(
            object, nKeys,
            [&](int32_t k)
            {
                // Dividing by the number of gaps puts the first key on "from" and the last on
                // "to": with 31 keys, key 15 is at 15 / 30 = 0.5. A single key stays at "from" and
                // avoids dividing by zero.
                const float t = nKeys > 1 ? float(k) / float(nKeys - 1) : 0.0f;
                const Vec3 at{from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t};
                return bLook ? CameraWorld(at, target) : Translation(at);
            });
    }
    else if (node.contains("matrix"))
        SetStaticKey(object, MatrixFrom(node["matrix"]));
    else if (node.contains("lookAt"))
        SetStaticKey(object, CameraWorld(Vec3From(node["lookAt"].at("eye")), Vec3From(node["lookAt"].at("target"))));
    else
        SetStaticKey(object, Translation(node.contains("position") ? Vec3From(node["position"]) : Vec3{}));
    // Explicit times come last so that they replace the end time set from the keys above.
    if (node.contains("animTimeStart"))
        object.set_animtimestart(node["animTimeStart"].get<int32_t>());
    if (node.contains("animTimeEnd"))
        object.set_animtimeend(node["animTimeEnd"].get<int32_t>());
}

// Builds the shape first, then applies the optional inflation and colour to the result, so both
// work for every shape.
Geometry GeometryFrom(const json& mesh)
{
    const std::string shape = mesh.value("shape", "quad");
    // The size needs three numbers even for shapes that use fewer: a quad or grid reads x and y, a
    // sphere or strip only x, a box all three.
    const json size = mesh.value("size", json::array({100, 100, 100}));
    const Vec3 s = Vec3From(size);
    Geometry g;
    if (shape == "quad")
        g = MakeQuad(s.x, s.y);
    else if (shape == "box")
        g = MakeBox(s);
    else if (shape == "grid")
        g = MakeGrid(mesh.value("cells", 8u), mesh.value("cells", 8u), s.x, s.y);
    else if (shape == "sphere")
        g = MakeSphere(s.x, mesh.value("segments", 12u));
    else if (shape == "strip")
        g = MakeSkinnedStrip(mesh.value("segments", 8u),
                             static_cast<uint32_t>(mesh.value("bones", json::array()).size()), s.x);
    else
        Fail("unknown shape \"" + shape + "\"");
    if (mesh.contains("inflate"))
        g = Inflate(g, mesh["inflate"].get<float>());
    if (mesh.contains("color"))
        g = Coloured(g, ColourFrom(mesh["color"].get<std::string>()));
    return g;
}

void ReadMesh(ScenePack::Mesh& out, const json& mesh)
{
    // The default shape is repeated here and in GeometryFrom, and the two must agree, because the
    // default vertex format depends on it: strips get the skinned format, all else the one with
    // kFvfTex2.
    const std::string shape = mesh.value("shape", "quad");
    const uint32_t nFormat = mesh.value("format", shape == "strip" ? kFvfSkinned : kFvfTex2);
    std::string error;
    if (!FillMesh(out, GeometryFrom(mesh), nFormat, error))
        Fail(error);
    if (mesh.contains("material"))
        out.set_materialname(mesh["material"].get<std::string>());
    if (mesh.contains("metadata"))
        out.set_metadata(mesh["metadata"].get<std::string>());
    // Bone indices follow the order of the list: ["hip", "knee"] gives hip 0 and knee 1.
    // GeometryFrom passes the length of this same list to the strip, so names and geometry are
    // built from one count. Bones are written for other shapes too if listed.
    int32_t nSlot = 0;
    for (const json& bone : mesh.value("bones", json::array()))
    {
        ScenePack::Bone& record = *out.add_bone();
        record.set_name(bone.get<std::string>());
        record.set_index(nSlot++);
    }
}

// A "png" key wins over the pattern keys, which are then not read. The folder is put straight in
// front of the path, so it must be empty or end in a slash. The name is stored first because the
// error messages use it.
void ReadImage(ScenePack::TextureImage& out, const json& node, const std::string& folder)
{
    out.set_name(node.at("name").get<std::string>());
    DdsFormat format = DdsFormat::Dxt1;
    if (!ParseDdsFormat(node.value("format", "DXT1"), format))
        Fail("unknown image format for " + out.name());
    Image image;
    std::string error;
    if (node.contains("png"))
    {
        if (!ReadPng(folder + node["png"].get<std::string>(), image, error))
            Fail(error);
    }
    else
    {
        // An empty list makes at(0) throw. A single colour serves as both, so a checker or
        // gradient of it comes out flat.
        const json colors = node.value("colors", json::array({"#FFFFFFFF", "#FF000000"}));
        const uint32_t c0 = ColourFrom(colors.at(0).get<std::string>());
        const uint32_t c1 = colors.size() > 1 ? ColourFrom(colors[1].get<std::string>()) : c0;
        if (!MakeProceduralImage(node.value("pattern", "checker"), node.value("width", 64u), node.value("height", 64u),
                                 c0, c1, node.value("cell", 8u), node.value("seed", 1u), image, error))
            Fail(out.name() + ": " + error);
    }
    out.set_data(WriteDds(image, format, node.value("mips", true)));
}

// Colours, power and the two-sided flag are always written, with defaults when the key is missing.
// The alpha reference, metadata and the map's address modes and sizes are set only when given, so
// the message keeps them unset otherwise.
void ReadMaterial(ScenePack::Material& out, const json& node)
{
    out.set_name(node.at("name").get<std::string>());
    SetColorFrom(*out.mutable_diffuse(), node, "diffuse", 1);
    SetColorFrom(*out.mutable_ambient(), node, "ambient", 1);
    SetColorFrom(*out.mutable_specular(), node, "specular", 0);
    SetColorFrom(*out.mutable_emissive(), node, "emissive", 0);
    out.set_power(node.value("power", 10.0f));
    out.set_twosided(node.value("twoSided", false));
    if (node.contains("alphaRef"))
        out.set_alpharef(node["alphaRef"].get<int32_t>());
    if (node.contains("metadata"))
        out.set_metadata(node["metadata"].get<std::string>());
    for (const json& map : node.value("maps", json::array()))
    {
        ScenePack::TextureMap& record = *out.add_texturemap();
        // The trailing underscore is protobuf's way of avoiding the C++ keyword typename.
        record.set_typename_(map.at("type").get<std::string>());
        record.set_texcoordchannel(map.value("channel", 0));
        if (map.contains("addressModes"))
            record.set_addressmodes(map["addressModes"].get<int32_t>());
        if (map.contains("width"))
            record.set_width(map["width"].get<int32_t>());
        if (map.contains("height"))
            record.set_height(map["height"].get<int32_t>());
        // Texture names keep their listed order, and a map without any is allowed.
        for (const json& texture : map.value("textures", json::array()))
            record.add_texture(texture.get<std::string>());
        if (map.contains("metadata"))
            record.set_metadata(map["metadata"].get<std::string>());
    }
}

// Builds the whole scene in memory, each section optional and its entries in the order of the
// description. References between entries, such as parents, materials, textures and excluded
// objects, are copied as names and not looked up here, so an entry may name one that comes later.
// The folder matters only to images read from PNG.
ScenePack::Scene ReadDescription(const json& d, const std::string& folder)
{
    ScenePack::Scene scene;
    if (d.contains("metadata"))
        scene.set_metadata(d["metadata"].get<std::string>());
    for (const json& node : d.value("images", json::array()))
        ReadImage(*scene.add_textureimage(), node, folder);
    for (const json& node : d.value("materials", json::array()))
        ReadMaterial(*scene.add_material(), node);
    for (const json& node : d.value("objects", json::array()))
    {
        ScenePack::GeomObject& object = *scene.add_geomobject();
        ReadNode(*object.mutable_object(), node, false);
        for (const json& frameNode : node.value("meshFrames", json::array()))
        {
            ScenePack::MeshFrame& frame = *object.add_meshframe();
            // A mesh frame without a time is at 0, which suits an object with a single frame;
            // several frames need their times written out.
            frame.set_time(frameNode.value("time", 0));
            for (const json& mesh : frameNode.value("meshes", json::array()))
                ReadMesh(*frame.add_mesh(), mesh);
        }
    }
    for (const json& node : d.value("lights", json::array()))
    {
        ScenePack::Light& light = *scene.add_light();
        ReadNode(*light.mutable_object(), node, false);
        const int nType = node.value("type", 2);
        // The number is checked before the cast so that the message never gets a value outside the
        // enum.
        if (!ScenePack::Light::Type_IsValid(nType))
            Fail("light type must be 0, 1 or 2");
        light.set_type(static_cast<ScenePack::Light::Type>(nType));
        SetColorFrom(*light.mutable_diffuse(), node, "diffuse", 1);
        SetColorFrom(*light.mutable_specular(), node, "specular", 1);
        SetColorFrom(*light.mutable_ambient(), node, "ambient", 0);
        // Pairs each key with the setter to call through a member pointer. A light parameter that
        // is missing stays unset, unlike the three colours above, which are always written. A new
        // float parameter needs only another row.
        const std::pair<const char*, void (ScenePack::Light::*)(float)> optional[] = {
            {"range", &ScenePack::Light::set_range},
            {"falloff", &ScenePack::Light::set_falloff},
            {"attenConst", &ScenePack::Light::set_attenconst},
            {"attenLinear", &ScenePack::Light::set_attenlinear},
            {"attenQuad", &ScenePack::Light::set_attenquad},
            {"theta", &ScenePack::Light::set_theta},
            {"phi", &ScenePack::Light::set_phi}};
        for (const auto& [pszKey, set] : optional)
            if (node.contains(pszKey))
                (light.*set)(node[pszKey].get<float>());
        for (const json& name : node.value("excluded", json::array()))
            light.add_excludedobject(name.get<std::string>());
    }
    for (const json& node : d.value("cameras", json::array()))
    {
        ScenePack::Camera& camera = *scene.add_camera();
        ReadNode(*camera.mutable_object(), node, true);
        Matrix projection;
        // A full matrix wins over an orthographic size, and that wins over a field of view. The
        // orthographic case does not read "fov" or "aspect", and the full matrix ignores "near"
        // and "far" as well. The default field of view of 0.8 radians is about 46 degrees.
        if (node.contains("projection"))
            projection = MatrixFrom(node["projection"]);
        else if (node.contains("orthographic"))
            projection = Orthographic(node["orthographic"].at(0).get<float>(), node["orthographic"].at(1).get<float>(),
                                      node.value("near", 100.0f), node.value("far", 1e6f));
        else
            projection = PerspectiveFov(node.value("fov", 0.8f), node.value("aspect", 16.0f / 9.0f),
                                        node.value("near", 100.0f), node.value("far", 1e6f));
        SetMatrix(*camera.mutable_projectionmatrix(), projection);
    }
    if (d.contains("environment"))
    {
        const json& node = d["environment"];
        ScenePack::Environment& environment = *scene.mutable_environment();
        // Ambient is set only when given, so the default of 1 passed here never applies.
        if (node.contains("ambient"))
            SetColorFrom(*environment.mutable_ambient(), node, "ambient", 1);
        for (const json& name : node.value("excluded", json::array()))
            environment.add_ambientexcludedobject(name.get<std::string>());
    }
    return scene;
}

// Returns 2 for a wrong command line, so a script can tell it from 1, a failure while reading or
// writing.
int Usage()
{
    std::cerr << "usage: packgen <description.json> <out.pack>\n"
                 "       packgen --synthetic <scale> <seed> <out.pack>\n";
    return 2;
}
} // namespace

// Both forms end in one scene and one output path, then share the write. The output is not touched
// until the scene is complete, so a bad description leaves an existing pack as it was.
int main(int argc, char** argv)
{
    try
    {
        ScenePack::Scene scene;
        std::string out;
        if (argc == 5 && std::string(argv[1]) == "--synthetic")
        {
            // Text that does not start with a number makes stod or stoul throw, and the handler
            // below reports it.
            scene = MakeSyntheticPack(std::stod(argv[2]), static_cast<uint32_t>(std::stoul(argv[3])));
            out = argv[4];
        }
        else if (argc == 3)
        {
            const std::string input = argv[1];
            std::ifstream in(input);
            if (!in)
                Fail("cannot read " + input);
            // Keeps the slash: "packs/a.json" gives "packs/", and a bare "a.json" gives an empty
            // folder, so images are then looked up from the working directory.
            const size_t nSlash = input.find_last_of('/');
            scene = ReadDescription(json::parse(in), nSlash == std::string::npos ? "" : input.substr(0, nSlash + 1));
            out = argv[2];
        }
        else
            return Usage();
        std::string error;
        if (!WritePackFile(scene, out, error))
            Fail(error);
        return 0;
    }
    catch (const Failure& failure)
    {
        std::cerr << "packgen: " << failure.text << "\n";
    }
    catch (const std::exception& e)
    {
        // Errors from the JSON library, such as bad syntax, missing required keys and wrong types,
        // arrive here, as do those of the number conversions.
        std::cerr << "packgen: " << e.what() << "\n";
    }
    return 1;
}
