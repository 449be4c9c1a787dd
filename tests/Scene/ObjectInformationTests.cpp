// Registration of self-describing objects.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Engine/Scene/ObjectInformation.h"

namespace
{
// Checks that the registry lists a self-describing object from its construction to its
// destruction, copies included. The class gives fixed answers to the interface's questions,
// because only its registration matters; the test then creates, copies and destroys instances and
// compares the registry's list after each step.
class Described : public CObjectInformation
{
public:
    const std::string& GetName() const override { return m_Name; }
    uint32_t GetVertexCount() const override { return 0; }
    uint32_t GetFaceCount() const override { return 0; }
    D3DXVECTOR3 GetPosition() const override { return {0, 0, 0}; }
    bool HitTest(int, int, float*) override { return false; }
    bool IsVisible() const override { return true; }

private:
    std::string m_Name = "Described";
};

bool IsRegistered(const CObjectInformation* pObject)
{
    const auto& objects = CObjectInformationRegistry::GetInstance().GetObjects();
    return std::find(objects.begin(), objects.end(), pObject) != objects.end();
}
} // namespace

TEST(ObjectInformationTest, ObjectsAndCopiesAreRegisteredForTheirLife)
{
    CObjectInformationRegistry& registry = CObjectInformationRegistry::GetInstance();
    // The registry is shared by the whole process, so the checks count from what it already holds.
    const size_t nBefore = registry.GetObjects().size();
    auto pFirst = std::make_unique<Described>();
    EXPECT_TRUE(pFirst->IsInformationEnabled());
    pFirst->SetInformationEnabled(false);
    // A copy registers itself as a new object but takes over the disabled state.
    auto pCopy = std::make_unique<Described>(*pFirst);
    EXPECT_FALSE(pCopy->IsInformationEnabled());
    EXPECT_EQ(registry.GetObjects().size(), nBefore + 2);
    EXPECT_EQ(registry.GetObjects()[nBefore], pFirst.get()) << "in registration order";
    EXPECT_EQ(registry.GetObjects()[nBefore + 1], pCopy.get());

    // Kept only to compare addresses after the object is gone; it is not dereferenced.
    const Described* pGone = pFirst.get();
    pFirst.reset();
    EXPECT_FALSE(IsRegistered(pGone));
    EXPECT_TRUE(IsRegistered(pCopy.get()));
    registry.Unregister(nullptr);
    EXPECT_EQ(registry.GetObjects().size(), nBefore + 1) << "an unknown object changes nothing";
    pCopy.reset();
    EXPECT_EQ(registry.GetObjects().size(), nBefore);
}
