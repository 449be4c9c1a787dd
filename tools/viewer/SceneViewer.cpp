// SceneViewer: draws scene packs with the renderer's engine.
//
//   SceneViewer.exe PACK... [/camera=NAME] [/TESTINGMODE=shots,first,interval]
//
// Packs load in the order given into one scene; the first camera of the
// first pack that has one is used unless /camera names another. The log is
// "SceneViewer.log" in the current folder; the testing mode saves its
// screenshots there ("SceneViewer01.jpg") and ends. Escape ends a run.

#include "SceneViewerApp.h"

#include "Engine/Utils/Log.h"

int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE, LPSTR pszCommandLine, int)
{
    g_Log.Open("SceneViewer.log", "w");
    int nExitCode = 1;
    {
        CSceneViewerApp app(pszCommandLine);
        if (SUCCEEDED(app.Create(hInstance)))
            nExitCode = app.Run();
        app.ReleaseAtExit();
    }
    g_Log.Close();
    return nExitCode;
}
