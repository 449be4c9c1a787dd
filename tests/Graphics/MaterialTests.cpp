// Materials over fixture effects on disk: roles, the JSON colour mix, the
// integer switches, the meta effect road with its cache, the technique
// choice and passes on a recording device, copies and reloads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <random>
#include <string>

#include "EffectTestSupport.h"
#include "Graphics/Effects/LuaMetaText.h"
#include "Graphics/Effects/LuaScriptHost.h"
#include "MaterialFixture.h"
#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/TuningControl.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Graphics/Effects/TextureLoading.h"
#include "Scene/ScenePackMaterial.h"
#include "Support/LogCapture.h"
#include "Support/RecordingDevice.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

using testing::ElementsAre;
using testing::HasSubstr;

namespace
{
// The recording device m_Device is inherited from the fixture. The static helpers here build
// materials straight from enabled roles or from metadata, without any texture.
class MaterialTest : public MaterialFixture
{
protected:
    // The count belongs to the shared effect manager, not to one material, so a test that compares
    // it with a fixed number needs it to start at zero.
    static size_t CompiledCount() { return EffectManager::Instance(GetMainStorage()).GetCompiledMetaEffectCount(); }

    // A material of the given maps, enabled without textures.
    static std::unique_ptr<Material> WithMaps(std::initializer_list<int> roles, const std::string& pattern = "")
    {
        auto pMaterial = std::make_unique<Material>();
        for (const int nRole : roles)
            pMaterial->SetMapEnabled(nRole, true);
        // An empty pattern leaves the material on its default, which the failed search in
        // TheEffectSearchAndTheTechniqueChoice logs as "Basic.*".
        if (!pattern.empty())
            pMaterial->SetEffectName(pattern);
        return pMaterial;
    }

    // Metadata arrives only through a MaterialSource, so this takes the loading constructor. The
    // name Mixed is what the log checks look for, and the diffuse role gives the effect search
    // something to match. The images and the cache end with this function, so the returned
    // material must not depend on them.
    static std::unique_ptr<Material> WithMetadata(const std::string& metadata)
    {
        MaterialSource source;
        source.name = "Mixed";
        source.metadata = metadata;
        TextureImageBytes images;
        CTextureCache cache;
        auto pMaterial = std::make_unique<Material>(source, images, cache);
        pMaterial->SetMapEnabled(kMapDiffuse, true);
        return pMaterial;
    }

    // Gives -1 for a switch that does not exist. No row expects -1, so a missing switch fails the
    // comparison instead of passing for a zero.
    static int32_t Switch(const Material& material, const std::string& name)
    {
        const auto found = material.GetIntegerVariables().find(name);
        return found == material.GetIntegerVariables().end() ? -1 : found->second.nValue;
    }
};

TEST(MaterialRoles, NamesAndTheRoleFilter)
{
    // The position in this array is the role number the loop compares with, so the order must
    // follow the role constants and there must be an entry for each number below kMapRoleCount.
    const char* const names[] = {"Diffuse", "Diffuse2",     "Diffuse3", "Bump",       "Environment", "Alpha",
                                 "Light",   "DiffuseAlpha", "EnvAlpha", "Projection", "Specular"};
    for (int nRole = 0; nRole < kMapRoleCount; ++nRole)
        EXPECT_EQ(MapRoleFromName(names[nRole]), nRole) << names[nRole];
    // Names are matched with their case; anything that is not a role name gives kMapUnknown.
    EXPECT_EQ(MapRoleFromName("diffuse"), kMapUnknown);
    EXPECT_EQ(MapRoleFromName(""), kMapUnknown);

    // The role filter is global and not part of a material. Light must be switched on again at the
    // end, or tests that run later in the same process would lose their light maps.
    EXPECT_TRUE(IsMapRoleEnabled(kMapLight));
    SetMapRoleEnabled(kMapLight, false);
    EXPECT_FALSE(IsMapRoleEnabled(kMapLight));
    EXPECT_TRUE(IsMapRoleEnabled(kMapBump));
    SetMapRoleEnabled(kMapLight, true);
    EXPECT_TRUE(IsMapRoleEnabled(kMapLight));
}

// Pack materials whose textures wait in the cache, under the names and
// kinds the maps ask for.
class MaterialPackTest : public MaterialTest
{
protected:
    // Stores a small texture under the exact name and kind given. The ASSERT inside needs a void
    // function and leaves only this helper, so a test carries on after a failure here.
    void Cache(const std::string& name, int nKind)
    {
        ComPtr<IDirect3DTexture9> pTexture;
        ASSERT_EQ(
            m_Device.CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pTexture.GetAddressOf(), nullptr),
            D3D_OK);
        m_Cache.Add(name, nKind, pTexture.Get());
    }

    // Takes the same two steps as loading a pack: the message becomes a MaterialSource, and the
    // material is built from that with whatever the cache holds at this moment. Textures therefore
    // have to be cached before the call.
    std::unique_ptr<Material> Make(const ScenePack::Material& message)
    {
        return std::make_unique<Material>(MakeMaterialSource(message), m_Images, m_Cache);
    }

    // Builds one texture map per pair, in the given order, which matters for the joining of
    // diffuse and alpha. The texture is named after the type, so "Diffuse" asks for "Diffuse.png",
    // and the names passed to Cache must follow that.
    static ScenePack::Material Message(const std::vector<std::pair<std::string, int>>& maps)
    {
        ScenePack::Material message;
        message.set_name("Packed");
        for (const auto& [typeName, nAddressModes] : maps)
        {
            ScenePack::TextureMap* pMap = message.add_texturemap();
            pMap->set_typename_(typeName);
            pMap->set_addressmodes(nAddressModes);
            pMap->set_texcoordchannel(1);
            pMap->add_texture(typeName + ".png");
        }
        return message;
    }

    TextureImageBytes m_Images;
    CTextureCache m_Cache;
};

TEST_F(MaterialPackTest, MapsAreSortedIntoRoles)
{
    Cache("Diffuse.png", kMapDiffuse);
    Cache("Alpha.png", kMapAlpha);
    // The joined map has a name of its own, the diffuse file name followed directly by the alpha
    // one: "Diffuse.png" and "Alpha.png" give "Diffuse.pngAlpha.png".
    Cache("Diffuse.pngAlpha.png", kMapDiffuseAlpha);
    // Cached under the diffuse kind and not a bump one; this entry is what lets the Bump map come
    // on in the last part of the test.
    Cache("Bump.png", kMapDiffuse);
    Cache("Light.png", kMapLight);

    // Bit 1 of the diffuse map joins the next alpha map with it.
    const std::unique_ptr<Material> pJoined = Make(Message({{"Diffuse", 2}, {"Alpha", 0}}));
    // Address modes 2 is binary 10, so bit 1 is set. The two separate roles stay off and the
    // joined role takes their place.
    EXPECT_FALSE(pJoined->IsMapEnabled(kMapDiffuse));
    EXPECT_FALSE(pJoined->IsMapEnabled(kMapAlpha));
    EXPECT_TRUE(pJoined->IsMapEnabled(kMapDiffuseAlpha));
    // The joined role reports itself as Diffuse here, and Surface.* then gives two passes, as it
    // does for a material with a diffuse map alone.
    EXPECT_THAT(pJoined->GetBinding().GetEnabledMapNames(), ElementsAre("Diffuse"));
    EXPECT_TRUE(pJoined->HasAlphaMap());
    pJoined->SetEffectName("Surface.*");
    EXPECT_EQ(pJoined->GetPassCount(), 2);

    // Alpha first, or no bit: nothing is joined.
    for (const auto& maps : {std::vector<std::pair<std::string, int>>{{"Alpha", 0}, {"Diffuse", 2}},
                             std::vector<std::pair<std::string, int>>{{"Diffuse", 0}, {"Alpha", 0}}})
    {
        // Each list breaks one condition: the first has the bit but its alpha map comes too early,
        // the second has the right order but no bit.
        const std::unique_ptr<Material> pApart = Make(Message(maps));
        EXPECT_TRUE(pApart->IsMapEnabled(kMapDiffuse));
        EXPECT_TRUE(pApart->IsMapEnabled(kMapAlpha));
        EXPECT_FALSE(pApart->IsMapEnabled(kMapDiffuseAlpha));
        // The index is the channel 1 that Message writes into each map.
        EXPECT_EQ(pApart->GetMap(kMapAlpha)->GetTexCoordIndex(), 1u);
    }

    // The program's own roles and unknown names are refused with a line; a
    // filtered role is skipped without one, an unwritten one loaded.
    LogCapture log;
    // The filter counts while the material is built, so it is off only around Make. Light.png is
    // in the cache, which leaves the filter as the one reason for Light to be absent from the mask
    // below, even though the role is enabled again by then.
    SetMapRoleEnabled(kMapLight, false);
    const std::unique_ptr<Material> pMixed =
        Make(Message({{"Projection", 0}, {"Specular", 0}, {"Light", 0}, {"Bump", 0}, {"Gloss", 0}}));
    SetMapRoleEnabled(kMapLight, true);
    // The lines come in the order of the maps in the message, and the whole text is compared, so a
    // line about Light would fail the test.
    EXPECT_EQ(Unstamped(log.Text()), "ERROR: material Packed, unknown map id Projection\n"
                                     "ERROR: material Packed, unknown map id Specular\n"
                                     "ERROR: material Packed, unknown map id Gloss\n");
    EXPECT_EQ(pMixed->GetEnabledMapMask(), 1u << kMapBump);
}

TEST_F(MaterialPackTest, ColoursFlagsAndTheEnvironmentCube)
{
    ScenePack::Material message = Message({{"Environment", 0}, {"Diffuse2", 0}});
    // Touching one channel creates the colour with its other channels at zero. Ambient is not
    // written at all and must come out as zero too.
    message.mutable_diffuse()->set_r(0.5f);
    message.mutable_emissive()->set_a(0.25f);
    message.set_power(8);
    const std::unique_ptr<Material> pDefaults = Make(message);
    EXPECT_EQ(pDefaults->GetD3DMaterial().Diffuse.r, 0.5f);
    EXPECT_EQ(pDefaults->GetD3DMaterial().Ambient.g, 0.0f);
    EXPECT_EQ(pDefaults->GetD3DMaterial().Emissive.a, 0.25f);
    EXPECT_EQ(pDefaults->GetD3DMaterial().Power, 8.0f);
    EXPECT_FALSE(pDefaults->IsTwoSided());
    EXPECT_EQ(pDefaults->GetAlphaRef(), 0);
    // Textures found nowhere leave their maps off.
    EXPECT_EQ(pDefaults->GetEnabledMapMask(), 0u);

    // An environment map without textures is still on with a registered cube.
    ComPtr<IDirect3DCubeTexture9> pCube;
    ASSERT_EQ(m_Device.CreateCubeTexture(4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, pCube.GetAddressOf(), nullptr),
              D3D_OK);
    // The cube is found by the texture name in the map, so it must be the "Environment.png" that
    // Message produces.
    RegisterEnvironmentCube("Environment.png", pCube.Get());
    message.set_twosided(true);
    message.set_alpharef(128);
    const std::unique_ptr<Material> pCubed = Make(message);
    // The registered cubes are global as well; they are dropped once the material is built, so
    // that later tests do not see them.
    ClearEnvironmentCubes();
    EXPECT_TRUE(pCubed->IsTwoSided());
    EXPECT_EQ(pCubed->GetAlphaRef(), 128);
    // Diffuse2 is still in the message and still has no texture, so the mask also shows that the
    // exception holds for the environment role alone.
    EXPECT_EQ(pCubed->GetEnabledMapMask(), 1u << kMapEnvironment);
    EXPECT_EQ(pCubed->GetMap(kMapEnvironment)->GetTextureCount(), 0);
}

TEST_F(MaterialTest, TheColourMixReadsTheMetadata)
{
    // One metadata text with the two switch values it must lead to and the error line it must log.
    struct Row
    {
        const char* pszMetadata;
        int32_t nType;
        int32_t nIndex;
        const char* pszLogged; // once per rebuild, or empty
    };
    // The modes map to MULTIPLY 1, OVERLAY 2, ADD 3, COLOR 4 and SCREEN 5. An index is cut toward
    // zero, so 1.9 gives 1 and -2.7 gives -2; true counts as 1, and 1e300 is held at the largest
    // int32. An unknown mode or one that is not a string falls back to 1, an unusable index to 0,
    // and the other value is still read.
    const Row rows[] = {
        {R"({"diffuseMixMode":"SCREEN","diffuseMixIndex":1})", 5, 1, ""},
        {R"({"diffuseMixMode":"ADD"})", 3, 0, ""},
        {R"({"diffuseMixMode":"MULTIPLY","diffuseMixIndex":1.9})", 1, 1, ""},
        {R"({"diffuseMixMode":"OVERLAY","diffuseMixIndex":-2.7})", 2, -2, ""},
        {R"({"diffuseMixMode":"COLOR","diffuseMixIndex":true})", 4, 1, ""},
        {R"({"diffuseMixMode":"SCREEN","diffuseMixIndex":1e300})", 5, 2147483647, ""},
        {R"({"diffuseMixMode":"BURN"})", 1, 0, "Error: Unknown color mix mode: BURN in material Mixed.\n"},
        {R"({"diffuseMixMode":7})", 1, 0, "Error: \"diffuseMixMode\" of material Mixed is not a string.\n"},
        {R"({"diffuseMixMode":"ADD","diffuseMixIndex":"2"})", 3, 0,
         "Error: \"diffuseMixIndex\" of material Mixed is neither a number nor a boolean.\n"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.pszMetadata);
        LogCapture log;
        const std::unique_ptr<Material> pMaterial = WithMetadata(row.pszMetadata);
        pMaterial->RebuildEffect();
        EXPECT_EQ(pMaterial->GetBinding().GetName(), "MatDiffMix_D");
        EXPECT_EQ(Switch(*pMaterial, "MatDiffMixType"), row.nType);
        EXPECT_EQ(Switch(*pMaterial, "MatDiffMixIndex"), row.nIndex);
        ASSERT_NE(pMaterial->GetTechnique(), nullptr);
        // The technique name carries both switches, so it proves that they reached the generated
        // effect: the first row must give "Mix5_1", the fourth "Mix2_-2".
        EXPECT_EQ(pMaterial->GetTechnique()->GetName(),
                  "Mix" + std::to_string(row.nType) + "_" + std::to_string(row.nIndex));
        // The second rebuild reads the metadata again, so a bad value is reported twice.
        pMaterial->RebuildEffect();
        if (*row.pszLogged)
        {
            EXPECT_EQ(log.Count(row.pszLogged), 2u);
        }
        // Counts each line that names the material, so an additional message beside the expected
        // one is caught as well.
        EXPECT_EQ(log.Count("material Mixed"), *row.pszLogged ? 2u : 0u) << log.Text();
    }

    // Metadata that is not JSON, or not an object, leaves the effect alone.
    for (const char* pszText : {"{\"diffuseMixMode\":", "[1, 2]", ""})
    {
        SCOPED_TRACE(pszText);
        LogCapture log;
        const std::unique_ptr<Material> pMaterial = WithMetadata(pszText);
        pMaterial->RebuildEffect();
        EXPECT_EQ(pMaterial->GetBinding().GetName().find("MatDiffMix"), std::string::npos);
        // An array is valid JSON and is passed over in silence. Text that does not parse is
        // reported once for construction and rebuild together, unlike the bad values above, which
        // are reported at each rebuild.
        EXPECT_EQ(log.Count("material Mixed"), *pszText == '[' ? 0u : 1u) << log.Text();
    }
    // No metadata: no switches at all.
    const std::unique_ptr<Material> pPlain = WithMaps({kMapDiffuse});
    pPlain->RebuildEffect();
    EXPECT_TRUE(pPlain->GetMetadata().is_null());
    EXPECT_TRUE(pPlain->GetIntegerVariables().empty());
}

TEST_F(MaterialTest, MutatedMetadataNeverThrows)
{
    const std::string seed = R"({"diffuseMixMode":"SCREEN","diffuseMixIndex":1,"mixShaderMode":"x"})";
    // Holds JSON punctuation, digits, the letters of true, false and null, a backslash, a control
    // character and the byte 0xff, which cannot occur in UTF-8. The edits thus reach the
    // structure, the numbers, the escapes and the encoding checks.
    const char alphabet[] = "{}[]\":,.-+eE0123456789 truefalsn\\\x01\xff";
    // The fixed seed makes each run produce the same texts, so a failing case can be repeated.
    std::mt19937 random(22);
    size_t nBad = 0;
    for (int nCase = 0; nCase < 10000; ++nCase)
    {
        std::string text = seed;
        const int nEdits = 1 + static_cast<int>(random() % 4);
        // The check for empty text protects the modulo by text.size() below from a division by
        // zero.
        for (int nEdit = 0; nEdit < nEdits && !text.empty(); ++nEdit)
        {
            const size_t nAt = random() % text.size();
            // The subtraction leaves out the terminating zero of the array.
            const char c = alphabet[random() % (sizeof(alphabet) - 1)];
            switch (random() % 3)
            {
            case 0: text[nAt] = c; break;
            case 1: text.erase(nAt, 1); break;
            default: text.insert(nAt, 1, c); break;
            }
        }
        MaterialSource source;
        source.name = "Fuzzed";
        source.metadata = text;
        TextureImageBytes images;
        CTextureCache cache;
        LogCapture log;
        std::unique_ptr<Material> pMaterial;
        ASSERT_NO_THROW(pMaterial = std::make_unique<Material>(source, images, cache)) << text;
        // The JSON library itself decides which texts are valid, and the constructor must agree:
        // one log line for a text that does not parse, none for one that does.
        const bool bParses = nlohmann::json::accept(text);
        EXPECT_EQ(log.Count("is not valid JSON"), bParses ? 0u : 1u) << text;
        nBad += bParses ? 0 : 1;
        // A rebuild runs the effect search as well, so only one case in 50 goes through it, 200 of
        // the 10000.
        if (nCase % 50 == 0)
        {
            ASSERT_NO_THROW(pMaterial->RebuildEffect()) << text;
        }
    }
    // Guards the test itself: if the edits seldom broke the JSON, the checks above would show
    // little.
    EXPECT_GT(nBad, 1000u);
}

TEST_F(MaterialTest, OnlyANewValueOfAMetaReadSwitchMarksDirty)
{
    // The pattern picks the meta effect directly. There is no metadata, so both switches start
    // from zero.
    const std::unique_ptr<Material> pMaterial = WithMaps({kMapDiffuse}, "MatDiffMix.*");
    pMaterial->RebuildEffect();
    ASSERT_FALSE(pMaterial->IsDirty());
    // Read by the Lua: the entries are made and marked, and the Lua reads
    // their values, with a variable or without one.
    const Material::IntegerVariables& switches = pMaterial->GetIntegerVariables();
    ASSERT_EQ(switches.size(), 2u);
    for (const auto& [name, entry] : switches)
    {
        EXPECT_TRUE(entry.bUsedByMeta) << name;
        EXPECT_EQ(entry.nValue, 0) << name;
        // The table holds the address of the value in the switch entry, not a copy. A later
        // SetIntegerVariable is therefore visible to the next Lua run, and the entries must stay
        // where they are for as long as the table points at them.
        EXPECT_EQ(pMaterial->GetMetaVariables().at(name), &entry.nValue) << name;
    }

    // Three cases in turn: a read switch set to the value it has, a switch the Lua did not ask
    // for, and a read switch with a new value. Only the last changes the generated text, so only
    // it asks for a rebuild.
    pMaterial->SetIntegerVariable("MatDiffMixType", 0);
    EXPECT_FALSE(pMaterial->IsDirty());
    pMaterial->SetIntegerVariable("Unread", 4);
    EXPECT_FALSE(pMaterial->IsDirty());
    pMaterial->SetIntegerVariable("MatDiffMixType", 2);
    EXPECT_TRUE(pMaterial->IsDirty());
    pMaterial->RebuildEffect();
    EXPECT_EQ(pMaterial->GetTechnique()->GetName(), "Mix2_0");
    EXPECT_EQ(*pMaterial->GetMetaVariables().at("MatDiffMixType"), 2);
    pMaterial->SetIntegerVariable("MatDiffMixType", 2);
    EXPECT_FALSE(pMaterial->IsDirty());

    // A plain effect keeps no switches, and the table goes with them.
    pMaterial->SetEffectName("Surface.*");
    pMaterial->RebuildEffect();
    // Unread, set by hand above, is gone as well.
    EXPECT_TRUE(pMaterial->GetIntegerVariables().empty());
    EXPECT_TRUE(pMaterial->GetMetaVariables().empty());
}

TEST_F(MaterialTest, MetaEffectsCompileOncePerSetOfValues)
{
    const std::unique_ptr<Material> pFirst = WithMaps({kMapDiffuse}, "MatDiffMix.*");
    pFirst->RebuildEffect();
    EXPECT_EQ(CompiledCount(), 1u);

    // A change recompiles; an earlier value comes back from the cache.
    pFirst->SetIntegerVariable("MatDiffMixType", 3);
    // No RebuildEffect comes before this: asking for the pass count brings a dirty material up to
    // date by itself.
    EXPECT_EQ(pFirst->GetPassCount(), 1);
    EXPECT_EQ(pFirst->GetTechnique()->GetName(), "Mix3_0");
    EXPECT_EQ(CompiledCount(), 2u);
    pFirst->SetIntegerVariable("MatDiffMixType", 5);
    pFirst->RebuildEffect();
    EXPECT_EQ(pFirst->GetTechnique()->GetName(), "Mix5_0");
    EXPECT_EQ(CompiledCount(), 3u);
    // Type 3 with index 0 was compiled two steps earlier, so the count stays at 3.
    pFirst->SetIntegerVariable("MatDiffMixType", 3);
    pFirst->RebuildEffect();
    EXPECT_EQ(pFirst->GetTechnique()->GetName(), "Mix3_0");
    EXPECT_EQ(CompiledCount(), 3u);

    // Equal values share the compiled effect, the technique stays private.
    const std::unique_ptr<Material> pSecond = WithMaps({kMapDiffuse}, "MatDiffMix.*");
    // Both rebuilds of the second material, first with 0 and 0, then with 3 and 0, meet pairs the
    // first one has compiled.
    pSecond->RebuildEffect();
    pSecond->SetIntegerVariable("MatDiffMixType", 3);
    pSecond->RebuildEffect();
    EXPECT_EQ(pSecond->GetTechnique()->GetName(), "Mix3_0");
    EXPECT_EQ(CompiledCount(), 3u);
    // Each material needs its own technique because its variables are bound into it; a shared one
    // would let one material overwrite the values of another.
    EXPECT_NE(pSecond->GetTechnique()->GetSerial(), pFirst->GetTechnique()->GetSerial());
    // The index is part of the key too: 3 and 1 is a new pair, so a fourth effect is compiled.
    pSecond->SetIntegerVariable("MatDiffMixIndex", 1);
    pSecond->RebuildEffect();
    EXPECT_EQ(pSecond->GetTechnique()->GetName(), "Mix3_1");
    EXPECT_EQ(CompiledCount(), 4u);
}

TEST_F(MaterialTest, AMovedCoordinateIndexRegeneratesAtTheNextPass)
{
    const std::unique_ptr<Material> pMaterial = WithMaps({kMapDiffuse, kMapBump}, "Bumpy.*");
    pMaterial->GetMap(kMapBump)->SetTexCoordIndex(2);
    ASSERT_EQ(pMaterial->GetPassCount(), 1);
    EXPECT_EQ(pMaterial->GetTechnique()->GetName(), "Bump2");
    EXPECT_EQ(*pMaterial->GetMetaVariables().at("BumpTexCoordIndex"), 2);

    EXPECT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    EXPECT_FALSE(pMaterial->IsDirty());
    // The move itself notifies nobody. The next BeginPass succeeds but only marks the material
    // dirty; the one after it regenerates the effect, arrives at Bump1 and clears the mark. A
    // moved index thus takes effect one pass late.
    pMaterial->GetMap(kMapBump)->SetTexCoordIndex(1);
    EXPECT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    EXPECT_TRUE(pMaterial->IsDirty());
    EXPECT_EQ(pMaterial->BeginPass(&m_Device, 0), S_OK);
    EXPECT_EQ(pMaterial->GetTechnique()->GetName(), "Bump1");
    EXPECT_FALSE(pMaterial->IsDirty());
}

TEST_F(MaterialTest, ASwitchOfANewNameEveryRunStops)
{
    // The names are table addresses: new ones on most runs, so the rounds
    // stop at the bound, or earlier should an address come back.
    LogCapture log;
    const std::unique_ptr<Material> pMaterial = WithMaps({kMapDiffuse}, "Endless.*");
    ASSERT_EQ(pMaterial->GetPassCount(), 1);
    EXPECT_EQ(pMaterial->GetTechnique()->GetName(), "Endless");
    // Each run adds one name, so the size of the table tells how many rounds there were. The
    // message belongs to reaching the bound; if an address comes back, the run asks for nothing
    // new and the rounds end quietly.
    const size_t nNames = pMaterial->GetMetaVariables().size();
    EXPECT_LE(nNames, static_cast<size_t>(Material::kMaxMetaRounds));
    EXPECT_EQ(log.Count("asks for new switches on every run"),
              nNames == static_cast<size_t>(Material::kMaxMetaRounds) ? 1u : 0u);
    // More than one name shows that a new switch really makes the Lua run again.
    EXPECT_GT(nNames, 1u);
}

TEST_F(MaterialTest, TheEffectSearchAndTheTechniqueChoice)
{
    LogCapture log;
    // The search fails for this pair of roles, and the line names both the pattern and the maps it
    // tried.
    const std::unique_ptr<Material> pNone = WithMaps({kMapBump, kMapLight});
    EXPECT_EQ(pNone->GetPassCount(), 0);
    EXPECT_EQ(pNone->GetTechnique(), nullptr);
    EXPECT_EQ(log.Count(": FAILED to find suitable effect \"Basic.*\" with maps: Bump Light\n"), 1u);

    // Without techniques: said, and no passes.
    const std::unique_ptr<Material> pEmpty = WithMaps({kMapDiffuse2});
    EXPECT_EQ(pEmpty->GetPassCount(), 0);
    EXPECT_EQ(log.Count("Can't find valid technique in selected effect Basic_D2\n"), 1u);

    const std::unique_ptr<Material> pOmni = WithMaps({kMapDiffuse, kMapLight});
    EXPECT_EQ(pOmni->GetPassCount(), 1);
    EXPECT_TRUE(pOmni->IsOmniPass());

    const std::unique_ptr<Material> pPlain = WithMaps({kMapDiffuse}, "Surface.*");
    EXPECT_EQ(pPlain->GetPassCount(), 2);
    EXPECT_FALSE(pPlain->IsOmniPass());
    EXPECT_EQ(pPlain->GetTechnique()->GetName(), "Plain");
    // The result tells whether the technique changed: false for an unknown name and also for the
    // one already chosen, which is checked below.
    EXPECT_FALSE(pPlain->SetTechnique("Missing"));
    EXPECT_TRUE(pPlain->SetTechnique("Other"));
    EXPECT_EQ(pPlain->GetTechnique()->GetName(), "Other");
    EXPECT_FALSE(pPlain->SetTechnique("Other"));
    EXPECT_EQ(pPlain->GetPassCount(), 1);
    // A new search forgets the override.
    pPlain->RebuildEffect();
    EXPECT_EQ(pPlain->GetTechnique()->GetName(), "Plain");
    // True once more, because the rebuild had put Plain back.
    EXPECT_TRUE(pPlain->SetTechnique("Other"));
}

TEST_F(MaterialTest, ChoosingATechniqueLeavesEveryCachedStateAsItWas)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    // Fog is switched on before the snapshot so that a state which was not restored, but merely
    // reset to off, would show.
    cache.SetRenderState(D3DRS_FOGENABLE, TRUE);
    const auto snapshot = [&cache]()
    {
        std::vector<DWORD> values;
        // Reads the render states up to D3DRS_BLENDOPALPHA, and below the stage states of stage 0,
        // so a leak is found even in a state the effect is not known to touch.
        for (int nState = 0; nState <= D3DRS_BLENDOPALPHA; ++nState)
            values.push_back(cache.GetRenderState(static_cast<D3DRENDERSTATETYPE>(nState)));
        for (int nType = 1; nType <= D3DTSS_CONSTANT; ++nType)
            values.push_back(cache.GetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(nType)));
        return values;
    };
    const std::vector<DWORD> before = snapshot();
    const std::unique_ptr<Material> pMaterial = WithMaps({kMapDiffuse}, "Surface.*");
    m_Device.ClearCalls();
    pMaterial->RebuildEffect();
    ASSERT_NE(pMaterial->GetTechnique(), nullptr);
    EXPECT_EQ(snapshot(), before);
    // Both passes reached the device, and were put back on it.
    EXPECT_THAT(m_Device.CallTexts("SetRenderState"),
                testing::IsSupersetOf({"SetRenderState(137, 0)", "SetRenderState(27, 1)", "SetRenderState(137, 1)",
                                       "SetRenderState(27, 0)"}));
    // Asks the device and not the cache, since the cache could hold the right value while the
    // device was left with another.
    DWORD nValue = 0;
    m_Device.GetRenderState(D3DRS_LIGHTING, &nValue);
    EXPECT_EQ(nValue, static_cast<DWORD>(TRUE));
    m_Device.GetRenderState(D3DRS_FOGENABLE, &nValue);
    EXPECT_EQ(nValue, static_cast<DWORD>(TRUE));
    // Each scope opened for trying the technique must be closed again, or later state changes
    // would land in it.
    EXPECT_EQ(cache.GetScopeDepth(), 0u);
}

TEST_F(MaterialTest, BeginPassSetsTheMaterialStatesAndAppliesThePass)
{
    // No technique: nothing reaches the device.
    const std::unique_ptr<Material> pNone = WithMaps({kMapBump});
    m_Device.ClearCalls();
    EXPECT_EQ(pNone->BeginPass(&m_Device, 0), E_FAIL);
    EXPECT_TRUE(m_Device.Calls().empty());

    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    struct Row
    {
        bool bTwoSided;
        DWORD nCullMode;
    };
    for (const Row& row : {Row{true, D3DCULL_NONE}, Row{false, D3DCULL_CCW}})
    {
        const std::unique_ptr<Material> pMaterial = WithMaps({kMapDiffuse}, "Surface.*");
        pMaterial->SetTwoSided(row.bTwoSided);
        // Gives 65 for the two-sided row and 64 for the other, so a value left over from the first
        // row cannot pass in the second.
        pMaterial->SetAlphaRef(0x40 + row.bTwoSided);
        pMaterial->RebuildEffect();
        // Set after the rebuild, so it is up to BeginPass to carry the value into the technique.
        pMaterial->SetIntegerVariable("FogSwitch", row.bTwoSided);
        m_Device.ClearCalls();
        ASSERT_EQ(pMaterial->BeginPass(&m_Device, 1), S_OK);
        EXPECT_EQ(m_Device.CountOf("SetMaterial"), 1u);
        EXPECT_EQ(cache.GetRenderState(D3DRS_CULLMODE), row.nCullMode);
        EXPECT_EQ(cache.GetRenderState(D3DRS_ALPHAREF), 0x40u + row.bTwoSided);
        // 22 is D3DRS_CULLMODE with D3DCULL_NONE as 1, and 24 is D3DRS_ALPHAREF with 64. These
        // look at the device calls, while the lines above look at the cache.
        EXPECT_THAT(m_Device.CallTexts("SetRenderState"),
                    testing::Contains(row.bTwoSided ? "SetRenderState(22, 1)" : "SetRenderState(24, 64)"));
        // Pass 1, with the switch bound into the technique.
        EXPECT_EQ(cache.GetRenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
        EXPECT_EQ(cache.GetRenderState(D3DRS_FOGENABLE), static_cast<DWORD>(row.bTwoSided));
    }
}

TEST_F(MaterialTest, ACopySharesNothingWithItsSource)
{
    const std::unique_ptr<Material> pSource = WithMaps({kMapDiffuse, kMapBump}, "Bumpy.*");
    pSource->GetMap(kMapBump)->SetTexCoordIndex(3);
    pSource->SetIntegerVariable("Plain", 7);
    ASSERT_EQ(pSource->BeginPass(&m_Device, 0), S_OK);
    ASSERT_NE(pSource->GetIntegerVariables().at("Plain").pVariable, nullptr);
    // Held from before the copy, so that the last checks read the very variable the source was
    // using.
    const EffectVariablePtr pSourcePlain = pSource->GetTechnique()->GetVariables().at("Plain").pVariable;

    Material copy(*pSource, "Copy");
    EXPECT_EQ(copy.GetName(), "Copy");
    EXPECT_TRUE(copy.IsDirty());
    for (int nRole = 0; nRole < kMapRoleCount; ++nRole)
    {
        EXPECT_NE(copy.GetMap(nRole), pSource->GetMap(nRole)) << nRole;
        // The binding has its own list of map pointers. If they still led to the source, the copy
        // would follow the coordinate indices of the wrong material.
        EXPECT_EQ(copy.GetBinding().GetMapList()[nRole].pMap, copy.GetMap(nRole)) << nRole;
        EXPECT_EQ(copy.IsMapEnabled(nRole), pSource->IsMapEnabled(nRole)) << nRole;
    }
    EXPECT_EQ(copy.GetMap(kMapBump)->GetTexCoordIndex(), 3u);
    // Values are copied, but the pointers into the source's switches and technique are not; they
    // are filled in when the copy, which starts dirty, builds its own technique.
    EXPECT_TRUE(copy.GetMetaVariables().empty());
    EXPECT_EQ(copy.GetBinding().GetChosenTechnique(), nullptr);
    for (const auto& [name, entry] : copy.GetIntegerVariables())
        EXPECT_EQ(entry.pVariable, nullptr) << name;
    EXPECT_EQ(copy.GetIntegerVariables().at("Plain").nValue, 7);

    // Changing the copy to Bump1 and 9 must leave the source at Bump3 and 7, in the technique as
    // well as in the switches.
    copy.GetMap(kMapBump)->SetTexCoordIndex(1);
    copy.SetIntegerVariable("Plain", 9);
    ASSERT_EQ(copy.BeginPass(&m_Device, 0), S_OK);
    EXPECT_EQ(copy.GetTechnique()->GetName(), "Bump1");
    EXPECT_EQ(*copy.GetTechnique()->GetVariables().at("Plain").pVariable->GetDword(), 9u);
    EXPECT_EQ(*pSourcePlain->GetDword(), 7u);
    EXPECT_EQ(pSource->GetTechnique()->GetName(), "Bump3");
    EXPECT_EQ(pSource->GetMap(kMapBump)->GetTexCoordIndex(), 3u);
    EXPECT_EQ(*pSource->GetMetaVariables().at("BumpTexCoordIndex"), 3);
}

TEST_F(MaterialTest, OnlyAReloadOfItsOwnEffectMarksDirty)
{
    const std::unique_ptr<Material> pMaterial = WithMaps({kMapDiffuse}, "MatDiffMix.*");
    pMaterial->SetIntegerVariable("MatDiffMixType", 1);
    pMaterial->RebuildEffect();
    pMaterial->SetIntegerVariable("MatDiffMixType", 2);
    // Binds the switch to its effect variable. The new value 2 has just marked the material dirty,
    // and the check after the first notification relies on that mark being gone after this call.
    pMaterial->ApplyIntegerVariables();
    ASSERT_NE(pMaterial->GetIntegerVariables().at("MatDiffMixType").pVariable, nullptr);

    // Both effects carry nothing but a name, so the name is what decides whether a reload concerns
    // the material.
    auto pOther = std::make_shared<Effect>();
    pOther->SetName("Surface_D");
    EffectManager::Instance(GetMainStorage()).NotifyObservers(pOther);
    EXPECT_FALSE(pMaterial->IsDirty());
    auto pOwn = std::make_shared<Effect>();
    pOwn->SetName("MatDiffMix_D");
    EffectManager::Instance(GetMainStorage()).NotifyObservers(pOwn);
    EXPECT_TRUE(pMaterial->IsDirty());
    // The bound variable belongs to the effect that was replaced, so the pointer is dropped at
    // once and not only at the next rebuild.
    EXPECT_EQ(pMaterial->GetIntegerVariables().at("MatDiffMixType").pVariable, nullptr);
}

TEST_F(MaterialTest, TuningFollowsTheTechniqueTheMaterialHoldsThen)
{
    // Declared before the material and so outlives it, which the last step depends on.
    TuningControl tuning;
    auto pMaterial = WithMaps({kMapDiffuse}, "Surface.*");
    pMaterial->BindTuningVariables(tuning, "Mat.");
    // The name is the prefix, the variable and a channel; R writes component 0 of the vector.
    tuning.NotifyChanged(0.5f, "Mat.Tint.R");
    EXPECT_EQ(pMaterial->GetTechnique()->GetVariable("Tint")->GetVector()[0], 0.5f);

    // A rebuild makes a new technique; the binding writes into it.
    pMaterial->SetEffectName("Surface.*");
    tuning.NotifyChanged(0.25f, "Mat.Tint.R");
    EXPECT_FALSE(pMaterial->IsDirty());
    EXPECT_EQ(pMaterial->GetTechnique()->GetVariable("Tint")->GetVector()[0], 0.25f);

    pMaterial.reset();
    // There is nothing to compare here: the step passes if the notification does not reach into
    // the destroyed material.
    tuning.NotifyChanged(0.75f, "Mat.Tint.R");
}

TEST_F(MaterialTest, TheDumpOfTheGeneratedTextStaysInItsFolder)
{
    MaterialEffectBinding::SetCompiledMetaEffectsDump(true);
    const std::unique_ptr<Material> pMaterial = WithMaps({kMapDiffuse, kMapLight}, "Esc.*");
    pMaterial->RebuildEffect();
    // The dump switch is static, so it is turned off before the first ASSERT could leave the test.
    MaterialEffectBinding::SetCompiledMetaEffectsDump(false);
    ASSERT_EQ(pMaterial->GetBinding().GetName(), "Esc/..\\x:y");

    // The slash, both dots, the backslash and the colon each become an underscore, so "Esc/..\x:y"
    // gives "Esc____x_y" and the name cannot lead out of the folder.
    const char* const pszPath = "CompiledMetaEffects\\Esc____x_y.xml";
    std::ifstream file(pszPath, std::ios::binary);
    ASSERT_TRUE(file.is_open());
    std::stringstream content;
    content << file.rdbuf();
    // Windows would refuse to delete the file while this stream has it open.
    file.close();
    EXPECT_EQ(content.str(), pMaterial->GetBinding().GetMetaText().GetResult());
    EXPECT_TRUE(DeleteFileA(pszPath));
    // Removing a folder succeeds only when it is empty, so this also shows that nothing else was
    // written there.
    EXPECT_TRUE(RemoveDirectoryA("CompiledMetaEffects"));
}

TEST_F(MaterialTest, DumpMapsListsRoleNamesInOrder)
{
    const std::unique_ptr<Material> pMaterial = WithMaps({kMapLight, kMapDiffuseAlpha, kMapEnvAlpha, kMapBump});
    LogCapture log;
    pMaterial->DumpMaps();
    // The dump sorts by name, with Light last. The material has no name, hence the blank after the
    // colon.
    EXPECT_EQ(Unstamped(log.Text()), "Material: \nMaps: Bump, DiffuseAlpha, EnvAlpha, Light\n");
    EXPECT_EQ(pMaterial->GetEnabledMapMask(),
              (1u << kMapBump) | (1u << kMapLight) | (1u << kMapDiffuseAlpha) | (1u << kMapEnvAlpha));
    // This list follows the role numbers instead, with Light before DiffuseAlpha, and uses other
    // names for the alpha roles: DiffuseAlpha becomes Diffuse and EnvAlpha becomes
    // EnvironmentAlpha.
    EXPECT_THAT(pMaterial->GetBinding().GetEnabledMapNames(),
                ElementsAre("Bump", "Light", "Diffuse", "EnvironmentAlpha"));
    EXPECT_TRUE(pMaterial->HasAlphaMap());
}
} // namespace
