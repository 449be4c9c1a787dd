// Figures for drawing the render queue: a frame's cost per part split into
// keys, sort and draw, and what reaches the device per part, including any
// call that sets what the device already holds.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "Engine/Graphics/DeviceStateCache.h"
#include "Engine/Scene/Camera.h"
#include "MeshTestSupport.h"
#include "Engine/Scene/GeomObject.h"
#include "Support/BenchmarkClock.h"
#include "Support/RecordingDevice.h"
#include "Support/TestDevice.h"

namespace
{
using namespace MeshTest;

// About the manor's mix: objects of one to three meshes, one part in five
// transparent, in two vertex formats, scattered in front of the camera.
std::vector<std::unique_ptr<GeomObject>> Scene(int nParts, FakeScene& scene)
{
    // A fixed seed and a local generator give the same scene for the same nParts, so the recording
    // and the real device are measured on equal work.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> spread(-60.0f, 60.0f);
    std::vector<std::unique_ptr<GeomObject>> objects;
    int nMade = 0;
    while (nMade < nParts)
    {
        // The last object is cut to what is still wanted, so the scene has exactly nParts parts:
        // with 149 of 150 made, it gets one mesh whatever the draw.
        const int nMeshes = std::min(1 + int(rng() % 3), nParts - nMade);
        // Drawn once per object, so all meshes of an object share one vertex format; about one
        // object in four takes the position and texture format.
        const bool bTextureOnly = rng() % 4 == 0;
        ScenePack::GeomObject message;
        message.mutable_object()->set_name("Object" + std::to_string(objects.size()));
        ScenePack::MeshFrame* pFrame = message.add_meshframe();
        pFrame->set_time(33);
        for (int m = 0; m < nMeshes; ++m)
        {
            IndexedMesh grid = Grid(4);
            for (D3DXVECTOR3& p : grid.positions)
                p.z = float(m);
            ScenePack::Mesh mesh = StaticMessage(grid);
            if (bTextureOnly)
            {
                std::string bytes;
                for (const D3DXVECTOR3& p : grid.positions)
                {
                    // Five floats, 20 bytes, in the order D3DFVF_XYZ | D3DFVF_TEX1 demands: the
                    // position, then one texture coordinate pair, for which x and y are reused.
                    const float v[5] = {p.x, p.y, p.z, p.x, p.y};
                    bytes.append(reinterpret_cast<const char*>(v), sizeof v);
                }
                mesh = Message(D3DFVF_XYZ | D3DFVF_TEX1, int(grid.positions.size()), bytes, int(grid.indices.size()),
                               IndexBytes(grid.indices));
            }
            *pFrame->add_mesh() = mesh;
        }
        auto pObject = std::make_unique<GeomObject>(message, &scene);
        // Their materials have no effect: each mesh draws once under its
        // object's states.
        for (int m = 0; m < nMeshes; ++m)
        {
            pObject->GetMesh(m)->SetUseMaterial(false);
            pObject->GetMesh(m)->SetTransparent(rng() % 5 == 0);
        }
        D3DXMATRIX identity;
        // The ranges come to x within 60 of zero, y from 10 to 70 and z within 18 of zero, so with
        // the camera on the minus Y side every object's origin lies beyond y = 0.
        pObject->SetLocalPosition(spread(rng), 40.0f + spread(rng) * 0.5f, spread(rng) * 0.3f);
        pObject->Update(*D3DXMatrixIdentity(&identity), nullptr);
        objects.push_back(std::move(pObject));
        nMade += nMeshes;
    }
    return objects;
}

// Calls that set what the last call of their kind already set: the slot is
// the method and its leading arguments, the value the rest.
size_t RedundantCalls(const std::vector<RecordedCall>& calls, size_t nFirstCounted)
{
    // What each slot was last set to: the key is the method with its slot arguments, the value the
    // remaining arguments together with the call's float data.
    std::map<std::pair<std::string, std::vector<uint64_t>>, std::pair<std::vector<uint64_t>, std::vector<float>>> last;
    size_t nRedundant = 0;
    for (size_t i = 0; i < calls.size(); ++i)
    {
        const RecordedCall& call = calls[i];
        const std::string method = call.pszMethod;
        if (method.compare(0, 3, "Set") != 0 && method != "LightEnable")
            continue;
        // One leading argument names the slot by default, as the state does in SetRenderState.
        // Stage and sampler states need two, the stage and the type. Setters with a single slot on
        // the whole device need none, so there the method name alone is the key.
        size_t nSlot = 1;
        if (method == "SetTextureStageState" || method == "SetSamplerState")
            nSlot = 2;
        else if (method == "SetFVF" || method == "SetIndices" || method == "SetVertexShader" ||
                 method == "SetPixelShader" || method == "SetMaterial" || method == "SetVertexDeclaration")
            nSlot = 0;
        // A call recorded with fewer arguments than its slot count would otherwise send the
        // iterators below past the end.
        nSlot = std::min(nSlot, call.args.size());
        const auto key = std::make_pair(method, std::vector<uint64_t>(call.args.begin(), call.args.begin() + nSlot));
        const auto value = std::make_pair(std::vector<uint64_t>(call.args.begin() + nSlot, call.args.end()), call.data);
        const auto it = last.find(key);
        // Calls before nFirstCounted only fill the map. If the first frame ends with a state at 0
        // and the second sets it to 0, 1 and 1, two of those three calls count as redundant.
        if (it != last.end() && it->second == value && i >= nFirstCounted)
            ++nRedundant;
        last[key] = value;
    }
    return nRedundant;
}

// Best of the frames for each step, in seconds.
struct Split
{
    double keys = INFINITY, sort = INFINITY, draw = INFINITY;
};

// Runs the steps in the order they depend on each other: keys, then the sort that reads them, then
// the draw in sorted order. Each step keeps its own minimum, so the three may come from different
// frames and their sum can be less than any one frame took.
Split TimeFrames(RenderQueue& queue, IDirect3DDevice9* pDevice, int nFrames)
{
    Split best;
    for (int f = 0; f < nFrames; ++f)
    {
        // BeginScene and EndScene stay outside the clock readings, so their cost is in none of the
        // figures.
        pDevice->BeginScene();
        const double t0 = BenchmarkSeconds();
        queue.UpdateSortKeys();
        const double t1 = BenchmarkSeconds();
        queue.Sort();
        const double t2 = BenchmarkSeconds();
        queue.Draw();
        const double t3 = BenchmarkSeconds();
        pDevice->EndScene();
        best.keys = std::min(best.keys, t1 - t0);
        best.sort = std::min(best.sort, t2 - t1);
        best.draw = std::min(best.draw, t3 - t2);
    }
    return best;
}

// One line per size on the device; the recording device adds its counts.
void Measure(const char* pszDevice, IDirect3DDevice9* pDevice, RecordingDevice* pRecording)
{
    // The cache is one instance shared by every run, so each size binds it to the device first and
    // releases it at the end.
    CDeviceStateCache& cache = CDeviceStateCache::Instance();
    for (const int nParts : {150, 300})
    {
        cache.SetDevice(pDevice);
        cache.SetRenderState(D3DRS_LIGHTING, FALSE);
        Camera camera("Camera");
        ApplyCameraOnMinusY(camera, pDevice);
        FakeScene scene;
        {
            // The inner scope destroys the queue, then the objects, before the cache gives up its
            // device objects and its device below. The queue is declared after the objects so that
            // it goes first.
            std::vector<std::unique_ptr<GeomObject>> objects = Scene(nParts, scene);
            RenderQueue queue;
            for (const auto& pObject : objects)
                queue.Add(*pObject);
            // Recording stays off during the timed frames and comes back on only for the two
            // frames whose calls are counted.
            if (pRecording)
                pRecording->SetRecording(false);
            const Split split = TimeFrames(queue, pDevice, pRecording ? 200 : 50);
            const double total = split.keys + split.sort + split.draw;
            // Times are in seconds, so 1e6 gives microseconds per frame and 1e9 / nParts
            // nanoseconds per part: 0.0003 s over 150 parts prints as 300.0 and 2000.
            std::printf("%-10s %6d %10.1f %9.0f %9.0f %9.0f %9.0f", pszDevice, queue.GetCount(), total * 1e6,
                        total * 1e9 / nParts, split.keys * 1e9 / nParts, split.sort * 1e9 / nParts,
                        split.draw * 1e9 / nParts);
            if (pRecording)
            {
                // Two frames recorded; the first sets every slot the second
                // is judged against.
                pRecording->ClearCalls();
                pRecording->SetRecording(true);
                queue.Render();
                // Taken between the two renders, this is the index at which the second frame's
                // calls begin; state calls and draws are counted from here on.
                const size_t nFirst = pRecording->Calls().size();
                queue.Render();
                const std::vector<RecordedCall>& calls = pRecording->Calls();
                size_t nState = 0, nDraws = 0;
                for (size_t i = nFirst; i < calls.size(); ++i)
                {
                    const std::string method = calls[i].pszMethod;
                    nState += method.compare(0, 3, "Set") == 0 || method == "LightEnable";
                    nDraws += method.compare(0, 4, "Draw") == 0;
                }
                // The first two figures are divided by the parts, while the redundant count is the
                // total for the whole frame.
                std::printf(" %8.2f %8.2f %10zu", double(nState) / nParts, double(nDraws) / nParts,
                            RedundantCalls(calls, nFirst));
                pRecording->ClearCalls();
            }
            std::printf("\n");
        }
        cache.ReleaseDeviceObjects();
        cache.SetDevice(nullptr);
    }
}
} // namespace

TEST(SceneBenchmarks, RenderQueueRender)
{
    std::printf("%-10s %6s %10s %9s %9s %9s %9s %8s %8s %10s\n", "Render", "parts", "us/frame", "ns/part", "keys",
                "sort", "draw", "states/p", "draws/p", "redundant");
    RecordingDevice recording;
    // Passed twice, once as the device to draw on and once as the recorder; the real device's run
    // passes null, which leaves the last three columns blank.
    Measure("recording", &recording, &recording);
    TestDevice device;
    ASSERT_NE(device.Device(), nullptr) << device.Error();
    Measure("real", device.Device(), nullptr);
    std::printf("(best frame of many; keys, sort, draw: ns per part; states/p: state calls reaching the device per "
                "part in one frame; redundant: those setting what the device already held)\n");
}
