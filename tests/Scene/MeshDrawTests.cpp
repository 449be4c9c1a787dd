// A mesh reordered for the vertex cache draws the picture of its pack
// order, from its places in the shared buffers.

#include <gtest/gtest.h>

#include <d3dx9.h>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Graphics/Effects/Material.h"
#include "Engine/Utils/ComPtr.h"
#include "Support/SuiteDevice.h"
#include "MeshTestSupport.h"
#include "Engine/Scene/Geometry/Mesh.h"
#include "Support/TestPaths.h"

namespace
{
using namespace MeshTest;

// The picture is 128 pixels a side for a view 13 units wide, so one grid cell covers nearly 10
// pixels.
constexpr UINT kSize = 128;
constexpr int kSide = 12;

// XYZ | DIFFUSE with a colour from the position, so that a vertex moved to
// the wrong place shows.
ScenePack::Mesh ColouredGrid()
{
    // The faces are shuffled so that the pack order is a poor one and the reorder has something to
    // change.
    const IndexedMesh grid = Shuffled(Grid(kSide), 9);
    std::string bytes;
    for (const D3DXVECTOR3& p : grid.positions)
    {
        // A slight wave makes the faces' own order matter too.
        const float xyz[3] = {p.x + 0.3f * sinf(p.y), p.y + 0.3f * cosf(p.x * 1.7f), 0.5f};
        // Worked out from the flat grid position, before the wave. Vertex (5, 7) gets red 106,
        // green 148 and blue 0, as 12 % 3 is 0. Neighbours along x or y differ in blue by at least
        // 120.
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
    // Draws through the fixed pipeline straight on the device, with every state the picture
    // depends on set here, so that two calls differ only in the mesh. Returns the pixels as a
    // copy, which outlives the next Clear.
    std::vector<uint32_t> Draw(Mesh& mesh)
    {
        IDirect3DDevice9* pDevice = m_pDevice;
        D3DXMATRIX identity, projection;
        D3DXMatrixIdentity(&identity);
        // The view runs from -1 to 12 on both axes. The grid covers 0 to 11 and the wave adds at
        // most 0.3, so no vertex is clipped; z = 0.5 lies midway between the near and far planes.
        D3DXMatrixOrthoOffCenterLH(&projection, -1.0f, float(kSide), -1.0f, float(kSide), 0.0f, 1.0f);
        pDevice->SetTransform(D3DTS_WORLD, &identity);
        pDevice->SetTransform(D3DTS_VIEW, &identity);
        pDevice->SetTransform(D3DTS_PROJECTION, &projection);
        // With lighting off the vertex colours reach the picture unchanged, and no normals are
        // needed.
        pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
        pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
        pDevice->SetVertexShader(nullptr);
        pDevice->SetPixelShader(nullptr);
        pDevice->SetFVF(mesh.GetFVF());
        pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);

        CManagedVertexBuffer& vertices = *mesh.GetVertexBuffer();
        CManagedIndexBuffer& indices = *mesh.GetIndexBuffer();
        // Both pieces are uploaded before their buffers and offsets are read, since those say
        // where in the shared buffers the mesh lies.
        vertices.Update();
        indices.Update();
        EXPECT_NE(vertices.GetBuffer(), nullptr);
        EXPECT_NE(indices.GetBuffer(), nullptr);
        pDevice->BeginScene();
        pDevice->SetStreamSource(0, vertices.GetBuffer(), vertices.GetOffset(), mesh.GetStride());
        pDevice->SetIndices(indices.GetBuffer());
        // The vertex offset went into SetStreamSource in bytes, so the base vertex stays 0. The
        // index offset can only be passed as a start index: 120 bytes of 16-bit indices mean index
        // 60.
        EXPECT_EQ(pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh.GetVertexCount(),
                                                indices.GetOffset() / 2, mesh.GetTriangleCount()),
                  D3D_OK);
        pDevice->EndScene();
        // The device holds references to bound buffers; unbinding them lets the buffers go when
        // their owners do.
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
    // nLit guards against two black pictures that would agree with each other. Of the 16384 pixels
    // more than 8192 must be lit, and the grid covers about 72 percent of the view.
    size_t nLit = 0, nDiffering = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
    {
        nLit += (expected[i] & 0xFFFFFF) != 0;
        nDiffering += !ColoursNear(drawn[i], expected[i], 2);
    }
    EXPECT_GT(nLit, drawn.size() / 2);
    EXPECT_EQ(nDiffering, 0u);
}

TEST_F(MeshDrawTest, TangentFramesReachTheShaderFromStreamOne)
{
    FakeScene scene;
    FakeOwner owner("Quad");
    Material material;
    scene.m_Materials["Stone"] = &material;
    std::vector<TexturedVertex> vertices = MirroredQuad();
    // Stretches the quad from 0 to 1 onto -1 to 1. The shader copies positions without a matrix,
    // so these are clip coordinates and the quad fills the target.
    for (TexturedVertex& v : vertices)
        v.position = D3DXVECTOR3(v.position.x * 2 - 1, v.position.y * 2 - 1, 0.5f);
    Mesh mesh(TexturedMessage(vertices, kQuadIndices), &scene, &owner, 0, false);
    // Comes before any count or buffer is read, because making the frames can add vertices.
    ASSERT_TRUE(mesh.EnsureTangents());

    // The position-less format is made as it is.
    CManagedVertexBuffer& tangents = *mesh.GetTangentBuffer();
    tangents.Update();
    ASSERT_NE(tangents.GetBuffer(), nullptr);
    D3DVERTEXBUFFER_DESC desc;
    ASSERT_EQ(tangents.GetBuffer()->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.FVF, kTangentFrameFVF);
    // At least, not exactly: the buffer may be shared and hold more than this mesh's 32 bytes per
    // vertex.
    EXPECT_GE(desc.Size, 32u * mesh.GetVertexCount());

    // The colour is the tangent: +x on the lower right face, -x on the
    // upper left one.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                                          {1, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
                                          D3DDECL_END()};
    // The shader writes tangent × 0.5 + 0.5. A tangent of (1, 0, 0) becomes (1, 0.5, 0.5), or
    // FF8080, and (-1, 0, 0) becomes 008080.
    const char kShader[] = "vs_1_1\ndcl_position v0\ndcl_tangent v1\ndef c0, 0.5, 0.5, 0.5, 0.5\n"
                           "mov oPos, v0\nmad oD0, v1, c0, c0\n";
    ComPtr<ID3DXBuffer> pCode;
    // The size leaves out the string's closing zero.
    ASSERT_EQ(
        D3DXAssembleShader(kShader, UINT(sizeof(kShader) - 1), nullptr, nullptr, 0, pCode.GetAddressOf(), nullptr),
        D3D_OK);
    ComPtr<IDirect3DVertexShader9> pShader;
    ComPtr<IDirect3DVertexDeclaration9> pDeclaration;
    ASSERT_EQ(
        m_pDevice->CreateVertexShader(static_cast<const DWORD*>(pCode->GetBufferPointer()), pShader.GetAddressOf()),
        D3D_OK);
    ASSERT_EQ(m_pDevice->CreateVertexDeclaration(elements, pDeclaration.GetAddressOf()), D3D_OK);

    CManagedVertexBuffer& positions = *mesh.GetVertexBuffer();
    CManagedIndexBuffer& indices = *mesh.GetIndexBuffer();
    positions.Update();
    indices.Update();
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetPixelShader(nullptr);
    m_pDevice->SetVertexShader(pShader.Get());
    m_pDevice->SetVertexDeclaration(pDeclaration.Get());
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_XRGB(0, 0, 0), 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetStreamSource(0, positions.GetBuffer(), positions.GetOffset(), mesh.GetStride());
    // One index fetches from both streams, so the tangent buffer must hold one frame per vertex in
    // the order of the positions. Each stream has its own offset and stride.
    m_pDevice->SetStreamSource(1, tangents.GetBuffer(), tangents.GetOffset(), sizeof(TangentFrame));
    m_pDevice->SetIndices(indices.GetBuffer());
    EXPECT_EQ(m_pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, mesh.GetVertexCount(), indices.GetOffset() / 2,
                                              mesh.GetTriangleCount()),
              D3D_OK);
    m_pDevice->EndScene();
    for (UINT nStream : {0u, 1u})
        m_pDevice->SetStreamSource(nStream, nullptr, 0, 0);
    m_pDevice->SetIndices(nullptr);
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetVertexDeclaration(nullptr);

    const std::vector<uint32_t> pixels = s_pDevice->ReadPixels();
    s_pDevice->SaveBackBuffer(TestPaths::Output("MeshTangentFrames.png"));
    ASSERT_FALSE(pixels.empty());
    // Rows run top down: (96, 96) lies below the diagonal's left end.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 96, 96), 0xFF8080, 3))
        << std::hex << s_pDevice->PixelAt(pixels, 96, 96);
    // Pixel (32, 32) is in the upper left quarter. Its missing red is what tells the mirrored face
    // from the other one, as green and blue are the same on both.
    EXPECT_TRUE(ColoursNear(s_pDevice->PixelAt(pixels, 32, 32), 0x008080, 3))
        << std::hex << s_pDevice->PixelAt(pixels, 32, 32);
}
