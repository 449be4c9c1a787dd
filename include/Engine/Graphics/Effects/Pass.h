#pragma once
// Everything one draw needs from the device: states, textures, transforms,
// shader constants and shaders, each value read through a shared effect
// variable when the pass is applied.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/Utils/ComPtr.h"
#include "Engine/Graphics/Effects/EffectVariable.h"

using EffectVariablePtr = std::shared_ptr<EffectVariable>;

enum ShaderConstantType : int32_t
{
    kShaderConstantFloat4 = 0,
    kShaderConstantMatrix = 1,
    kShaderConstantMatrixArray = 2,
    kShaderConstantMatrixArray4x3 = 3,
    kShaderConstantFloat4Array = 4,
};

enum VertexComponent : uint32_t
{
    kComponentPosition = 0,
    kComponentNormal = 1,
    kComponentTexCoord = 2,
    kComponentTangent = 3,
    kComponentBinormal = 4,
};

// A technique's variables with the tuning names that drive their four
// vector components.
struct TechniqueVariable
{
    EffectVariablePtr pVariable;
    std::string ParamX;
    std::string ParamY;
    std::string ParamZ;
    std::string ParamW;
};
using TechniqueVariableTable = std::unordered_map<std::string, TechniqueVariable>;

class Pass
{
public:
    // Without a variable the literal value goes into a private one.
    void AddTextureStageState(uint32_t nStage, D3DTEXTURESTAGESTATETYPE type, uint32_t nValue,
                              const EffectVariablePtr& pVariable = nullptr);
    void AddSamplerState(uint32_t nSampler, D3DSAMPLERSTATETYPE type, uint32_t nValue,
                         const EffectVariablePtr& pVariable = nullptr);
    void AddRenderState(D3DRENDERSTATETYPE state, uint32_t nValue, const EffectVariablePtr& pVariable = nullptr);
    void AddTexture(uint32_t nStage, const EffectVariablePtr& pVariable = nullptr);
    void AddTransform(D3DTRANSFORMSTATETYPE transform, const EffectVariablePtr& pVariable = nullptr);
    // A literal value (bLiteral) is copied into a private variable and
    // counts 0 elements; otherwise the entry shares the variable.
    void AddPixelShaderConstant(uint32_t nRegister, ShaderConstantType type, const EffectVariablePtr& pVariable,
                                uint32_t nCount, bool bLiteral = false);
    void AddVertexShaderConstant(uint32_t nRegister, ShaderConstantType type, const EffectVariablePtr& pVariable,
                                 uint32_t nCount, bool bLiteral = false);
    // Without a selector variable the choice is always taken.
    void AddPixelShader(IDirect3DPixelShader9* pShader, uint32_t nSelectorValue,
                        const EffectVariablePtr& pSelector = nullptr);
    void AddVertexShader(IDirect3DVertexShader9* pShader, IDirect3DVertexDeclaration9* pDeclaration,
                         uint32_t nSelectorValue, const EffectVariablePtr& pSelector = nullptr);
    // Names outside Position, Normal, TexCoord, Tangent, Binormal set
    // Position.
    void AddNeededComponents(const std::vector<std::string>& names);
    bool NeedsTangents() const { return (m_nNeededComponents & (1u << kComponentTangent)) != 0; }
    uint32_t GetNeededComponents() const { return m_nNeededComponents; }
    void Clear();

    // Sets the pass on the device of the program's state cache: states and
    // transforms through the cache, textures, constants and shaders
    // directly. Never allocates.
    void Apply() const;
    // Every entry whose variable's name is in the table shares the table's
    // variable from now on.
    void RebindVariables(const TechniqueVariableTable& table);

    // For inspection by tools and tests.
    struct StageStateEntry
    {
        uint32_t nStage;
        uint32_t nType;
        EffectVariablePtr pVariable;
    };
    struct RenderStateEntry
    {
        D3DRENDERSTATETYPE state;
        EffectVariablePtr pVariable;
    };
    struct TextureEntry
    {
        uint32_t nStage;
        EffectVariablePtr pVariable;
    };
    struct TransformEntry
    {
        D3DTRANSFORMSTATETYPE transform;
        EffectVariablePtr pVariable;
    };
    struct PixelShaderChoice
    {
        uint32_t nSelectorValue;
        EffectVariablePtr pSelector;
        ComPtr<IDirect3DPixelShader9> pShader;
    };
    struct VertexShaderChoice
    {
        uint32_t nSelectorValue;
        EffectVariablePtr pSelector;
        ComPtr<IDirect3DVertexShader9> pShader;
        ComPtr<IDirect3DVertexDeclaration9> pDeclaration;
    };
    struct ConstantEntry
    {
        uint32_t nRegister;
        ShaderConstantType type;
        EffectVariablePtr pVariable;
        uint32_t nCount;
    };

    const std::vector<StageStateEntry>& GetTextureStageStates() const { return m_TextureStageStates; }
    const std::vector<StageStateEntry>& GetSamplerStates() const { return m_SamplerStates; }
    const std::vector<RenderStateEntry>& GetRenderStates() const { return m_RenderStates; }
    const std::vector<TextureEntry>& GetTextures() const { return m_Textures; }
    const std::vector<TransformEntry>& GetTransforms() const { return m_Transforms; }
    const std::vector<PixelShaderChoice>& GetPixelShaders() const { return m_PixelShaders; }
    const std::vector<VertexShaderChoice>& GetVertexShaders() const { return m_VertexShaders; }
    const std::vector<ConstantEntry>& GetPixelShaderConstants() const { return m_PixelConstants; }
    const std::vector<ConstantEntry>& GetVertexShaderConstants() const { return m_VertexConstants; }

private:
    std::vector<StageStateEntry> m_TextureStageStates;
    std::vector<StageStateEntry> m_SamplerStates;
    std::vector<RenderStateEntry> m_RenderStates;
    std::vector<TextureEntry> m_Textures;
    std::vector<TransformEntry> m_Transforms;
    std::vector<PixelShaderChoice> m_PixelShaders;
    std::vector<VertexShaderChoice> m_VertexShaders;
    std::vector<ConstantEntry> m_PixelConstants;
    std::vector<ConstantEntry> m_VertexConstants;
    uint32_t m_nNeededComponents = 0;
};
