// The scene's lights and materials bound to tuning variables.

#include <algorithm>
#include <regex>

#include "Engine/Scene/Scene.h"
#include "Engine/Utils/MetaStorage.h"
#include "Engine/Utils/NamePattern.h"
#include "Engine/Utils/TuningControl.h"
#include "Engine/Scene/Light.h"

namespace
{
// The Bump materials of a group share one variable per effect variable:
// "x.Materials.Bump_Stone_01.Shininess" becomes "BumpMaterials.Stone.Shininess".
constexpr char kBumpPattern[] = ".*Materials\\.[Bb]ump_(.+?)_.+\\.(.+)";
// In the example above the groups capture "Stone" and "Shininess". The first group is lazy and
// ends at the earliest underscore that lets the rest match, so Bump_Stone_01 and Bump_Stone_02
// share the group "Stone".
constexpr char kBumpFormat[] = "BumpMaterials.\\1.\\2";
constexpr char kReloadPrefix[] = "Scene.";

// Blanks and dots would make words of a dotted name.
std::string Sanitise(std::string name)
{
    std::replace(name.begin(), name.end(), ' ', '_');
    std::replace(name.begin(), name.end(), '.', '_');
    return name;
}

// Sanitised names can coincide ("Lamp 1" and "Lamp.1" both give "Lamp_1"), and several materials
// can share a bump group. One entry is enough, as bindings are removed by how their names start.
void AddOnce(std::vector<std::string>& list, const std::string& text)
{
    if (std::find(list.begin(), list.end(), text) == list.end())
        list.push_back(text);
}
} // namespace

void Scene::BindTuning(TuningControl& tuning, const std::string& prefix)
{
    // At the end of the observers: the materials hear of a reload first.
    EffectManager& manager = EffectManager::Instance(GetMainStorage());
    manager.RemoveObserver(this);
    manager.AddObserver(this);
    // Must come before m_pTuning changes: the old bindings have to be removed from the control
    // they were made on.
    RemoveTuningBindings();
    m_pTuning = &tuning;
    BindLightTuning(prefix);
    BindMaterialTuning(prefix);
}

void Scene::RemoveTuningBindings()
{
    if (!m_pTuning)
        return;
    // Each base ends in a dot, so removing "Scene.Lamp." leaves the bindings of "Scene.Lamp2."
    // alone.
    for (const std::string& base : m_TuningLightBases)
        m_pTuning->RemoveBindingsStartingWith(base);
    m_TuningLightBases.clear();
    RemoveMaterialTuning();
}

void Scene::OnEffectUpdate(const EffectPtr& /*pEffect*/)
{
    if (!m_pTuning)
        return;
    // The notification goes out while the old material bindings still stand. Then only those are
    // dropped and made anew; the lights keep theirs.
    m_pTuning->NotifyAll();
    RemoveMaterialTuning();
    BindMaterialTuning(kReloadPrefix);
}

void Scene::BindLightTuning(const std::string& prefix)
{
    TuningControl& tuning = *m_pTuning;
    for (Light* pLight : m_Lights)
    {
        // With the prefix "Scene." a light named "Lamp 1" gets the base "Scene.Lamp_1." and
        // variables such as "Scene.Lamp_1.Range".
        const std::string base = prefix + Sanitise(pLight->GetName()) + ".";
        AddOnce(m_TuningLightBases, base);
        const D3DLIGHT9& record = pLight->GetRecord();
        const std::string constant = base + "AttenuationConst", linear = base + "AttenuationLinear",
                          quadratic = base + "AttenuationQuadratic";
        tuning.GetOrCreateValue(constant, record.Attenuation0).MarkUsed();
        tuning.GetOrCreateValue(linear, record.Attenuation1).MarkUsed();
        tuning.GetOrCreateValue(quadratic, record.Attenuation2).MarkUsed();
        tuning.GetOrCreateValue(base + "Range", pLight->GetCullingRange()).MarkUsed();
        tuning.GetOrCreateValue(base + "Enable", 1.0f).MarkUsed();

        // Three variables feed one setter, which takes the terms together. The callbacks here hold
        // the bare light pointer, so a light's bindings must be removed before the light is
        // deleted.
        tuning.Bind(constant, linear, quadratic,
                    [pLight](float a, float b, float c) { pLight->SetAttenuation(a, b, c); });
        tuning.Bind(base + "Range", [pLight](float f) { pLight->SetCullingRange(f); });
        // Unlike its neighbours, this variable is bound without passing a starting value from the
        // light.
        tuning.Bind(base + "ShaderAttenuationSmooth", [pLight](float f) { pLight->SetShaderAttenuationSmoothness(f); });
        tuning.Bind(base + "Enable",
                    [pLight](float f)
                    {
                        // A float used as a switch: 0.5 and anything below it turn the light off.
                        if (f > 0.5f)
                            pLight->Enable();
                        else
                            pLight->Disable();
                    });

        const std::string colour = base + "Color";
        tuning.GetOrCreateValue(colour + ".r", record.Diffuse.r).MarkUsed();
        tuning.GetOrCreateValue(colour + ".g", record.Diffuse.g).MarkUsed();
        tuning.GetOrCreateValue(colour + ".b", record.Diffuse.b).MarkUsed();
        tuning.Bind(colour + ".r", colour + ".g", colour + ".b",
                    [pLight](float r, float g, float b)
                    {
                        // One colour drives both terms. It starts from the diffuse record, so a
                        // different specular colour is overwritten once this callback runs.
                        pLight->SetDiffuse(r, g, b);
                        pLight->SetSpecular(r, g, b);
                    });
    }
}

void Scene::BindMaterialTuning(const std::string& prefix)
{
    const std::regex bump(kBumpPattern);
    for (const auto& [name, pMaterial] : m_Materials)
    {
        if (!pMaterial)
            continue;
        const std::string materialPrefix = prefix + "Materials." + Sanitise(name) + ".";
        AddOnce(m_TuningMaterialPrefixes, materialPrefix);
        std::smatch match;
        // The pattern wants at least one character after the last dot, so "x" takes the place of a
        // variable name: "Scene.Materials.Bump_Stone_01.x" gives the group start
        // "BumpMaterials.Stone.".
        const std::string probe = materialPrefix + "x";
        // A name too long to match joins no group, as the rule leaves it.
        if (Storage::IsNameWithinBounds(probe) && std::regex_match(probe, match, bump))
            AddOnce(m_TuningBumpGroups, "BumpMaterials." + match[1].str() + ".");
        pMaterial->BindTuningVariables(*m_pTuning, materialPrefix);
    }
    m_pTuning->AddRenameRule(kBumpPattern, kBumpFormat);
}

void Scene::RemoveMaterialTuning()
{
    // Bindings renamed into a bump group no longer start with their material's prefix, so the
    // groups are removed through a list of their own.
    for (const std::vector<std::string>* pList : {&m_TuningMaterialPrefixes, &m_TuningBumpGroups})
        for (const std::string& start : *pList)
            m_pTuning->RemoveBindingsStartingWith(start);
    m_TuningMaterialPrefixes.clear();
    m_TuningBumpGroups.clear();
}
