#pragma once
// The in-memory form of one effect description: techniques of passes, and
// the texture maps a material must have for the effect to suit it.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Graphics/Effects/LuaVariableTable.h"
#include "Engine/Graphics/Effects/Technique.h"

class CLuaMetaText;

class Effect
{
public:
    using Condition = std::pair<std::string, std::string>; // texture, type

    Effect();
    // A copy has its own meta text.
    Effect(const Effect& other);
    Effect& operator=(const Effect& other);
    ~Effect();

    // Stores a copy that carries the effect's name.
    void AddTechnique(const Technique& technique);
    void AddCondition(const std::string& texture, const std::string& type = std::string());
    std::vector<std::string> GetConditionTextures() const;
    const std::vector<Condition>& GetConditions() const { return m_Conditions; }
    void ClearConditions() { m_Conditions.clear(); }
    void ClearTechniques() { m_Techniques.clear(); }
    // As many names as conditions, and every condition's texture among them
    // as often as the conditions name it.
    bool MatchesTextures(const std::vector<std::string>& textures) const;

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetFileName() const { return m_FileName; }
    void SetFileName(const std::string& name) { m_FileName = name; }
    int GetTechniqueCount() const { return static_cast<int>(m_Techniques.size()); }
    Technique& GetTechnique(int nIndex) { return m_Techniques[nIndex]; }
    const Technique& GetTechnique(int nIndex) const { return m_Techniques[nIndex]; }
    bool IsMetaEffect() const { return m_bMeta; }
    bool IsCompiled() const { return m_bCompiled; }
    CLuaMetaText& GetMetaText() { return *m_pMetaText; }
    const CLuaMetaText& GetMetaText() const { return *m_pMetaText; }

    // Takes the text as the meta text's source. With "<lua>" blocks the
    // effect becomes a meta effect: name, techniques and conditions are
    // dropped and the one-line "Name" and "Condition" blocks read; true.
    // Without blocks nothing else changes; false.
    bool SetMetaText(const char* pText, size_t nLength);
    // Reads the first one-line block of that name from the source.
    void ParseMetaBlock(const std::string& name);
    // Reads the generated text into techniques and conditions, logging the
    // loader's messages; compiled from then on, whatever the loader said.
    void CompileMeta();
    void MarkNotCompiled() { m_bCompiled = false; }

    // The first technique whose every pass the device validates, each in a
    // save scope; a technique without passes at once. When none does, logs
    // and gives the program's one empty technique.
    Technique& FindValidTechnique();
    // Parses the text as XML and loads it; false when either fails (what was
    // read before a fault stays). The loader's messages are the caller's to
    // report, given when asked for.
    bool LoadFromText(const std::string& text, std::vector<std::string>* pMessages = nullptr);

    // The program's one empty technique.
    static Technique& EmptyTechnique();

protected:
    std::vector<Technique> m_Techniques;
    std::string m_Name;
    std::vector<Condition> m_Conditions;
    // Never null; held apart so that the Lua host stays inside Graphics.
    std::unique_ptr<CLuaMetaText> m_pMetaText;
    bool m_bMeta = false;
    bool m_bCompiled = false;
    std::string m_FileName;
};

using EffectPtr = std::shared_ptr<Effect>;

// For a meta effect whose text needs no switches: updates the text (with an
// empty table when none is given) unless it is up to date, then compiles.
void MakeMetaEffectWithoutStaticVariables(Effect* pEffect, const LuaVariableTable* pVariables);
