-- Helpers of the set's meta effects.
--
-- Elements are written without a literal less-than sign: the raw effect file
-- must stay well-formed XML, since the effect manager reads its Name and
-- Condition with an XML parser before any Lua runs. Shaders are shader
-- model 3 assembly; a shader object hands out constant registers, literal
-- registers and samplers in order, and remembers the effect elements that
-- bind them. The vertex layout is the scene packs': position, normal and
-- two-float coordinate sets in stream 0, tangent and binormal (FLOAT4 each)
-- in stream 1.

Utils = {}

local LT, GT = string.char(60), string.char(62)

-- ' Name="Value"' for each pair of a flat list, in the list's order.
local function Attributes(list)
    local text = ""
    for i = 1, #(list or {}), 2 do
        text = text .. " " .. list[i] .. "=\"" .. tostring(list[i + 1]) .. "\""
    end
    return text
end

function Utils.Open(name, attributes)
    return LT .. name .. Attributes(attributes) .. GT
end

function Utils.Close(name)
    return LT .. "/" .. name .. GT
end

function Utils.Element(name, attributes)
    return LT .. name .. Attributes(attributes) .. "/" .. GT
end

function Utils.Wrap(name, text, attributes)
    return Utils.Open(name, attributes) .. text .. Utils.Close(name)
end

function Utils.RenderState(state, value)
    return Utils.Element("RenderState", {"State", state, "Value", value}) .. "\n"
end

-- A number as the assembler reads it: plain decimals, never an exponent.
function Utils.Number(x)
    if x == math.floor(x) then
        return string.format("%d", x)
    end
    local text = string.format("%.9f", x)
    text = string.gsub(text, "0+$", "")
    return text
end

-- Registers of one file handed out in order from the first.
function Utils.Registers(prefix, first)
    local registers = {prefix = prefix, next = first or 0}
    function registers:Take(count)
        local index = self.next
        self.next = index + (count or 1)
        return index
    end
    return registers
end

-- The register i places after a register ("c4", 2 gives "c6").
function Utils.Offset(register, i)
    return string.sub(register, 1, 1) .. (tonumber(string.sub(register, 2)) + i)
end

-- Constant takes an argument named type.
local typeOf = type

-- Constant types and the registers one element takes.
local kConstantSize = {Float4 = 1, Matrix = 4, Float4Array = 1}

-- A shader of the profile "vs_3_0" or "ps_3_0".
function Utils.Shader(profile)
    local shader = {
        profile = profile,
        vertex = string.sub(profile, 1, 2) == "vs",
        constants = Utils.Registers("c", 0),
        samplers = Utils.Registers("s", 0),
        temps = Utils.Registers("r", 0),
        named = {},
        elements = {},
        stages = {},
        defs = {},
        dcls = {},
        lines = {},
    }

    -- The register of an effect variable ("c4"); asked again, the same one.
    -- Arrays take count registers and are indexed as c4[i] by the caller.
    -- A tuned constant names its tuning variable in params (every component),
    -- or one per component in a list of up to four names.
    function shader:Constant(variable, type, count, params)
        type = type or "Float4"
        if self.named[variable] then
            return self.named[variable]
        end
        local size = (kConstantSize[type] or 1) * (count or 1)
        local register = "c" .. self.constants:Take(size)
        local element = self.vertex and "VertexShaderConstant" or "PixelShaderConstant"
        local attributes = {"Register", string.sub(register, 2), "Type", type, "Value", "Variable:" .. variable}
        if count then
            attributes[#attributes + 1] = "ArraySize"
            attributes[#attributes + 1] = count
        end
        if typeOf(params) == "table" then
            -- One tuning variable per component, x to w.
            for i, name in ipairs(params) do
                attributes[#attributes + 1] = "Param" .. string.sub("XYZW", i, i)
                attributes[#attributes + 1] = name
            end
        elseif params then
            attributes[#attributes + 1] = "Params"
            attributes[#attributes + 1] = params
        end
        self.elements[#self.elements + 1] = Utils.Element(element, attributes)
        self.named[variable] = register
        return register
    end

    -- A register holding four literal numbers.
    function shader:Def(x, y, z, w)
        local register = "c" .. self.constants:Take(1)
        self.defs[#self.defs + 1] =
            "def " .. register .. ", " .. Utils.Number(x) .. ", " .. Utils.Number(y) .. ", " .. Utils.Number(z) .. ", " ..
            Utils.Number(w)
        return register
    end

    -- A temporary register; the shader never gives it out again.
    function shader:Temp()
        return "r" .. self.temps:Take(1)
    end

    -- A sampler of kind "2d" or "cube" reading the texture variable, with
    -- its stage's sampler states (a flat list of State, Value pairs).
    function shader:Sampler(kind, variable, states)
        local index = self.samplers:Take(1)
        local text = Utils.Element("Texture", {"Value", "Variable:" .. variable})
        for i = 1, #(states or {}), 2 do
            text = text .. Utils.Element("SamplerState", {"State", states[i], "Value", states[i + 1]})
        end
        self.stages[#self.stages + 1] = Utils.Wrap("Stage", text)
        self.dcls[#self.dcls + 1] = "dcl_" .. kind .. " s" .. index
        return "s" .. index
    end

    function shader:Dcl(line)
        self.dcls[#self.dcls + 1] = line
    end

    -- Instruction lines, one argument each.
    function shader:Op(...)
        for _, line in ipairs({...}) do
            self.lines[#self.lines + 1] = line
        end
    end

    function shader:Code()
        local text = self.profile .. "\n"
        for _, list in ipairs({self.defs, self.dcls, self.lines}) do
            for _, line in ipairs(list) do
                text = text .. line .. "\n"
            end
        end
        return text
    end

    -- The constant elements of the pass.
    function shader:Elements()
        return table.concat(self.elements, "\n") .. "\n"
    end

    -- The stage elements that bind the samplers, in sampler order.
    function shader:Stages()
        return table.concat(self.stages, "\n") .. "\n"
    end
    return shader
end

-- The interpolated values between a vertex and a pixel shader: value k is
-- the vertex shader's output o(k + 1) (o0 is the position) and the pixel
-- shader's input vk, both as texture coordinate k.
function Utils.Link(vs, ps)
    local link = {count = 0, vs = vs, ps = ps}
    vs:Dcl("dcl_position o0")
    -- Returns the vertex shader's register and the pixel shader's.
    function link:Value(mask)
        local index = self.count
        self.count = index + 1
        self.vs:Dcl("dcl_texcoord" .. index .. " o" .. (index + 1) .. (mask or ""))
        self.ps:Dcl("dcl_texcoord" .. index .. " v" .. index .. (mask or ""))
        return "o" .. (index + 1), "v" .. index
    end
    return link
end

-- Vertex shader input registers of the packs' layout: v0 position, v1
-- normal, v2 + n coordinate set n, v6 tangent, v7 binormal.
Utils.kPosition = "v0"
Utils.kNormal = "v1"
Utils.kTangent = "v6"
Utils.kBinormal = "v7"

function Utils.InputPosition(vs)
    vs:Dcl("dcl_position v0")
    return "v0"
end

function Utils.InputNormal(vs)
    vs:Dcl("dcl_normal v1")
    return "v1"
end

-- The register of coordinate set n, declared once per shader.
function Utils.InputTexCoord(vs, set)
    vs.texcoords = vs.texcoords or {}
    local register = "v" .. (2 + set)
    if not vs.texcoords[set] then
        vs.texcoords[set] = true
        vs:Dcl("dcl_texcoord" .. set .. " " .. register)
    end
    return register
end

function Utils.InputTangentFrame(vs)
    vs:Dcl("dcl_tangent v6")
    vs:Dcl("dcl_binormal v7")
    return "v6", "v7"
end

-- The Declaration element for coordinate sets 0 to setCount - 1 and, when
-- asked, the tangent stream. Every earlier set is listed so that the
-- offsets match the packs' vertices. With colour, the pack's layout with a
-- vertex colour between the normal and the coordinate sets (in v8).
function Utils.Declaration(setCount, tangents, colour)
    local function Register(number, type, semantics)
        return Utils.Element("Register", {"Number", number, "Type", type, "Semantics", semantics})
    end
    local stream = Register(0, "Float3", "Position") .. Register(1, "Float3", "Normal")
    if colour then
        stream = stream .. Register(8, "Color", "Color")
    end
    for set = 0, setCount - 1 do
        stream = stream .. Register(2 + set, "Float2", "TexCoord")
    end
    local text = Utils.Wrap("Stream", stream)
    if tangents then
        text = text .. Utils.Wrap("Stream", Register(6, "Float4", "Tangent") .. Register(7, "Float4", "Binormal"))
    end
    return Utils.Wrap("Declaration", text)
end

-- A coordinate set index as the maps give it: the set, or 0 for the flags
-- of generated coordinates and anything out of range.
function Utils.CoordinateSet(index)
    index = math.floor(tonumber(index) or 0)
    if index < 0 or index > 3 then
        return 0
    end
    return index
end

-- The vertex and pixel shader elements of a pass; colour as for
-- Utils.Declaration.
function Utils.Shaders(vs, ps, setCount, tangents, colour)
    return Utils.Wrap("VertexShader", Utils.Declaration(setCount, tangents, colour) .. Utils.Wrap("Code", vs:Code())) ..
        "\n" ..
        vs:Elements() ..
        Utils.Wrap("PixelShader", Utils.Wrap("Code", ps:Code())) .. "\n" .. ps:Elements() .. ps:Stages()
end

-- The sampler of a material's map, with the map's address modes.
function Utils.MapSampler(ps, kind, role)
    return ps:Sampler(kind, role, {"AddressU", "Variable:" .. role .. "AddressU", "AddressV",
        "Variable:" .. role .. "AddressV", "MinFilter", "Linear", "MagFilter", "Linear", "MipFilter", "Linear"})
end

-- The states every pass of the set begins with: the alpha test against the
-- material's reference, and no device fog (the shaders draw the height fog).
function Utils.CommonStates()
    return Utils.RenderState("AlphaTestEnable", "True") .. Utils.RenderState("AlphaFunc", "GreaterEqual") ..
        Utils.RenderState("FogEnable", "False")
end

-- A technique of one pass.
function Utils.Technique(name, passBody)
    return Utils.Open("Technique") .. Utils.Wrap("Name", name) .. "\n" .. Utils.Wrap("Pass", "\n" .. passBody) ..
        "\n" .. Utils.Close("Technique") .. "\n"
end
