/*
 * Copies the records ReadMorphVertices finds in a pack mesh into D3DX vectors, one for one and in
 * order.
 */
#include "Scene/Geometry/SoftwareMesh.h"

#include "Scene/Geometry/MorphVertices.h"

SoftwareMesh::SoftwareMesh(const ScenePack::Mesh& message)
{
    const std::vector<MorphVertex> vertices = ReadMorphVertices(message);
    m_Vertices.reserve(vertices.size());
    for (const MorphVertex& vertex : vertices)
        m_Vertices.push_back(Vertex{D3DXVECTOR3(vertex.position), D3DXVECTOR3(vertex.normal)});
}
