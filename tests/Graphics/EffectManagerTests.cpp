// The effect manager over fixture files on disk and as resources: the
// listing, the choice by pattern and maps, names, observers and reloads.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/utime.h>

#include <fstream>
#include <memory>
#include <string>

#include "EffectTestSupport.h"
#include "Engine/Utils/ResourceStorage.h"
#include "Engine/Graphics/Effects/EffectManager.h"
#include "Graphics/Effects/LuaMetaText.h"
#include "Graphics/Effects/LuaScriptHost.h"
#include "Support/LogCapture.h"
#include "Support/TestPaths.h"
#include "Engine/Utils/DiskStorage.h"

using testing::HasSubstr;

namespace
{
// Keeps the effect names in the order of the calls, so a test can check both how often it was told
// and about what.
class CountingObserver : public EffectUpdateObserver
{
public:
    void OnEffectUpdate(const EffectPtr& pEffect) override { names.push_back(pEffect->GetName()); }
    std::vector<std::string> names;
};

enum class Source
{
    Disk,
    Resources,
};

// Runs each test twice, over the files on disk and over the same effects as resources. Both must
// give the same choices.
class EffectManagerChoice : public testing::TestWithParam<Source>
{
protected:
    EffectManagerChoice()
    {
        // The root path is set before the manager is given the storage.
        m_Disk.SetRootPath(TestPaths::Data("Effects/Manager"));
        // The casts give both branches one type. The two storage classes don't convert to each
        // other, so the conditional expression would not compile without them.
        m_pManager =
            std::make_unique<EffectManager>(GetParam() == Source::Disk ? static_cast<Storage::IStorage&>(m_Disk)
                                                                       : static_cast<Storage::IStorage&>(m_Resources));
    }

    // Turns a null result into "none", so a failed check prints names instead of pointers.
    std::string Chosen(const std::vector<std::string>& textures, const std::string& pattern)
    {
        const EffectPtr pEffect = m_pManager->FindEffect(textures, pattern);
        return pEffect ? pEffect->GetName() : "none";
    }

    Storage::CDiskStorage m_Disk;
    Storage::CResourceStorage m_Resources;
    // Declared after the storages and so destroyed before them, because it was built on a
    // reference to one of them.
    std::unique_ptr<EffectManager> m_pManager;
};

TEST_P(EffectManagerChoice, TheSetNameComesFirstAndTheMapsMustMatchExactly)
{
    LogCapture log;
    // Without a set name only the plain pattern is tried.
    EXPECT_EQ(Chosen({"Diffuse"}, "Basic.*"), "Basic_D");
    // The earlier pattern did not find AH.Basic_D, so a pattern has to match from the start of the
    // name. Here the leading ".*" covers the prefix.
    EXPECT_EQ(Chosen({"Diffuse"}, ".*Basic_D"), "AH.Basic_D");
    // The header that does not parse was said once, at the listing.
    EXPECT_EQ(log.Count("does not parse"), 1u);
    EXPECT_THAT(log.Text(), testing::AnyOf(HasSubstr("BrokenHeader.xml"), HasSubstr("BROKENHEADER.XML")));

    m_pManager->SetMaterialSetName("AH");
    EXPECT_EQ(Chosen({"Diffuse"}, "Basic.*"), "AH.Basic_D");
    // Basic_DLB has both maps but needs a third, so it is no match: a subset is not enough.
    EXPECT_EQ(Chosen({"Diffuse", "Light"}, "Basic.*"), "none");
    // The order of the maps doesn't matter. The set has no effect for these three maps, so the
    // plain one is taken.
    EXPECT_EQ(Chosen({"Light", "Diffuse", "Bump"}, "Basic.*"), "Basic_DLB");
    EXPECT_EQ(Chosen({"Diffuse", "Light"}, "Water.*"), "AH.Water_DL");
    // A repeated map counts as a second map and doesn't match Diffuse and Light.
    EXPECT_EQ(Chosen({"Diffuse", "Diffuse"}, "Water.*"), "none");
    EXPECT_EQ(Chosen({"Diffuse"}, "("), "none");
    // One call gives two messages, as the broken pattern is tried first with the set name and then
    // without it.
    EXPECT_EQ(log.Count("is not valid"), 2u);

    const EffectPtr pDepth = m_pManager->GetEffectByName("WaterDepth");
    ASSERT_NE(pDepth, nullptr);
    // Lookup by name tries the set's name first as well, so the short name finds the prefixed
    // effect.
    EXPECT_EQ(pDepth->GetName(), "AH.WaterDepth");
    EXPECT_EQ(pDepth->GetTechnique(0).GetName(), "Depth");
    // The full name works too, and both ways lead to the same shared object.
    EXPECT_EQ(m_pManager->GetEffectByName("AH.Basic_D"), m_pManager->FindEffect({"Diffuse"}, "Basic.*"));
    EXPECT_EQ(m_pManager->GetEffectByName("Missing"), nullptr);
}

TEST_P(EffectManagerChoice, AMetaEffectIsChosenByItsBlocksAndCompiledWithSwitches)
{
    m_pManager->SetMaterialSetName("AH");
    const EffectPtr pMeta = m_pManager->FindEffect({"Detail"}, "Meta.*");
    ASSERT_NE(pMeta, nullptr);
    EXPECT_TRUE(pMeta->IsMetaEffect());
    // A meta effect can be chosen by its conditions before it has any technique; those come only
    // from CompileMeta.
    EXPECT_EQ(pMeta->GetTechniqueCount(), 0);

    // Works on a copy, so the effect the manager shares stays uncompiled for other switch values.
    Effect copy = *pMeta;
    const int32_t nMix = 1;
    const LuaVariableTable switches = {{"MatDiffMixType", &nMix}};
    // Update must run before CompileMeta, which builds the techniques from the text that the Lua
    // blocks gave for these switches.
    EXPECT_TRUE(copy.GetMetaText().Update(switches).first.empty());
    copy.CompileMeta();
    ASSERT_EQ(copy.GetTechniqueCount(), 1);
    EXPECT_EQ(copy.GetTechnique(0).GetName(), "MixAdd");
    // With MatDiffMixType at 1 the blocks choose adding. A literal state value is held in a
    // variable as well, so it is read through pVariable.
    EXPECT_EQ(*copy.GetTechnique(0).GetPass(0).GetTextureStageStates()[0].pVariable->GetDword(),
              static_cast<uint32_t>(D3DTOP_ADD));
    EXPECT_EQ(copy.GetName(), "AH.Meta_D");
}

INSTANTIATE_TEST_SUITE_P(OnDiskAndAsResources, EffectManagerChoice, testing::Values(Source::Disk, Source::Resources));

TEST(EffectManager, ASecondSetNameIsLoggedAndKept)
{
    Storage::CDiskStorage storage;
    EffectManager manager(storage);
    LogCapture log;
    manager.SetMaterialSetName("AH");
    EXPECT_EQ(log.Text(), "");
    // The second name is taken in spite of the message; only effects already loaded keep what they
    // have.
    manager.SetMaterialSetName("Other");
    EXPECT_EQ(Unstamped(log.Text()), "EffectManager::SetMaterialSetName(): Material set name is already set. Loaded "
                                     "materials won't be changed.\n");
    EXPECT_EQ(manager.GetMaterialSetName(), "Other");
}

TEST(EffectManager, ATouchedFileIsReadAgainAndTheObserversAreTold)
{
    // A copy of two fixtures in the test's own folder, whose times we move.
    const std::string folder = TestPaths::Output("");
    for (const char* pszName : {"AH.Basic_D.xml", "Basic_D.xml"})
    {
        std::ifstream in(TestPaths::Data(std::string("Effects/Manager/") + pszName), std::ios::binary);
        std::ofstream out(folder + pszName, std::ios::binary);
        out << in.rdbuf();
    }
    Storage::CDiskStorage storage;
    storage.SetRootPath(folder);
    EffectManager manager(storage);
    CountingObserver observer;
    manager.AddObserver(&observer);
    manager.AddObserver(&observer);
    manager.SetMaterialSetName("AH");
    const EffectPtr pBefore = manager.FindEffect({"Diffuse"}, "Basic.*");
    ASSERT_NE(pBefore, nullptr);

    LogCapture quiet;
    // Nothing has changed since the files were read, so there must be no log line and no call to
    // the observer.
    manager.ReloadChangedFiles();
    EXPECT_EQ(quiet.Text(), "");
    EXPECT_TRUE(observer.names.empty());

    const std::string path = folder + "AH.Basic_D.xml";
    const int64_t nTime = storage.GetModificationTime("AH.Basic_D.xml");
    // Moves the file time 60 seconds on, because two writes within the same second could leave
    // equal times and go unnoticed.
    _utimbuf times = {static_cast<time_t>(nTime + 60), static_cast<time_t>(nTime + 60)};
    ASSERT_EQ(_utime(path.c_str(), &times), 0);
    LogCapture log;
    manager.ReloadChangedFiles();
    EXPECT_EQ(Unstamped(log.Text()), "Update effect file: AH.Basic_D\n");
    // Added twice, told twice.
    EXPECT_THAT(observer.names, testing::ElementsAre("AH.Basic_D", "AH.Basic_D"));
    const EffectPtr pAfter = manager.FindEffect({"Diffuse"}, "Basic.*");
    // The reload makes a new effect object instead of changing the old one, so whoever holds the
    // old pointer must ask again.
    EXPECT_NE(pAfter, pBefore);

    manager.RemoveObserver(&observer);
    // A null argument sets the time to now, which differs from the time set above, so the file
    // counts as changed again. The removed observer hears nothing of it.
    ASSERT_EQ(_utime(path.c_str(), nullptr), 0);
    manager.ReloadChangedFiles();
    EXPECT_EQ(observer.names.size(), 2u);
}

TEST(EffectManager, ObserversOutliveTheProgramsManagerSafely)
{
    auto pObserver = std::make_unique<CountingObserver>();
    // Needs the program's manager to exist already, as Existing() only reports it and doesn't
    // create it.
    ASSERT_NE(EffectManager::Existing(), nullptr);
    EffectManager::Shutdown();
    EXPECT_EQ(EffectManager::Existing(), nullptr);
    // Destroying an observer after the shutdown must neither touch the old manager nor bring a new
    // one into being.
    pObserver.reset();
    EXPECT_EQ(EffectManager::Existing(), nullptr);
}

TEST(EffectManager, LoadEffectFileReadsWithoutListing)
{
    Storage::CDiskStorage storage;
    storage.SetRootPath(TestPaths::Data("Effects/Manager"));
    EffectManager manager(storage);
    const EffectPtr pEffect = manager.LoadEffectFile("Basic_D.xml");
    ASSERT_NE(pEffect, nullptr);
    EXPECT_EQ(pEffect->GetName(), "Basic_D");
    const EffectPtr pMissing = manager.LoadEffectFile("Missing.xml");
    // A missing file gives an effect without techniques and not null, unlike GetEffectByName, so
    // callers have to look at the technique count.
    ASSERT_NE(pMissing, nullptr);
    EXPECT_EQ(pMissing->GetTechniqueCount(), 0);
}

TEST(EffectManager, LoadEffectFileHandsBackTheLoadersMessagesWhenAsked)
{
    MemoryStorage storage;
    storage.files["Odd.xml"] = "<Effect><Name>Odd</Name><Technique><Pass>"
                               "<RenderState State='NoSuchState' Value='1'/></Pass></Technique></Effect>";
    EffectManager manager(storage);
    LogCapture log;
    std::string messages;
    // With a string to fill, the loader's messages go there and not to the log. Each ends with a
    // line break.
    const EffectPtr pEffect = manager.LoadEffectFile("Odd.xml", &messages);
    ASSERT_NE(pEffect, nullptr);
    EXPECT_NE(messages.find("NoSuchState"), std::string::npos) << messages;
    EXPECT_EQ(messages.back(), '\n');
    EXPECT_FALSE(log.Contains("NoSuchState")) << "handed back, not logged";
    // The same file without the string: now the message must be in the log.
    manager.LoadEffectFile("Odd.xml");
    EXPECT_TRUE(log.Contains("NoSuchState"));
}

TEST(EffectManager, TheWaterDepthEffectOfTheSetComesFirst)
{
    MemoryStorage storage;
    for (const char* pszName : {"WaterDepth", "AH.WaterDepth"})
        storage.files[std::string(pszName) + ".xml"] =
            std::string("<Effect><Name>") + pszName + "</Name><Condition><Texture>Depth</Texture></Condition></Effect>";
    EffectManager manager(storage);
    ASSERT_NE(manager.FindWaterDepthEffect(), nullptr);
    EXPECT_EQ(manager.FindWaterDepthEffect()->GetName(), "WaterDepth");
    manager.SetMaterialSetName("AH");
    EXPECT_EQ(manager.FindWaterDepthEffect()->GetName(), "AH.WaterDepth");
    // No effect has the prefix Other, so the search falls back to the plain name. The choice
    // follows the current set name at each call and isn't kept from the one before.
    manager.SetMaterialSetName("Other");
    EXPECT_EQ(manager.FindWaterDepthEffect()->GetName(), "WaterDepth");
}
} // namespace
