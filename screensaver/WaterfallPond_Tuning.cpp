// The water surface's tuning variables as rows: name, default and setter,
// group by group; each group first gives its missing names their defaults,
// then binds them to the pond's setters.

#include "WaterfallPond.h"

#include "Engine/Utils/TuningControl.h"

#include <optional>

namespace
{
using PondCell = std::shared_ptr<CWaterfallPond*>;
// Takes the values of a setter's variables in their rows' order.
using PondSetter = void (*)(CWaterfallPond&, const float* pValues);

// One tuning variable of the pond: its name under its group, its default and
// the setter it feeds. A setter of n values takes its own row's variable and
// the n - 1 rows after it, which name no setter of their own.
struct PondVariable
{
    const char* pszName;
    std::optional<float> fDefault; // none: the tree's value (or 0) stays
    unsigned nValues;              // 0: the setter of a row above takes it
    PondSetter pfnSet;
};

// The displacements are the first six rows of the group, layer by layer.
template <int Layer>
void SetBumpSpeedU(CWaterfallPond& pond, const float* v)
{
    pond.SetBumpSpeedU(Layer, v[0]);
}
template <int Layer>
void SetBumpSpeedV(CWaterfallPond& pond, const float* v)
{
    pond.SetBumpSpeedV(Layer, v[0]);
}

constexpr PondVariable kBumpCoordinatesRows[] = {
    {"Displ_X", 0.1f, 1, SetBumpSpeedU<0>},
    {"Displ_Y", 0.1f, 1, SetBumpSpeedV<0>},
    {"Displ_2X", 0.1f, 1, SetBumpSpeedU<1>},
    {"Displ_2Y", 0.1f, 1, SetBumpSpeedV<1>},
    {"Displ_3X", 0.1f, 1, SetBumpSpeedU<2>},
    {"Displ_3Y", 0.1f, 1, SetBumpSpeedV<2>},
    {"Tile", 5.0f, 1, [](CWaterfallPond& pond, const float* v) { pond.SetBumpTile(v[0]); }},
    {"Correction_X", 0.5f, 2, [](CWaterfallPond& pond, const float* v) { pond.SetBumpCorrection(v[0], v[1]); }},
    {"Correction_Y", 0.5f, 0, nullptr},
};

// Under "Bump.Attenuation_LowQuality." or "Bump.Attenuation_HiQuality.".
constexpr PondVariable kBumpAttenuationRows[] = {
    {"Min", 0.0f, 1, [](CWaterfallPond& pond, const float* v) { pond.SetBumpAttenuationMin(v[0]); }},
    {"Max", 100000.0f, 1, [](CWaterfallPond& pond, const float* v) { pond.SetBumpAttenuationMax(v[0]); }},
};

// Not under the pond's prefix: the scene's fog names.
constexpr PondVariable kWaterFogRows[] = {
    {"Fog.WaterDensity", 0.00001f, 1, [](CWaterfallPond& pond, const float* v) { pond.SetWaterFogDensity(v[0]); }},
    {"Fog.ColorR", 1.0f, 3, [](CWaterfallPond& pond, const float* v) { pond.SetWaterFogColor(v[0], v[1], v[2]); }},
    {"Fog.ColorG", 0.0f, 0, nullptr},
    {"Fog.ColorB", 0.0f, 0, nullptr},
};

constexpr PondVariable kWireframeRows[] = {
    {"WireframeMode", std::nullopt, 1, [](CWaterfallPond& pond, const float* v) { pond.SetWireframe(v[0] > 0.5f); }},
};

constexpr PondVariable kDiffuseRows[] = {
    {"Texture.Tiling_X", 1.0f, 2, [](CWaterfallPond& pond, const float* v) { pond.SetDiffuseTiling(v[0], v[1]); }},
    {"Texture.Tiling_Y", 1.0f, 0, nullptr},
    {"Texture.Speed_X", 0.0f, 2, [](CWaterfallPond& pond, const float* v) { pond.SetDiffuseSpeed(v[0], v[1]); }},
    {"Texture.Speed_Y", 0.0f, 0, nullptr},
    {"Alpha", 0.7f, 1, [](CWaterfallPond& pond, const float* v) { pond.SetDiffuseAlpha(v[0]); }},
};

// With refraction switched off only the shade colour is bound, without its
// default: it is then the whole refracted colour.
constexpr PondVariable kRefractionRows[] = {
    {"Intensity", 0.2f, 1, [](CWaterfallPond& pond, const float* v) { pond.SetRefractIntensity(v[0]); }},
    {"FogColor.R", 0.0f, 3, [](CWaterfallPond& pond, const float* v) { pond.SetRefractFogColor(v[0], v[1], v[2]); }},
    {"FogColor.G", 1.0f, 0, nullptr},
    {"FogColor.B", 0.0f, 0, nullptr},
    {"FogColor.A", 1.0f, 0, nullptr},
    {"ShadeColor.R", 0.0f, 3,
     [](CWaterfallPond& pond, const float* v) { pond.SetRefractShadeColor(v[0], v[1], v[2]); }},
    {"ShadeColor.G", 1.0f, 0, nullptr},
    {"ShadeColor.B", 0.0f, 0, nullptr},
    {"DepthFactor", 0.0002f, 1, [](CWaterfallPond& pond, const float* v) { pond.SetDepthFactor(v[0]); }},
    {"Attenuation", std::nullopt, 1, [](CWaterfallPond& pond, const float* v) { pond.SetRefractAttenuation(v[0]); }},
};
constexpr size_t kShadeColorRow = 5;
constexpr size_t kShadeColorRows = 3;
static_assert(kRefractionRows[kShadeColorRow].nValues == kShadeColorRows, "the shade colour's rows");

constexpr PondVariable kReflectionRows[] = {
    {"Intensity", 0.1f, 1, [](CWaterfallPond& pond, const float* v) { pond.SetReflectIntensity(v[0]); }},
    {"FresnelPow", 3.0f, 1, [](CWaterfallPond& pond, const float* v) { pond.SetFresnelPower(v[0]); }},
    {"Color.R", 1.0f, 3, [](CWaterfallPond& pond, const float* v) { pond.SetReflectShadeColor(v[0], v[1], v[2]); }},
    {"Color.G", 0.0f, 0, nullptr},
    {"Color.B", 0.0f, 0, nullptr},
    {"Color.A", 1.0f, 0, nullptr},
    {"Contrast", 1.0f, 1, [](CWaterfallPond& pond, const float* v) { pond.SetReflectionContrast(v[0]); }},
    {"Brightness", 1.0f, 1, [](CWaterfallPond& pond, const float* v) { pond.SetReflectionBrightness(v[0]); }},
    {"PlanarVsCubemapFactor", 2.0f, 1,
     [](CWaterfallPond& pond, const float* v) { pond.SetPlanarVsCubemapFactor(v[0]); }},
};

constexpr PondVariable kProjectionScaleRows[] = {
    {"X", 1.0f, 4, [](CWaterfallPond& pond, const float* v) { pond.SetProjectionScale(v[0], v[1], v[2], v[3]); }},
    {"Y", 1.0f, 0, nullptr},
    {"Z", 1.0f, 0, nullptr},
    {"W", 1.0f, 0, nullptr},
};

constexpr PondVariable kClipPlaneRows[] = {
    {"ClipPlaneShift", std::nullopt, 1, [](CWaterfallPond& pond, const float* v) { pond.SetClipPlaneShift(v[0]); }},
};

// Binds rows of variables to the pond in its cell, and keeps for each binding
// a call that runs the setter again with the tree's values.
class PondBinder
{
public:
    using Reruns = std::vector<std::function<void()>>;

    PondBinder(TuningControl& tuning, const PondCell& pCell, Reruns& reruns)
        : m_Tuning(tuning), m_pCell(pCell), m_Reruns(reruns)
    {
    }

    // First the defaults: the tree's value stays, a missing name is created
    // with the default, and either way the name is written uncommented from
    // now on. Then each setter with all its variables present.
    template <size_t N>
    void BindRows(const std::string& group, const PondVariable (&rows)[N], bool bWithDefaults = true)
    {
        BindRows(group, rows, N, bWithDefaults);
    }

    void BindRows(const std::string& group, const PondVariable* pRows, size_t nRows, bool bWithDefaults)
    {
        if (bWithDefaults)
            for (size_t i = 0; i < nRows; ++i)
                if (pRows[i].fDefault)
                    m_Tuning.GetOrCreateValue(group + pRows[i].pszName, *pRows[i].fDefault);
        for (size_t i = 0; i < nRows; ++i)
            if (pRows[i].pfnSet && i + pRows[i].nValues <= nRows)
            {
                std::vector<std::string> names;
                for (size_t k = 0; k < pRows[i].nValues; ++k)
                    names.push_back(group + pRows[i + k].pszName);
                Bind(names, pRows[i].pfnSet);
            }
    }

private:
    void Bind(const std::vector<std::string>& names, PondSetter pfnSet)
    {
        const auto call = [pCell = m_pCell, pfnSet](const float* pValues)
        {
            if (CWaterfallPond* pPond = *pCell)
                pfnSet(*pPond, pValues);
        };
        switch (names.size())
        {
        case 1: m_Tuning.Bind(names[0], [call](float x) { call(&x); }); break;
        case 2:
            m_Tuning.Bind(names[0], names[1], [call](float x, float y) { const float v[] = {x, y}; call(v); });
            break;
        case 3:
            m_Tuning.Bind(names[0], names[1], names[2],
                          [call](float x, float y, float z) { const float v[] = {x, y, z}; call(v); });
            break;
        case 4:
            m_Tuning.Bind(names[0], names[1], names[2], names[3], [call](float x, float y, float z, float w)
                          { const float v[] = {x, y, z, w}; call(v); });
            break;
        default: return;
        }
        // The reruns hold the tree, which outlives the pond's bindings.
        m_Reruns.push_back(
            [pTuning = &m_Tuning, names, call]
            {
                float values[4] = {};
                for (size_t k = 0; k < names.size(); ++k)
                    values[k] = *pTuning->GetValuePointer(names[k]);
                call(values);
            });
    }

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

    binder.BindRows(P + "Bump.TexCoord.", kBumpCoordinatesRows);
    binder.BindRows(P + (m_bLowQuality ? "Bump.Attenuation_LowQuality." : "Bump.Attenuation_HiQuality."),
                    kBumpAttenuationRows);
    if (m_bWithWaterFog)
        binder.BindRows("", kWaterFogRows);
    binder.BindRows(P, kWireframeRows);
    if (m_bSimpleDiffuse)
        binder.BindRows(P + "Diffuse.", kDiffuseRows);
    else
    {
        if (m_bRefractionEnabled)
            binder.BindRows(P + "Refraction.", kRefractionRows);
        else
            binder.BindRows(P + "Refraction.", kRefractionRows + kShadeColorRow, kShadeColorRows, false);
        binder.BindRows(P + "Reflection.", kReflectionRows);
        binder.BindRows(P + "ProjectionScale.", kProjectionScaleRows);
    }
    binder.BindRows(P, kClipPlaneRows);
}
