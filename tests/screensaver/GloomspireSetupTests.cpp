// The manor scene's set-up on the real device over small fixture packs
// (tests/data/Scene/Gloomspire*.json) and switch files the tests write: the
// log of its steps, the switch files' patterns and effects, the
// multi-material effects, the water lists, a scene without the water
// object, the tuning changes; and over the shipped content, that the tuning
// tree after some frames names nothing the shipped tuning text lacks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Scene/GeomObject.h"
#include "Engine/Utils/DiskStorage.h"
#include "Engine/Utils/MetaStorage.h"
#include "GloomspireTestApp.h"
#include "Engine/Graphics/Effects/Technique.h"
#include "Support/SuiteDevice.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"

namespace
{
// The rules of the path camera the fixture packs hold.
constexpr const char* kCameraRules = "Start groups: 1\nReversive groups: 1\n";

// Direct3D passes float render states, such as the fog density, as the raw bits in a DWORD. The
// bits are copied, not converted: 0x3E800000 gives 0.25, while a cast would give about a thousand
// million.
float FloatOf(DWORD nBits)
{
    float fValue = 0.0f;
    std::memcpy(&fValue, &nBits, sizeof(fValue));
    return fValue;
}

// The named vector variable of the material's technique; null when absent.
const float* VectorOf(Material& material, const std::string& name)
{
    // Null covers three cases: no technique, no variable of that name, and an entry whose variable
    // is not set. Tests that change a value call this again afterwards instead of keeping the
    // earlier pointer.
    Technique* pTechnique = material.GetTechnique();
    if (!pTechnique)
        return nullptr;
    const auto found = pTechnique->GetVariables().find(name);
    return found == pTechnique->GetVariables().end() || !found->second.pVariable ? nullptr
                                                                                 : found->second.pVariable->GetVector();
}

// The state an object's drawing sets, over marks that show what it leaves.
struct ObjectStates
{
    DWORD nAlphaBlend, nSrcBlend, nDestBlend, nFogEnable, nFogDensity;
};
// Equal to none of the values the tests expect (TRUE, FALSE or a blend factor), so reading it back
// means the object did not set that state.
constexpr DWORD kUntouched = 0xBAD;

// Works through the state cache alone: mark the five states, let the object apply its overrides,
// read back what the cache now holds. The push and pop around it keep the marks out of whatever is
// drawn or tested next.
ObjectStates StatesOf(GeomObject& object)
{
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    cache.PushStates();
    const D3DRENDERSTATETYPE kStates[] = {D3DRS_ALPHABLENDENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_FOGENABLE,
                                          D3DRS_FOGDENSITY};
    for (D3DRENDERSTATETYPE state : kStates)
        cache.SetRenderState(state, kUntouched);
    object.ApplyRenderStateOverrides(cache);
    // The initialisers must stand in the order of the fields of ObjectStates, which are all
    // DWORDs, so a swapped pair would compile without a word. The values are copied here because
    // the pop below ends the marked state.
    const ObjectStates states = {cache.GetRenderState(D3DRS_ALPHABLENDENABLE), cache.GetRenderState(D3DRS_SRCBLEND),
                                 cache.GetRenderState(D3DRS_DESTBLEND), cache.GetRenderState(D3DRS_FOGENABLE),
                                 cache.GetRenderState(D3DRS_FOGDENSITY)};
    cache.PopStates();
    return states;
}

// Gives each test an empty folder mounted in the main storage and a fresh effect manager. A test
// writes its switch files and picks its pack first, then makes the application and calls
// LoadScene, since the files are read during that load.
class GloomspireSetup : public SuiteDevice<256, 192>
{
protected:
    void SetUp() override
    {
        SuiteDevice::SetUp();
        // Drops the manager an earlier test may have left, with its material set name. Otherwise
        // the load would log that the name is already set, which the first test below refuses.
        EffectManager::Shutdown();
        // The folder starts empty so that a list a test does not write is truly absent; the first
        // test counts on that for "fog_disable.txt" and the water lists.
        m_Folder = TestPaths::FreshFolder("GloomspireSetup");
        m_Disk.SetRootPath(m_Folder);
        // The storage is given by address and stays a member of the fixture, so TearDown has to
        // take it out again before the fixture is destroyed.
        GetMainStorage().AddStorage(&m_Disk, true);
        Write("CameraGroups.txt", kCameraRules);
    }
    void TearDown() override
    {
        // The application goes first, while the storage, the effect manager and the device its
        // scene was loaded with still exist. The rest undoes SetUp in reverse.
        m_pApp.reset();
        GetMainStorage().RemoveStorage(&m_Disk);
        EffectManager::Shutdown();
        SuiteDevice::TearDown();
    }

    void Write(const std::string& name, const std::string& text) const
    {
        // Binary mode keeps the line ends as the test gives them; in text mode Windows would write
        // "\n" as "\r\n" and the CRLF and LF cases could not be told apart. The temporary stream
        // closes at the end of the statement, so the text is on disk on return.
        std::ofstream(m_Folder + "\\" + name, std::ios::binary) << text;
    }
    // The scene pack under the name the set-up loads, and the fixture sky.
    void UsePack(const std::string& pack) const
    {
        // Whichever fixture pack is asked for lands under the one name LoadScene opens. FALSE lets
        // the copy overwrite an existing file. A failed assertion leaves only this helper, not the
        // test that called it.
        ASSERT_TRUE(
            CopyFileA(TestPaths::Pack(pack + ".pack").c_str(), (m_Folder + "\\AshgroveHall.SSS").c_str(), FALSE));
        ASSERT_TRUE(
            CopyFileA(TestPaths::Pack("GloomspireSky.pack").c_str(), (m_Folder + "\\Skybox.sss").c_str(), FALSE));
    }
    // The fixture owns the application; the reference holds until TearDown or the next MakeApp.
    // The device is set here because LoadScene needs it, but the scene is not loaded yet, so a
    // test can still set hooks or start a log capture.
    CGloomspireTestApp& MakeApp()
    {
        m_pApp = std::make_unique<CGloomspireTestApp>();
        m_pApp->UseDevice(m_pDevice, s_pDevice->Window());
        return *m_pApp;
    }
    // Throws instead of returning null so that callers can use the result within one expression;
    // GoogleTest reports the exception as a failure of the test. It needs a loaded main scene.
    GeomObject& Object(const char* pszName)
    {
        GeomObject* pObject = m_pApp->GetMainScene()->FindGeomObject(pszName);
        if (!pObject)
            throw std::runtime_error(std::string("no object ") + pszName);
        return *pObject;
    }

    std::string m_Folder;
    Storage::CDiskStorage m_Disk;
    // Declared after m_Disk, so even without TearDown's reset it would be destroyed before the
    // storage.
    std::unique_ptr<CGloomspireTestApp> m_pApp;
};

TEST_F(GloomspireSetup, LogsItsStepsInOrderAndAppliesTheSwitchFiles)
{
    UsePack("GloomspireManor");
    // CRLF lines; a pattern with the underscore and one with the bare name.
    Write("alphablend_enable.txt", "Foo_.*\r\nBoth\r\n");
    Write("blendadd_enable.txt", "Both\n\nFoo\n");
    // A pattern that does not compile is left out, the rest applies.
    Write("custom_fog.txt", "Foo(\nFoobar\n");
    // "fog_disable.txt" is missing.
    CGloomspireTestApp& app = MakeApp();
    const LogCapture log;
    app.LoadScene();

    const char* kSteps[] = {"Loading scene...\n",    "Init cameras\n",         "Init skybox\n", "Loading Skybox.sss\n",
                            "Init multimaterials\n", "Init water\n",           "Init raven\n",  "Init sounds\n",
                            "Init effects\n",        "InitScene() finished.\n"};
    const std::string text = log.Messages();
    // Each step is searched for from the end of the one before, which proves the order while
    // letting other lines stand between. If "Loading scene...\n" is found at 0, the search for
    // "Init cameras\n" starts at 17.
    size_t nAt = 0;
    for (const char* pszStep : kSteps)
    {
        const size_t nFound = text.find(pszStep, nAt);
        ASSERT_NE(nFound, std::string::npos) << pszStep << " after position " << nAt << " in:\n" << text;
        nAt = nFound + std::strlen(pszStep);
    }
    EXPECT_FALSE(log.Contains("Material set name is already set")) << "a fresh effect manager";
    EXPECT_EQ(EffectManager::Instance(GetMainStorage()).GetMaterialSetName(), "AH");
    EXPECT_TRUE(log.Contains("Bad object name pattern \"Foo(\" in custom_fog.txt")) << log.Text();
    EXPECT_TRUE(log.Contains("Error: Failed to open strings file name \"fog_disable.txt\".\n"));
    // Missing water lists: empty, nothing offered.
    ASSERT_NE(app.GetUnderwaterList(), nullptr);
    // A list whose text file is absent is still made, only empty. That differs from a scene
    // without water, where the list pointers themselves are null.
    EXPECT_TRUE(app.GetUnderwaterList()->GetLines().empty());
    EXPECT_EQ(app.GetUnderwaterList()->GetAcceptedCount(), 0u);
    EXPECT_TRUE(log.Contains("Error: Failed to open strings file name \"UnderwaterObjects.txt\".\n"));

    // Blended, in file order and once per match: the additive file lists
    // "Both" again and its blend wins.
    std::vector<std::string> blended;
    for (GeomObject* pObject : app.GetBlendedObjects())
        blended.push_back(pObject->GetName());
    // The first file gives Foo_01 and Foo_02 through "Foo_.*", then Both; the second gives Both
    // and Foo. Its blank line adds nothing, and Foobar is absent because "Foo" has to match the
    // whole name.
    EXPECT_EQ(blended, (std::vector<std::string>{"Foo_01", "Foo_02", "Both", "Both", "Foo"}));

    // Unblended objects are expected to set alpha blending to FALSE themselves, yet to leave the
    // two blend factors alone. The fog state is touched only where a fog file names the object.
    static const struct
    {
        const char* pszObject;
        DWORD nAlphaBlend, nSrcBlend, nDestBlend, nFogEnable;
    } kRows[] = {
        {"Foo_01", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kUntouched},
        {"Foo_02", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, kUntouched},
        {"Both", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, kUntouched},
        {"Foo", TRUE, D3DBLEND_SRCALPHA, D3DBLEND_ONE, kUntouched},
        // Only the whole name matches: "Foo" is no pattern for "Foobar".
        {"Foobar", FALSE, kUntouched, kUntouched, TRUE},
        {"Ground01", FALSE, kUntouched, kUntouched, kUntouched},
    };
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.pszObject);
        const ObjectStates states = StatesOf(Object(row.pszObject));
        EXPECT_EQ(states.nAlphaBlend, row.nAlphaBlend);
        EXPECT_EQ(states.nSrcBlend, row.nSrcBlend);
        EXPECT_EQ(states.nDestBlend, row.nDestBlend);
        EXPECT_EQ(states.nFogEnable, row.nFogEnable);
    }
    // The custom fog's density follows its tuning variable.
    app.GetTuning().GetOrCreateValue("Fog.Custom.Density", 0.0f).SetValue(0.25f);
    // The value is changed in the tree first, then the variable is notified, so that the density
    // read next is the new one. Foo_01 has no custom fog and must keep the mark.
    app.GetTuning().NotifyVariable("Fog.Custom.Density");
    EXPECT_FLOAT_EQ(FloatOf(StatesOf(Object("Foobar")).nFogDensity), 0.25f);
    EXPECT_EQ(StatesOf(Object("Foo_01")).nFogDensity, kUntouched);
}

TEST_F(GloomspireSetup, AMaterialSetNameAlreadyGivenIsReported)
{
    UsePack("GloomspireDry");
    // Set before the capture starts, so the only message caught is the one from the load's own
    // attempt to set the name.
    EffectManager::Instance(GetMainStorage()).SetMaterialSetName("AH");
    const LogCapture log;
    MakeApp().LoadScene();
    // Position 0, not merely present: the message has to be the first thing logged, ahead of
    // "Loading scene...".
    EXPECT_EQ(log.Messages().find("EffectManager::SetMaterialSetName(): Material set name is already set. Loaded "
                                  "materials won't be changed.\n"),
              0u)
        << log.Text();
}

TEST_F(GloomspireSetup, MaterialsWithASecondDiffuseMapTakeTheMultiMaterialEffects)
{
    UsePack("GloomspireManor");
    CGloomspireTestApp& app = MakeApp();
    // Effect names given before the step: one names a multi-material
    // effect already, one a vertex-colour effect.
    app.BeforeSkyLoad = [](Scene& scene)
    {
        scene.FindMaterial("Kept Multi")->SetEffectName("MultiMaterial.*");
        scene.FindMaterial("Tinted Moss")->SetEffectName("Basic_VertexColor.*");
    };
    app.LoadScene();
    // The hook clears itself after its one call. Were it still set, the two names would never have
    // been given, and the "kept" rows below would be testing something else.
    ASSERT_EQ(app.BeforeSkyLoad, nullptr) << "the hook ran";

    // Being in the multi-material set and having a multi-material effect are separate things:
    // Tinted Moss keeps its Basic_VertexColor name and is still in the set.
    static const struct
    {
        const char* pszMaterial;
        const char* pszEffect;
        bool bMulti;
    } kRows[] = {
        {"Ground Grass", "MultiMaterial_NormalZMask.*", true},
        {"Underwater Mud", "MultiMaterial.*", true},          // an Alpha map
        {"Path Gravel", "MultiMaterial_VertexColor.*", true}, // "mixShaderMode"
        {"Kept Multi", "MultiMaterial.*", true},              // kept
        {"Tinted Moss", "Basic_VertexColor.*", true},         // kept
        {"Stone Wall", "Basic.*", false},
        {"Water Lake", "Basic.*", false},
    };
    Scene& scene = *app.GetMainScene();
    for (const auto& row : kRows)
    {
        SCOPED_TRACE(row.pszMaterial);
        Material* pMaterial = scene.FindMaterial(row.pszMaterial);
        ASSERT_NE(pMaterial, nullptr);
        EXPECT_EQ(pMaterial->GetEffectName(), row.pszEffect);
        EXPECT_EQ(app.GetMultiMaterials().count(pMaterial), row.bMulti ? 1u : 0u);
    }
    // Five of the seven rows are marked true, so this also shows that no material outside the
    // table got into the set.
    EXPECT_EQ(app.GetMultiMaterials().size(), 5u);

    // The colour ramp of a multi-material, from the second tuning tree.
    Material& grass = *scene.FindMaterial("Ground Grass");
    TuningControl& ramps = app.GetMultiMaterialTuning();
    ASSERT_TRUE(ramps.Exists("MultiMaterials.Ground Grass.ColorRamp.Max"));
    ASSERT_NE(VectorOf(grass, "ColorRamp"), nullptr);
    // The pointer is to four plain floats, copied into a vector to compare them at once. Component
    // 0 is the ramp's Min and component 1 its Max, here 0 and 1 as no tuning text was loaded.
    EXPECT_EQ(std::vector<float>(VectorOf(grass, "ColorRamp"), VectorOf(grass, "ColorRamp") + 4),
              (std::vector<float>{0.0f, 1.0f, 1.0f, 1.0f}));
    ramps.GetOrCreateValue("MultiMaterials.Ground Grass.ColorRamp.Max", 1.0f).SetValue(0.5f);
    ramps.NotifyVariable("MultiMaterials.Ground Grass.ColorRamp.Max");
    EXPECT_FLOAT_EQ(VectorOf(grass, "ColorRamp")[1], 0.5f);
    EXPECT_FALSE(app.GetTuning().Exists("MultiMaterials.Ground Grass.ColorRamp.Max")) << "not the main tree";
}

TEST_F(GloomspireSetup, TheWaterListsRefuseASkinnedObjectOnEveryRebuildAndAddAnObjectOnce)
{
    UsePack("GloomspireManor");
    // Rock01 matches both the first and the second line, "Rock(" does not compile, and Raven01 is
    // a good name for an object that will be refused because it is skinned.
    Write("UnderwaterObjects.txt", "Rock01\nRock.*\nRock(\nRaven01\n");
    Write("AbovewaterObjects.txt", "Foo_01\n");
    CGloomspireTestApp& app = MakeApp();
    // The flag has to be set before the water lists are filled. The hook runs as the sky pack
    // loads, and the log order has "Init water" after that.
    app.BeforeSkyLoad = [](Scene& scene) { scene.FindGeomObject("Raven01")->SetSkinned(true); };
    const LogCapture log;
    app.LoadScene();
    EXPECT_TRUE(log.Contains("Bad object name pattern \"Rock(\" in UnderwaterObjects.txt")) << log.Text();
    // Mode 0 means the water is off, and then there are no lists to test, so the test stops here.
    ASSERT_NE(app.GetWater().GetMode(), 0);
    ASSERT_NE(app.GetUnderwaterList(), nullptr);
    CObjectList& list = *app.GetUnderwaterList();

    // Counts the water's own records by object name, so that the checks cover what the water holds
    // and not only what the list says it accepted. Records without an object are passed over; each
    // match adds 1.
    const auto recordsOf = [&app](const char* pszName)
    {
        size_t nCount = 0;
        for (const WaterObjectMaterials& record : app.GetWater().GetUnderwaterList())
            nCount += record.pObject && record.pObject->GetName() == pszName;
        return nCount;
    };
    EXPECT_TRUE(list.IsAccepted(&Object("Rock01")));
    EXPECT_EQ(recordsOf("Rock01"), 1u) << "named twice, added once";
    // Raven01 is checked before the rebuild in each round, so its refusal is seen after the load
    // and after the first two rebuilds; Rock01 is checked after all three, where a rebuild that
    // did not clear the old records would give 2.
    for (int nRebuild = 0; nRebuild < 3; ++nRebuild)
    {
        SCOPED_TRACE(nRebuild);
        EXPECT_FALSE(list.IsAccepted(&Object("Raven01")));
        EXPECT_EQ(recordsOf("Raven01"), 0u);
        list.Rebuild();
        EXPECT_EQ(recordsOf("Rock01"), 1u);
    }
    // Still offered: once no longer skinned, the next rebuild takes it.
    Object("Raven01").SetSkinned(false);
    list.Rebuild();
    EXPECT_TRUE(list.IsAccepted(&Object("Raven01")));
    EXPECT_EQ(recordsOf("Raven01"), 1u);
    // Rock01 and Raven01 make the two; "Rock.*" brings in nothing else from this pack.
    EXPECT_EQ(list.GetAcceptedCount(), 2u);
    EXPECT_EQ(app.GetAbovewaterList()->GetAcceptedCount(), 1u);
}

// Lines no name needs and that would exhaust the pattern compiler's stack
// (long, deeply nested, unbalanced, a huge repeat): each is logged with its
// file and skipped, and the set-up goes on with the lines after it.
TEST_F(GloomspireSetup, PatternLinesPastTheCompilersBoundsAreLoggedAndSkipped)
{
    UsePack("GloomspireManor");
    // Each file holds one line to be refused and then one good name. The good name shows that
    // reading went on past the refused line.
    const struct
    {
        const char* pszFile;
        std::string line;
        const char* pszNext;
    } files[] = {
        {"blendadd_enable.txt", std::string(20000, 'F'), "Foo_01"},
        {"fog_disable.txt", std::string(20000, '(') + "Foo" + std::string(20000, ')'), "Foo_02"},
        {"UnderwaterObjects.txt", std::string(100000, '('), "Rock01"},
        {"custom_fog.txt", "Foo.{0,100000}", "Foobar"},
        {"AbovewaterObjects.txt", std::string(10000, 'K'), "Kept01"},
    };
    for (const auto& file : files)
        Write(file.pszFile, file.line + "\n" + file.pszNext + "\n");
    CGloomspireTestApp& app = MakeApp();
    const LogCapture log;
    app.LoadScene();
    EXPECT_TRUE(log.Contains("InitScene() finished.\n"));
    // Only the tail of the message is looked for, from the quote that closes the pattern to the
    // colon after the file name, so the check does not depend on how a pattern of up to 100000
    // characters is logged.
    for (const auto& file : files)
        EXPECT_TRUE(log.Contains(std::string("\" in ") + file.pszFile + ": ")) << file.pszFile;
    const std::vector<GeomObject*>& blended = app.GetBlendedObjects();
    // From here each file's good line is checked by its own effect: the blended list, fog off, fog
    // on, and the two water lists. An FALSE fog state is a real result, since an object named in
    // no file would show the mark.
    EXPECT_NE(std::find(blended.begin(), blended.end(), &Object("Foo_01")), blended.end());
    EXPECT_EQ(StatesOf(Object("Foo_02")).nFogEnable, DWORD(FALSE));
    EXPECT_EQ(StatesOf(Object("Foobar")).nFogEnable, DWORD(TRUE));
    ASSERT_NE(app.GetUnderwaterList(), nullptr);
    EXPECT_TRUE(app.GetUnderwaterList()->IsAccepted(&Object("Rock01")));
    EXPECT_TRUE(app.GetAbovewaterList()->IsAccepted(&Object("Kept01")));
}

TEST_F(GloomspireSetup, WithoutTheWaterObjectTheWaterIsOffAndFramesStillDraw)
{
    UsePack("GloomspireDry");
    CGloomspireTestApp& app = MakeApp();
    const LogCapture log;
    app.LoadScene();
    EXPECT_EQ(log.Count("FAILED to find water object: Water_01\n"), 1u) << log.Text();
    EXPECT_EQ(app.GetWater().GetMode(), 0);
    // Null, not empty: without the water object the lists are not made at all, so code that uses
    // them has to check the pointer.
    EXPECT_EQ(app.GetUnderwaterList(), nullptr);
    EXPECT_EQ(app.GetAbovewaterList(), nullptr);
    EXPECT_EQ(app.GetWaterFogObject(), nullptr);
    EXPECT_TRUE(log.Contains("InitScene() finished.\n"));
    // The test application's clock runs at speed 0, so each frame is drawn at exactly the time
    // set.
    for (double t : {0.0, 0.5, 3.5})
    {
        app.SetTime(t);
        EXPECT_EQ(app.Frame(), S_OK) << t;
    }
    EXPECT_NE(app.GetMainScene()->GetCurrentCamera(), nullptr);
    // The sky and the scene's objects cover part of the clear colour.
    const std::vector<uint32_t> pixels = ReadBackBufferPixels(m_pDevice, 256, 192);
    ASSERT_FALSE(pixels.empty());
    // The top byte is masked off on both sides, as alpha does not matter here: 0xFF102030 and
    // 0x00102030 count as the same colour.
    const uint32_t nClear = app.GetClearColour() & 0xFFFFFF;
    const size_t nCleared =
        std::count_if(pixels.begin(), pixels.end(), [nClear](uint32_t n) { return (n & 0xFFFFFF) == nClear; });
    // One pixel of another colour is enough. With nothing drawn, all 256 * 192 = 49152 pixels
    // would be the clear colour and the two numbers equal.
    EXPECT_LT(nCleared, pixels.size()) << "nothing drawn";
}

TEST_F(GloomspireSetup, TuningChangesShowLabelsAndReapplyTheMaterialAndFogValues)
{
    UsePack("GloomspireManor");
    CGloomspireTestApp& app = MakeApp();
    app.LoadScene();
    TuningControl& tuning = app.GetTuning();
    GeomObject& foo = Object("Foo");
    // A debug flag set beforehand, to show that switching the labels on and off changes only the
    // axes and label bits and leaves this one.
    foo.SetDebugFlags(GeomObject::kDebugBox);

    tuning.GetOrCreateValue("Debug.DrawLabels", 0.0f).SetValue(1.0f);
    app.OnChange("Debug.DrawLabels");
    const uint32_t kLabels = GeomObject::kDebugAxes | GeomObject::kDebugLabel;
    for (GeomObject* pObject : app.GetMainScene()->GetGeomObjects())
        EXPECT_EQ(pObject->GetDebugFlags() & kLabels, kLabels) << pObject->GetName();
    EXPECT_EQ(foo.GetDebugFlags(), kLabels | GeomObject::kDebugBox);
    tuning.GetOrCreateValue("Debug.DrawLabels", 0.0f).SetValue(0.0f);
    app.OnChange("Debug.DrawLabels");
    EXPECT_EQ(foo.GetDebugFlags(), uint32_t(GeomObject::kDebugBox)) << "only the label bits go";

    // "Materials.": the groups' technique variables again from the tree.
    ASSERT_EQ(app.GetMaterialGroups().count("Skybox"), 1u);
    // The first material stands for the group. The count check above comes first because at()
    // throws when the name is absent.
    Material& sky = **app.GetMaterialGroups().at("Skybox").begin();
    ASSERT_NE(VectorOf(sky, "GradientHigh"), nullptr);
    tuning.GetOrCreateValue("Materials.Skybox.GradientHigh", 0.0f).SetValue(1234.0f);
    // The tree already holds 1234 here. A change reported under an unrelated name must not carry
    // it to the technique; only the "Materials." name below does.
    app.OnChange("Fogless.Name");
    EXPECT_NE(VectorOf(sky, "GradientHigh")[0], 1234.0f) << "other names change nothing";
    app.OnChange("Materials.Skybox.GradientHigh");
    EXPECT_FLOAT_EQ(VectorOf(sky, "GradientHigh")[0], 1234.0f);

    // "Fog.": the height fog of its materials again.
    ASSERT_NE(app.GetWaterFogObject(), nullptr);
    Material& fog = *app.GetWaterFogObject()->GetMesh(0)->GetMaterial();
    ASSERT_EQ(app.GetHeightFogMaterials().count(&fog), 1u);
    ASSERT_NE(VectorOf(fog, "FogParams2"), nullptr);
    tuning.GetOrCreateValue("Fog.ExpHeightFog.Opacity", 1.0f).SetValue(0.375f);
    // This name contains "Fog." but does not begin with it, so the fog must stay as it was: the
    // name is matched from its start, not anywhere within.
    app.OnChange("Sounds.Fog.Opacity");
    EXPECT_NE(VectorOf(fog, "FogParams2")[0], 0.375f);
    app.OnChange("Fog.ExpHeightFog.Opacity");
    EXPECT_FLOAT_EQ(VectorOf(fog, "FogParams2")[0], 0.375f);
}

// The shipped packs, textures and text lists from the build's folders, in
// place of the program's resources.
class GloomspireContent : public SuiteDevice<256, 192>
{
protected:
    void SetUp() override
    {
        SuiteDevice::SetUp();
        EffectManager::Shutdown();
        // The first two folders come from the environment, in this order, and the third from a
        // path fixed at build time. If a variable is not set, the assertion ends SetUp and
        // GoogleTest does not run the test body.
        const char* kFolders[] = {"ASHGROVE_CONTENT", "ASHGROVE_TEXTURES"};
        for (size_t i = 0; i < 2; ++i)
        {
            const char* pszFolder = std::getenv(kFolders[i]);
            ASSERT_NE(pszFolder, nullptr) << kFolders[i];
            m_Folders[i].SetRootPath(pszFolder);
        }
        m_Folders[2].SetRootPath(ASHGROVE_SCREENSAVER_SOURCE);
        for (Storage::CDiskStorage& folder : m_Folders)
            GetMainStorage().AddStorage(&folder, true);
    }
    void TearDown() override
    {
        // The tests of this fixture keep their application in a local variable, so it is already
        // destroyed when the storages are taken out here.
        for (Storage::CDiskStorage& folder : m_Folders)
            GetMainStorage().RemoveStorage(&folder);
        EffectManager::Shutdown();
        SuiteDevice::TearDown();
    }

    Storage::CDiskStorage m_Folders[3];
};

// Every leaf below the branch by its dotted name.
void CollectLeaves(const TuningControl::CBranch& branch, const std::string& path,
                   std::map<std::string, const TuningControl::CLeaf*>& leaves)
{
    // The map keeps pointers into the tree, so the tree must outlive it and keep its leaves in
    // place. The loop variable has to be a reference, or the address taken would be that of a copy
    // gone after each round.
    for (const auto& leaf : branch.GetLeaves())
        leaves[TuningControl::CBranch::ChildPath(path, leaf.first)] = &leaf.second;
    for (const auto& child : branch.GetBranches())
        CollectLeaves(child.second, TuningControl::CBranch::ChildPath(path, child.first), leaves);
}

TEST_F(GloomspireContent, TheShippedColourRampsReachTheMultiMaterials)
{
    CGloomspireTestApp app;
    app.UseDevice(m_pDevice, s_pDevice->Window());
    // Loaded before the scene, so that the shipped ramp values are in place when the
    // multi-materials are set up. Without them the ramp would be the 0, 1, 1, 1 seen with the
    // fixture pack.
    app.LoadTuningDefaults();
    app.LoadScene();
    Material* pGrass = app.GetMainScene()->FindMaterial("Ground_Grass");
    ASSERT_NE(pGrass, nullptr);
    // The default passed is 0, so reading 0.7 shows that the value came from the shipped text.
    EXPECT_FLOAT_EQ(app.GetMultiMaterialTuning().GetOrCreateValue("MultiMaterials.Ground_Grass.ColorRamp.Min", 0.0f)
                        .GetFloat(),
                    0.7f);
    const float* pRamp = VectorOf(*pGrass, "ColorRamp");
    ASSERT_NE(pRamp, nullptr);
    EXPECT_EQ(std::vector<float>(pRamp, pRamp + 4), (std::vector<float>{0.7f, 0.9f, 1.0f, 1.0f}));
}

TEST_F(GloomspireContent, AfterSomeFramesTheTuningTreeNamesNothingTheShippedTextLacks)
{
    // A tree of its own, filled from the same resource in the same mode as the application's.
    // Names the application adds while running cannot get into it and hide themselves.
    TuningControl shipped;
    ASSERT_TRUE(shipped.Load(CScreensaverApp::kTuningResource, TuningControl::LoadMarkUnused));
    std::map<std::string, const TuningControl::CLeaf*> shippedLeaves;
    CollectLeaves(shipped.GetRoot(), "", shippedLeaves);

    CGloomspireTestApp app;
    app.UseDevice(m_pDevice, s_pDevice->Window());
    app.LoadTuningDefaults();
    app.LoadScene();
    for (double t : {0.0, 1.0, 2.0, 3.5, 5.0})
    {
        app.SetTime(t);
        ASSERT_EQ(app.Frame(), S_OK);
    }
    std::map<std::string, const TuningControl::CLeaf*> leaves;
    CollectLeaves(app.GetTuning().GetRoot(), "", leaves);
    // Guards the last check against passing for nothing: a nearly empty tree would lack no names
    // either.
    EXPECT_GT(leaves.size(), shippedLeaves.size() / 2);
    // The lines the text lacks, as the tree would write them.
    std::string missing;
    // The lines gather in one string, so a failure prints all the absent names at once with their
    // values.
    for (const auto& [name, pLeaf] : leaves)
        if (!shippedLeaves.count(name))
            pLeaf->WriteValues(missing, name);
    EXPECT_EQ(missing, "") << "named by the scene application, not in the shipped tuning text";
}
} // namespace
