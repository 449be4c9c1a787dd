// The water surface's tuning variables: each group first gives its missing
// names their defaults, then binds them to the pond's setters.

#include "WaterfallPond.h"

#include "Engine/Utils/TuningControl.h"

namespace
{
using PondCell = std::shared_ptr<CWaterfallPond*>;

// Binds names to setters of the pond in its cell, and keeps for each binding
// a call that runs the setter again with the tree's values.
class PondBinder
{
public:
    using Reruns = std::vector<std::function<void()>>;

    PondBinder(TuningControl& tuning, const PondCell& pCell, Reruns& reruns)
        : m_Tuning(tuning), m_pCell(pCell), m_Reruns(reruns)
    {
    }

    // The tree's value stays; a missing name is created with the default.
    // Either way the name is written uncommented from now on.
    void Default(const std::string& name, float fDefault) { m_Tuning.GetOrCreateValue(name, fDefault); }

    void Bind(const std::string& a, std::function<void(CWaterfallPond&, float)> setter)
    {
        const auto callback = [pCell = m_pCell, setter](float x)
        {
            if (CWaterfallPond* pPond = *pCell)
                setter(*pPond, x);
        };
        m_Tuning.Bind(a, callback);
        m_Reruns.push_back([pTuning = &m_Tuning, a, callback] { callback(Value(*pTuning, a)); });
    }

    void Bind(const std::string& a, const std::string& b, std::function<void(CWaterfallPond&, float, float)> setter)
    {
        const auto callback = [pCell = m_pCell, setter](float x, float y)
        {
            if (CWaterfallPond* pPond = *pCell)
                setter(*pPond, x, y);
        };
        m_Tuning.Bind(a, b, callback);
        m_Reruns.push_back([pTuning = &m_Tuning, a, b, callback] { callback(Value(*pTuning, a), Value(*pTuning, b)); });
    }

    void Bind(const std::string& a, const std::string& b, const std::string& c,
              std::function<void(CWaterfallPond&, float, float, float)> setter)
    {
        const auto callback = [pCell = m_pCell, setter](float x, float y, float z)
        {
            if (CWaterfallPond* pPond = *pCell)
                setter(*pPond, x, y, z);
        };
        m_Tuning.Bind(a, b, c, callback);
        m_Reruns.push_back([pTuning = &m_Tuning, a, b, c, callback]
                           { callback(Value(*pTuning, a), Value(*pTuning, b), Value(*pTuning, c)); });
    }

    void Bind(const std::string& a, const std::string& b, const std::string& c, const std::string& d,
              std::function<void(CWaterfallPond&, float, float, float, float)> setter)
    {
        const auto callback = [pCell = m_pCell, setter](float x, float y, float z, float w)
        {
            if (CWaterfallPond* pPond = *pCell)
                setter(*pPond, x, y, z, w);
        };
        m_Tuning.Bind(a, b, c, d, callback);
        m_Reruns.push_back(
            [pTuning = &m_Tuning, a, b, c, d, callback]
            { callback(Value(*pTuning, a), Value(*pTuning, b), Value(*pTuning, c), Value(*pTuning, d)); });
    }

    // A colour of three names ending in the letters, stored with alpha 1.
    void BindColor(const std::string& name, const char* pszLetters,
                   std::function<void(CWaterfallPond&, float, float, float)> setter)
    {
        Bind(name + pszLetters[0], name + pszLetters[1], name + pszLetters[2], std::move(setter));
    }

private:
    // The reruns hold the tree, which outlives the pond's bindings.
    static float Value(TuningControl& tuning, const std::string& name) { return *tuning.GetValuePointer(name); }

    TuningControl& m_Tuning;
    PondCell m_pCell;
    Reruns& m_Reruns;
};
} // namespace

void CWaterfallPond::Init(const std::string& prefix, TuningControl* pTuning, bool bWithWaterFog)
{
    if (&prefix != &m_TuningPrefix)
        m_TuningPrefix = prefix;
    m_pTuning = pTuning;
    m_bWithWaterFog = bWithWaterFog;
    if (!pTuning)
        return;
    if (pTuning == m_pBoundTuning && m_TuningPrefix == m_BoundPrefix)
    {
        // Bound already: binding again would pile up callbacks in the tree.
        const std::vector<std::function<void()>> reruns = m_TuningReruns;
        for (const std::function<void()>& rerun : reruns)
            rerun();
        return;
    }
    m_pBoundTuning = pTuning;
    m_BoundPrefix = m_TuningPrefix;
    m_TuningReruns.clear();
    BindTuning(*pTuning, m_TuningPrefix);
}

void CWaterfallPond::BindTuning(TuningControl& tuning, const std::string& prefix)
{
    PondBinder binder(tuning, m_pSelf, m_TuningReruns);
    const std::string P = prefix + ".";

    const std::string coords = P + "Bump.TexCoord.";
    const std::string attenuation =
        P + (m_bLowQuality ? "Bump.Attenuation_LowQuality." : "Bump.Attenuation_HiQuality.");
    const char* const kDisplacements[3][2] = {
        {"Displ_X", "Displ_Y"}, {"Displ_2X", "Displ_2Y"}, {"Displ_3X", "Displ_3Y"}};
    for (const auto& layer : kDisplacements)
        for (const char* pszName : layer)
            binder.Default(coords + pszName, 0.1f);
    binder.Default(coords + "Tile", 5.0f);
    binder.Default(coords + "Correction_X", 0.5f);
    binder.Default(coords + "Correction_Y", 0.5f);
    binder.Default(attenuation + "Min", 0.0f);
    binder.Default(attenuation + "Max", 100000.0f);
    for (int k = 0; k < 3; ++k)
    {
        binder.Bind(coords + kDisplacements[k][0], [k](CWaterfallPond& pond, float u) { pond.SetBumpSpeedU(k, u); });
        binder.Bind(coords + kDisplacements[k][1], [k](CWaterfallPond& pond, float v) { pond.SetBumpSpeedV(k, v); });
    }
    binder.Bind(coords + "Tile", &CWaterfallPond::SetBumpTile);
    binder.Bind(coords + "Correction_X", coords + "Correction_Y", &CWaterfallPond::SetBumpCorrection);
    binder.Bind(attenuation + "Min", &CWaterfallPond::SetBumpAttenuationMin);
    binder.Bind(attenuation + "Max", &CWaterfallPond::SetBumpAttenuationMax);

    if (m_bWithWaterFog)
    {
        binder.Default("Fog.WaterDensity", 0.00001f);
        binder.Default("Fog.ColorR", 1.0f);
        binder.Default("Fog.ColorG", 0.0f);
        binder.Default("Fog.ColorB", 0.0f);
        binder.Bind("Fog.WaterDensity", &CWaterfallPond::SetWaterFogDensity);
        binder.BindColor("Fog.Color", "RGB", &CWaterfallPond::SetWaterFogColor);
    }

    binder.Bind(P + "WireframeMode", [](CWaterfallPond& pond, float f) { pond.SetWireframe(f > 0.5f); });

    if (m_bSimpleDiffuse)
    {
        const std::string diffuse = P + "Diffuse.";
        binder.Default(diffuse + "Texture.Tiling_X", 1.0f);
        binder.Default(diffuse + "Texture.Tiling_Y", 1.0f);
        binder.Default(diffuse + "Texture.Speed_X", 0.0f);
        binder.Default(diffuse + "Texture.Speed_Y", 0.0f);
        binder.Default(diffuse + "Alpha", 0.7f);
        binder.Bind(diffuse + "Texture.Tiling_X", diffuse + "Texture.Tiling_Y", &CWaterfallPond::SetDiffuseTiling);
        binder.Bind(diffuse + "Texture.Speed_X", diffuse + "Texture.Speed_Y", &CWaterfallPond::SetDiffuseSpeed);
        binder.Bind(diffuse + "Alpha", &CWaterfallPond::SetDiffuseAlpha);
    }
    else
    {
        const std::string refraction = P + "Refraction.";
        if (m_bRefractionEnabled)
        {
            binder.Default(refraction + "Intensity", 0.2f);
            binder.Default(refraction + "FogColor.R", 0.0f);
            binder.Default(refraction + "FogColor.G", 1.0f);
            binder.Default(refraction + "FogColor.B", 0.0f);
            binder.Default(refraction + "FogColor.A", 1.0f);
            binder.Default(refraction + "ShadeColor.R", 0.0f);
            binder.Default(refraction + "ShadeColor.G", 1.0f);
            binder.Default(refraction + "ShadeColor.B", 0.0f);
            binder.Default(refraction + "DepthFactor", 0.0002f);
            binder.Bind(refraction + "Intensity", &CWaterfallPond::SetRefractIntensity);
            binder.BindColor(refraction + "FogColor.", "RGB", &CWaterfallPond::SetRefractFogColor);
            binder.Bind(refraction + "DepthFactor", &CWaterfallPond::SetDepthFactor);
            binder.Bind(refraction + "Attenuation", &CWaterfallPond::SetRefractAttenuation);
        }
        // Without refraction the shade colour is the whole refracted colour.
        binder.BindColor(refraction + "ShadeColor.", "RGB", &CWaterfallPond::SetRefractShadeColor);

        const std::string reflection = P + "Reflection.";
        binder.Default(reflection + "Intensity", 0.1f);
        binder.Default(reflection + "FresnelPow", 3.0f);
        binder.Default(reflection + "Color.R", 1.0f);
        binder.Default(reflection + "Color.G", 0.0f);
        binder.Default(reflection + "Color.B", 0.0f);
        binder.Default(reflection + "Color.A", 1.0f);
        binder.Default(reflection + "Contrast", 1.0f);
        binder.Default(reflection + "Brightness", 1.0f);
        binder.Default(reflection + "PlanarVsCubemapFactor", 2.0f);
        binder.Bind(reflection + "Intensity", &CWaterfallPond::SetReflectIntensity);
        binder.Bind(reflection + "FresnelPow", &CWaterfallPond::SetFresnelPower);
        binder.BindColor(reflection + "Color.", "RGB", &CWaterfallPond::SetReflectShadeColor);
        binder.Bind(reflection + "Contrast", &CWaterfallPond::SetReflectionContrast);
        binder.Bind(reflection + "Brightness", &CWaterfallPond::SetReflectionBrightness);
        binder.Bind(reflection + "PlanarVsCubemapFactor", &CWaterfallPond::SetPlanarVsCubemapFactor);

        const std::string scale = P + "ProjectionScale.";
        for (const char* pszAxis : {"X", "Y", "Z", "W"})
            binder.Default(scale + pszAxis, 1.0f);
        binder.Bind(scale + "X", scale + "Y", scale + "Z", scale + "W", &CWaterfallPond::SetProjectionScale);
    }

    binder.Bind(P + "ClipPlaneShift", &CWaterfallPond::SetClipPlaneShift);
}
