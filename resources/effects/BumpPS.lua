-- Pixel shader parts of the bump-lit effects (ps_3_0), built on a Utils
-- shader. Bump maps hold tangent-space normals as colours: (0.5, 0.5, 1)
-- is the surface's own normal.

BumpPS = {}

-- The normal read from the bump map at the coordinates, unpacked and
-- normalised; returns its register.
function BumpPS.Normal(ps, sampler, texcoord)
    local normal = ps:Temp()
    local unpack = ps:Def(2, -1, 0, 0)
    ps:Op("texld " .. normal .. ", " .. texcoord .. ", " .. sampler,
        "mad " .. normal .. ".xyz, " .. normal .. ", " .. unpack .. ".x, " .. unpack .. ".y",
        "nrm " .. normal .. ".xyz, " .. normal)
    return normal
end

-- One light pass: into colour.rgb the texel times the pass's light and
-- material diffuse, N·L and the attenuation. toLight holds the vector to
-- the light in tangent space and the attenuation in w.
function BumpPS.LightPass(ps, colour, texel, normal, toLight)
    local direction = ps:Temp()
    ps:Op("nrm " .. direction .. ".xyz, " .. toLight,
        "dp3_sat " .. direction .. ".w, " .. normal .. ", " .. direction,
        "mul " .. direction .. ".w, " .. direction .. ".w, " .. toLight .. ".w",
        "mul " .. colour .. ".xyz, " .. texel .. ", " .. ps:Constant("LightMaterialDiffuse"),
        "mul " .. colour .. ".xyz, " .. colour .. ", " .. direction .. ".w",
        "mov " .. colour .. ".w, " .. texel .. ".w")
end
