// A mesh reordered for the vertex cache draws the picture of its pack
// order, from its places in the shared buffers.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Graphics/SuiteDevice.h"
#include "MeshTestSupport.h"
#include "Scene/Geometry/Mesh.h"
#include "Support/TestPaths.h"

namespace
{
using namespace MeshTest;

constexpr UINT kSize = 128;
constexpr int kSide = 12;

// XYZ | DIFFUSE with a colour from the position, so that a vertex moved to
// the wrong place shows.
ScenePack::Mesh ColouredGrid()
{
    const IndexedMesh grid = Shuffled(Grid(kSide), 9);
    std::string bytes;
    for (const D3DXVECTOR3& p : grid.positions)
    {
        // A slight wave makes the faces' own order matter too.
        const float xyz[3] = {p.x + 0.3f * sinf(p.y), p.y + 0.3f * cosf(p.x * 1.7f), 0.5f};
        const uint32_t colour =
            D3DCOLOR_XRGB(int(p.x * 255 / kSide), int(p.y * 255 / kSide), (int(p.x + p.y) % 3) * 120);
        bytes.append(reinterpret_cast<const char*>(xyz), 12);
        bytes.append(reinterpret_cast<const char*>(&colour), 4);
    }
    return Message(D3DFVF_XYZ | D3DFVF_DIFFUSE, int(grid.positions.size()), bytes, int(grid.indices.size()),
                   IndexBytes(grid.indices));
}

class MeshDrawTest : public SuiteDevice<kSize, kSize>
{
protected:
    std::vector<uint32_t> Draw(Mesh& mesh)
    {
        IDirect3DDevice9* pDevice = m_pDevice;
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        D3DXMatrixOrthoOffCenterLH(&projection, -1.0f, float(kSide), -1.0f, float(kSide), 0.0f, 1.0f);
        pDevice->SetTransform(D3DTS_WORLD, &identity);
        pDevice->SetTransform(D3DTS_VIEW, &identity);
        pDevice->SetTransform(D3DTS_PROJECTION, &projection);
        pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
        pDevice->SetVertexShader(nullptr);
        pDevice->SetPixelShader(nullptr);
        pDevice->SetFVF(mesh.GetFVF());
        pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);

        CManagedVertexBuffer& vertices = *mesh.GetVertexBuffer();
        CManagedIndexBuffer& indices = *mesh.GetIndexBuffer();
        vertices.Update();
        indices.Update();
        EXPECT_NE(vertices.GetBuffer(), nullptr);
        EXPECT_NE(indices.GetBuffer(), nullptr);
        pDevice->BeginScene();
        pDevice->SetStreamSource(0, vertices.GetBuffer(), vertices.GetOffset(), mesh.GetStride());
        pDevice->SetIndices(indices.GetBuffer());
        EXPECT_EQ(pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh.GetVertexCount(),
                                                indices.GetOffset() / 2, mesh.GetTriangleCount()),
                  D3D_OK);
        pDevice->EndScene();
        pDevice->SetStreamSource(0, nullptr, 0, 0);
        pDevice->SetIndices(nullptr);
        return s_pDevice->ReadPixels();
    }
};
} // namespace

TEST_F(MeshDrawTest, ReorderedMeshDrawsThePackOrdersPicture)
{
    FakeScene scene;
    FakeOwner owner("Grid");
    Material material;
    scene.m_Materials["Stone"] = &material;
    const ScenePack::Mesh message = ColouredGrid();
    Mesh reordered(message, &scene, &owner, 0, true);
    Mesh packOrder(message, &scene, &owner, 1, false);
    ASSERT_NE(reordered.GetIndexData(), packOrder.GetIndexData());

    const std::vector<uint32_t> expected = Draw(packOrder);
    s_pDevice->SaveBackBuffer(TestPaths::Output("MeshPackOrder.png"));
    const std::vector<uint32_t> drawn = Draw(reordered);
    s_pDevice->SaveBackBuffer(TestPaths::Output("MeshReordered.png"));
    ASSERT_EQ(drawn.size(), expected.size());
    size_t nLit = 0, nDiffering = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        nLit += (expected[i] & 0xFFFFFF) != 0;
        nDiffering += !ColoursNear(drawn[i], expected[i], 2);
    }
    EXPECT_GT(nLit, drawn.size() / 2);
    EXPECT_EQ(nDiffering, 0u);
}
