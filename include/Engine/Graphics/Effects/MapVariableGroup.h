#pragma once
// The six per-map variables a technique may declare for one map role: the
// texture, its coordinate index, its texture transform, its transform flags
// and its two address modes, named after the role ("Bump",
// "BumpTexCoordIndex", ...).

#include <cstdint>
#include <string>

class EffectVariable;
class Map;
class Technique;

class MapVariableGroup
{
public:
    static constexpr int kVariableCount = 6;

    // Takes the names the technique declares; never creates one.
    void Bind(Technique& technique, const std::string& roleName);
    // Writes the declared variables from the map. Unforced, a map whose
    // texture cannot change on its own is written only when it changed.
    void Apply(Map& map, bool bForce) const;
    // Bit n: the technique declares variable n.
    uint32_t GetPresence() const { return m_nPresence; }

private:
    EffectVariable* m_pVariables[kVariableCount] = {}; // the technique's
    uint32_t m_nPresence = 0;
};
