// Figures for the per-frame node walk: trees of animated nodes on 1,001-key
// paths (a quarter nested two deep, a tenth static) and an all-static tree.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "Engine/Scene/Object.h"
#include "SceneNodeTestSupport.h"
#include "Support/BenchmarkClock.h"

using namespace SceneNodeTestSupport;

namespace
{
// The nodes sit behind unique_ptr so their addresses stay put while the vector grows, because
// AddChild is handed raw pointers. The root is declared first and so is destroyed after the nodes.
struct Tree
{
    Object root{"Root"};
    std::vector<std::unique_ptr<Object>> nodes;
};

void BuildTree(Tree& tree, int nNodes, bool bAllStatic)
{
    const ScenePack::ObjectProperties record = PathRecord("Node", ThirtyPerSecond(1001));
    for (int i = 0; i < nNodes; ++i)
    {
        tree.nodes.push_back(std::make_unique<Object>(record));
        Object& node = *tree.nodes.back();
        // Node 7 goes under node 5. As 5 % 4 is 1, that parent hangs from the root, so nesting
        // stops at two levels.
        Object& parent = (i % 4 == 3 && i >= 2) ? *tree.nodes[size_t(i - 2)] : tree.root;
        parent.AddChild(&node);
        // The start value differs per node, and 33333 is the time of the record's last key: 1000 *
        // 1000 / 30 in whole ms.
        if (bAllStatic || i % 10 == 9)
            node.SetStatic(true);
        else
            node.StartAnimation(float(i) * 7, 0, 33333, 1, -1, false, false);
    }
}
} // namespace

class SceneNodeBenchmark : public DrivenClockTest
{
};

TEST_F(SceneNodeBenchmark, UpdateHierarchyPerNode)
{
    for (const bool bAllStatic : {false, true})
        for (const int nNodes : {300, 600})
        {
            Tree tree;
            BuildTree(tree, nNodes, bAllStatic);
            constexpr int kFrames = 2000;
            const double t0 = BenchmarkSeconds();
            for (int f = 0; f < kFrames; ++f)
            {
                Advance(1.0f / 60);
                tree.root.UpdateHierarchy();
            }
            const double fSeconds = BenchmarkSeconds() - t0;
            // As an example, 0.06 s for 2000 frames of 300 nodes prints 100 ns per node and 30 us
            // per frame.
            std::printf("UpdateHierarchy %-10s %4d nodes: %7.1f ns per node, %7.1f us per frame\n",
                        bAllStatic ? "all static" : "animated", nNodes, fSeconds * 1e9 / (double(kFrames) * nNodes),
                        fSeconds * 1e6 / kFrames);
        }
}
