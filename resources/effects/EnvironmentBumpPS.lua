-- Pixel shader parts of the reflecting effects (ps_3_0): the environment
-- cube read along the reflected view vector, masked by the grey of the
-- EnvironmentAlpha map and added to the colour.

EnvironmentBumpPS = {}

-- Adds cube × mask to colour.rgb; reflection is in cube axes.
function EnvironmentBumpPS.Add(ps, colour, cube, reflection, maskSampler, maskTexcoord)
    local reflected, mask = ps:Temp(), ps:Temp()
    local grey = ps:Def(0.299, 0.587, 0.114, 0)
    ps:Op("texld " .. reflected .. ", " .. reflection .. ", " .. cube,
        "texld " .. mask .. ", " .. maskTexcoord .. ", " .. maskSampler,
        "dp3 " .. mask .. ".x, " .. mask .. ", " .. grey,
        "mad " .. colour .. ".xyz, " .. reflected .. ", " .. mask .. ".x, " .. colour)
end

-- The reflected view vector of a bumped surface: the bump map's normal
-- taken through the interpolated tangent frame (tangent, binormal, normal,
-- all in cube axes) and the vector to the eye reflected about it.
function EnvironmentBumpPS.BumpedReflection(ps, normal, tangent, binormal, surfaceNormal, toEye)
    local n, v, scale = ps:Temp(), ps:Temp(), ps:Temp()
    ps:Op("mul " .. n .. ".xyz, " .. tangent .. ", " .. normal .. ".x",
        "mad " .. n .. ".xyz, " .. binormal .. ", " .. normal .. ".y, " .. n,
        "mad " .. n .. ".xyz, " .. surfaceNormal .. ", " .. normal .. ".z, " .. n,
        "nrm " .. n .. ".xyz, " .. n,
        "nrm " .. v .. ".xyz, " .. toEye,
        "dp3 " .. scale .. ".x, " .. n .. ", " .. v,
        "add " .. scale .. ".x, " .. scale .. ".x, " .. scale .. ".x",
        "mad " .. n .. ".xyz, " .. n .. ", " .. scale .. ".x, -" .. v)
    return n
end
