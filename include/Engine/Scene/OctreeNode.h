#pragma once
// A cube cell of a triangle octree over a mesh's object-space positions.

#include <array>
#include <cstdint>
#include <vector>

#include <d3dx9math.h>

using TriangleCorners = std::array<uint32_t, 3>;

class OctreeNode
{
public:
    // A triangle listed in a leaf: its vertex indices and its place in the
    // list the tree was built from.
    struct Entry
    {
        TriangleCorners corners;
        uint32_t triangle;
    };

    // Cells deeper than this are always leaves.
    static constexpr unsigned kMaxDepth = 6;

    // The cell of edge `edge` centred on `centre` over the triangles (indices
    // into `positions`) that meet it. A cell meeting fewer than two, or at
    // kMaxDepth, is a leaf listing them; any other gets eight children of
    // half the edge. Triangles with a non-finite or missing corner are left
    // out; a cell whose edge is not finite and positive holds nothing.
    static OctreeNode Build(const D3DXVECTOR3& centre, float edge, const std::vector<TriangleCorners>& triangles,
                            const std::vector<D3DXVECTOR3>& positions, unsigned depth = 0);

    // The hit nearest to the origin along the ray (t >= 0) among the listed
    // triangles, and that triangle's place; equal distances go to the lower
    // place. False, with the outputs untouched, when the ray hits none.
    bool Intersect(const D3DXVECTOR3& origin, const D3DXVECTOR3& direction, const std::vector<D3DXVECTOR3>& positions,
                   D3DXVECTOR3& point, uint32_t* pTriangle = nullptr) const;

    // The twelve edges of every cell that lists triangles, corners under the
    // matrix, in opaque white on the debug overlay.
    void Draw(const D3DXMATRIX& matrix) const;

    // Neither triangles nor children.
    bool IsEmpty() const { return m_Triangles.empty() && m_Children.empty(); }
    const D3DXVECTOR3& GetCentre() const { return m_Centre; }
    float GetEdge() const { return m_Edge; }
    const std::vector<Entry>& GetTriangles() const { return m_Triangles; }
    const std::vector<OctreeNode>& GetChildren() const { return m_Children; }

private:
    static OctreeNode BuildCell(const D3DXVECTOR3& centre, float edge, const std::vector<Entry>& candidates,
                                const std::vector<D3DXVECTOR3>& positions, unsigned depth);

    std::vector<Entry> m_Triangles;     // empty in interior cells
    std::vector<OctreeNode> m_Children; // none in a leaf, else eight
    D3DXVECTOR3 m_Centre{0.0f, 0.0f, 0.0f};
    float m_Edge = 0.0f;
};
