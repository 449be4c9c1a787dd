/*
 * Ties one map to the effect variables of a technique: Bind looks them up by role name and suffix,
 * and Apply writes the map's values to those it found. Only raw pointers are kept, so Bind must
 * run before Apply and again whenever the technique's variables are replaced.
 */
#include "Engine/Graphics/Effects/MapVariableGroup.h"

#include "Engine/Graphics/Effects/Map.h"
#include "Engine/Graphics/Effects/Technique.h"

namespace
{
// The order is fixed, because Apply addresses the variables by these positions.
constexpr const char* kSuffixes[MapVariableGroup::kVariableCount] = {
    "", "TexCoordIndex", "TransformMatrix", "TransformFlags", "AddressU", "AddressV",
};
} // namespace

void MapVariableGroup::Bind(Technique& technique, const std::string& roleName)
{
    m_nPresence = 0;
    for (int n = 0; n < kVariableCount; ++n)
    {
        const std::string name = roleName + kSuffixes[n];
        m_pVariables[n] = nullptr;
        if (technique.GetVariables().count(name) == 0)
            continue;
        // Bit n stands for suffix n: a technique with only the texture and the TransformMatrix
        // variable gives 1 + 4 = 5.
        m_nPresence |= 1u << n;
        m_pVariables[n] = technique.GetVariable(name).get();
    }
}

void MapVariableGroup::Apply(Map& map, bool bForce) const
{
    // HasChanged stays true while the frames animate or are pinned.
    if (!map.HasChanged() && !bForce)
        return;
    if (m_pVariables[0])
        m_pVariables[0]->SetTexture(map.GetTexture());
    if (m_pVariables[1])
        m_pVariables[1]->SetDword(map.GetTexCoordIndex());
    if (m_pVariables[2])
        m_pVariables[2]->SetMatrix(map.GetTransformMatrix());
    if (m_pVariables[3])
        m_pVariables[3]->SetDword(map.GetTransformFlags());
    if (m_pVariables[4])
        m_pVariables[4]->SetDword(static_cast<uint32_t>(map.GetAddressU()));
    if (m_pVariables[5])
        m_pVariables[5]->SetDword(static_cast<uint32_t>(map.GetAddressV()));
}
