#pragma once
// What billboard nodes turn toward. It is read while the tree is walked, as
// each billboard is updated, not once before the walk: the viewer can be a
// node of the same tree and move during the walk.

#include <d3dx9.h>

class BillboardViewer
{
public:
    // The viewer's world matrix as it stands; its last row is the position.
    virtual const D3DXMATRIX& GetViewerWorld() const = 0;
    // The up vector of the viewer's view as it stands: the view's second
    // column, with no update of the view.
    virtual D3DXVECTOR3 GetViewerUp() const = 0;
    // Brings the view up to date, then returns its up vector on the scene's
    // axes.
    virtual D3DXVECTOR3 UpdateViewerUp() = 0;

protected:
    ~BillboardViewer() = default;
};
