/*
 * Resolves the item view models from the service container that the fixture builds, and checks
 * that each resolution gives a separate object with its services wired in. The card and the page
 * thumbnail each load a picture to prove that; the duplicate preview is only looked at in its
 * initial state.
 */
#include "Shared/ViewModels/Items/ArchiveHitPreviewViewModel.h"
#include "Shared/ViewModels/Items/ArchiveImageViewModel.h"
#include "Shared/ViewModels/Items/ArchiveItemViewModel.h"
#include "tests/Shared/ViewModels/Items/ItemsFixture.h"

#include <gtest/gtest.h>

namespace Tavrel::Testing {
namespace {

using namespace Shared::ViewModels::Items;
using Shared::Services::Service;

class ItemsRegistration : public ItemsFixture
{
};

// Lists create one per item: every resolution is a new view model.
TEST_F(ItemsRegistration, EveryItemGetsItsOwnViewModel)
{
    const auto cardA = Service::resolve<ArchiveItemViewModel>();
    const auto cardB = Service::resolve<ArchiveItemViewModel>();
    const auto pageA = Service::resolve<ArchiveImageViewModel>();
    const auto pageB = Service::resolve<ArchiveImageViewModel>();
    const auto previewA = Service::resolve<ArchiveHitPreviewViewModel>();
    const auto previewB = Service::resolve<ArchiveHitPreviewViewModel>();
    // Stops the test on a null pointer, since two of these objects are dereferenced below.
    ASSERT_TRUE(cardA && cardB && pageA && pageB && previewA && previewB);
    EXPECT_NE(cardA, cardB);
    EXPECT_NE(pageA, pageB);
    EXPECT_NE(previewA, previewB);

    // The card reaches the container's image service; the page thumbnail was given it.
    Shared::Models::Main::Archive archive;
    // The id alone is enough for the card to find its cover.
    archive.arcid = archiveId();
    run(cardA->load(archive, 50, 0));
    EXPECT_FALSE(cardA->thumbnail().isNull());
    run(pageA->loadImage(Shared::ViewModels::ImagePageSet{archiveId(), QString(), 1}));
    EXPECT_FALSE(pageA->thumbnail().isNull());
}

TEST_F(ItemsRegistration, ADuplicatePreviewStartsWithoutPagesOrSize)
{
    const auto preview = Service::resolve<ArchiveHitPreviewViewModel>();
    // With no image measured yet, question marks stand in for both sides.
    EXPECT_EQ(preview->resolution(), QStringLiteral("???x???"));
    EXPECT_EQ(preview->images()->count(), 0);
    EXPECT_TRUE(preview->archiveId().isEmpty());
}

} // namespace
} // namespace Tavrel::Testing
