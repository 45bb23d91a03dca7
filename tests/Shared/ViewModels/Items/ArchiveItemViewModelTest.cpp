/*
 * Drives the archive card's view model through the loads a recycled list item sees, against the
 * fake server and a decoder that a test can make wait or fail. A load is expected to ask for a
 * hide, take over the new record, fetch and decode the cover, and then ask for a show. The tests
 * stop it at the fade-out, in the decoder or at the fade-in, and start another load or destroy the
 * card there. What counts afterwards is the id, picture, missing-image flag, signals and fades of
 * the archive bound last.
 */
#include "Shared/Services/CrashReporter.h"
#include "Shared/ViewModels/Items/ArchiveItemViewModel.h"
#include "tests/Shared/ViewModels/Items/ItemsFixture.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

#include <memory>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Main::Archive;
using Shared::ViewModels::Items::ArchiveItemViewModel;

class ArchiveCard : public ItemsFixture
{
protected:
    void SetUp() override
    {
        // The base makes the settings, API, platform and decoder that the card below is built
        // from, so it has to run first.
        ItemsFixture::SetUp();
        // A fatal assertion in the base only returns from the base's own SetUp, so it has to be
        // looked for here before its members are used.
        if (HasFatalFailure())
            return;
        m_card = std::make_unique<ArchiveItemViewModel>(m_settings, nullptr, m_api, m_platform, nullptr, m_decoding);
        // The handlers and the fixture share the log, so it stays valid for whichever of them
        // lives longer.
        m_fades = recordFades(*m_card);
    }

    void TearDown() override
    {
        // The card goes while the services it was built with are still registered; the base clears
        // the container, the decoder and the platform after it.
        m_card.reset();
        ItemsFixture::TearDown();
    }

    std::unique_ptr<ArchiveItemViewModel> m_card;
    std::shared_ptr<QList<Fade>> m_fades;
};

class ArchiveCardAnimations : public ArchiveCard, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ArchiveCardAnimations, LoadShowsTheCoverAtTheViewsSizeThenRebindingToTheSameArchiveDoesNothing)
{
    // Only the show is expected to carry this flag. The hide is expected with false in both runs,
    // so a reused card does not keep the old cover visible while it fades.
    m_platform->animations = GetParam();
    run(m_card->load(record(1), 120, 0));

    EXPECT_EQ(m_card->archiveId(), record(1).arcid);
    EXPECT_FALSE(m_card->missingImage());
    ASSERT_FALSE(m_card->thumbnail().isNull());
    EXPECT_EQ(m_card->thumbnail().width(), 120);
    ASSERT_EQ(m_decoding->calls.size(), 1u);
    EXPECT_EQ(m_decoding->calls[0].decodeSize, QSize(120, 0));
    // The decoder finds the source by the image's cache key, so this also proves that the card
    // holds the decoder's own image. A scaled or edited copy would have another key and give empty
    // bytes.
    EXPECT_EQ(m_decoding->sourceOf(m_card->thumbnail()), thumbnailBytes(record(1).arcid, 0));
    // Hidden at once before the record changes, shown the way the desktop animates.
    EXPECT_EQ(*m_fades, (QList<Fade>{{QStringLiteral("hide"), false}, {QStringLiteral("show"), GetParam()}}));
    // Still one request, although thumbnailBytes() above asked the image service for the same
    // cover: that was answered from what the service already held.
    EXPECT_EQ(thumbnailRequests(), 1);

    // Another record object of the same archive: a list re-binding the card it already shows.
    QSignalSpy thumbnail(m_card.get(), &ArchiveItemViewModel::thumbnailChanged);
    QSignalSpy archive(m_card.get(), &ArchiveItemViewModel::archiveChanged);
    Archive same = record(1);
    same.title = QStringLiteral("renamed meanwhile");
    // The title and the size both differ from the first load, so only the archive's id can make
    // this load a no-op.
    run(m_card->load(same, 300, 300));
    EXPECT_EQ(m_fades->size(), 2);
    EXPECT_EQ(m_decoding->calls.size(), 1u);
    EXPECT_EQ(thumbnailRequests(), 1);
    EXPECT_EQ(thumbnail.count(), 0);
    EXPECT_EQ(archive.count(), 0);
    // The old title stays, which shows that the second record object was dropped rather than
    // merged in.
    EXPECT_EQ(m_card->title(), record(1).title);
}

INSTANTIATE_TEST_SUITE_P(, ArchiveCardAnimations, ::testing::Bool(),
                         [](const auto &row) { return row.param ? "Animated" : "Still"; });

TEST_F(ArchiveCard, AnArchiveWithoutThumbnailShowsTheCardWithThePlaceholder)
{
    run(m_card->load(record(1), 0, 200));
    ASSERT_FALSE(m_card->thumbnail().isNull());
    // Record 1 is loaded before this because the rule makes jobs fail on the whole fake server,
    // not only those of record 2.
    withoutThumbnails(record(2).arcid);
    m_fades->clear();

    QSignalSpy missing(m_card.get(), &ArchiveItemViewModel::missingImageChanged);
    run(m_card->load(record(2), 0, 200));
    EXPECT_TRUE(m_card->missingImage());
    // The previous archive's picture does not stay behind the placeholder.
    EXPECT_TRUE(m_card->thumbnail().isNull());
    // Shown as a card with a picture is, so that its mark, title and tags can be seen.
    ASSERT_EQ(m_fades->size(), 2);
    EXPECT_EQ(m_fades->first(), (Fade{QStringLiteral("hide"), false}));
    EXPECT_EQ(m_fades->last().kind, QStringLiteral("show"));
    // One change, from false to true; binding record 1 again below brings the count to 2 with the
    // change back.
    EXPECT_EQ(missing.count(), 1);
    // Thumbnails are fetched quietly.
    EXPECT_TRUE(m_notifications.received().isEmpty());

    // Bound to an archive with a picture again, the placeholder goes.
    run(m_card->load(record(1), 0, 200));
    EXPECT_FALSE(m_card->missingImage());
    EXPECT_FALSE(m_card->thumbnail().isNull());
    EXPECT_EQ(missing.count(), 2);
}

// A recycled card bound to a second archive while the first one's picture is still on its way.
struct Rebinding
{
    // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
    const char *name;
    bool firstHasNoThumbnail;
    // Chooses the order in which the gates are opened: 0 then 1 when true, 1 then 0 when false.
    bool firstEndsFirst;
};

class ArchiveCardRebinding : public ArchiveCard, public ::testing::WithParamInterface<Rebinding>
{
};

TEST_P(ArchiveCardRebinding, OnlyTheLastBoundArchivesPictureIsShown)
{
    const Rebinding scenario = GetParam();
    const Archive first = record(0);
    const Archive second = record(1);
    // Even without a thumbnail the first load has to reach the decoder, since the wait for its
    // gate below runs in all four scenarios.
    if (scenario.firstHasNoThumbnail)
        withoutThumbnails(first.arcid);
    m_decoding->holding = true;

    auto firstLoad = m_card->load(first, 100, 0);
    // Waiting here before the second load starts ties gate 0 to the first archive and gate 1 to
    // the second. Without it the two could swap and the scenario names would mean nothing.
    ASSERT_TRUE(spinUntil([&] { return m_decoding->gates.size() == 1; }));
    auto secondLoad = m_card->load(second, 100, 0);
    ASSERT_TRUE(spinUntil([&] { return m_decoding->gates.size() == 2; }));

    // The spies start once both loads are held in the decoder, so they count only what the
    // arriving pictures change.
    QSignalSpy thumbnail(m_card.get(), &ArchiveItemViewModel::thumbnailChanged);
    QSignalSpy missing(m_card.get(), &ArchiveItemViewModel::missingImageChanged);
    // In "FirstEndsLast" gate 1 opens first, so the second archive's picture arrives and the first
    // archive's follows it; that late picture must be thrown away.
    m_decoding->open(scenario.firstEndsFirst ? 0 : 1);
    m_decoding->open(scenario.firstEndsFirst ? 1 : 0);
    // Both loads are run to their end before anything is checked, or a late write by the first one
    // could slip past the checks.
    run(std::move(firstLoad));
    run(std::move(secondLoad));

    EXPECT_EQ(m_card->archiveId(), second.arcid);
    ASSERT_FALSE(m_card->thumbnail().isNull());
    EXPECT_EQ(m_decoding->sourceOf(m_card->thumbnail()), thumbnailBytes(second.arcid, 0));
    EXPECT_FALSE(m_card->missingImage());
    EXPECT_EQ(thumbnail.count(), 1);
    EXPECT_EQ(missing.count(), 0);
    // The overtaken load may not ask for a show of its own, so two loads give one show.
    EXPECT_EQ(m_fades->count(Fade{QStringLiteral("show"), false}), 1);
}

INSTANTIATE_TEST_SUITE_P(, ArchiveCardRebinding,
                         ::testing::Values(Rebinding{"FirstEndsFirst", false, true},
                                           Rebinding{"FirstEndsLast", false, false},
                                           Rebinding{"FirstWithoutThumbnailEndsFirst", true, true},
                                           Rebinding{"FirstWithoutThumbnailEndsLast", true, false}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(ArchiveCard, ACardRecycledToAnotherArchiveAndStraightBackShowsTheArchiveItIsBoundToLast)
{
    const Archive first = record(0);
    const Archive second = record(1);
    run(m_card->load(first, 100, 0));
    ASSERT_EQ(m_card->archiveId(), first.arcid);

    // From here every fade-out lasts until the test ends it, as a view's animation does.
    std::vector<std::shared_ptr<Shared::Extensions::AsyncActionToken>> fadeOuts;
    // This handler is added to the one recordFades() installed, and the card's hide waits for it
    // as well.
    m_card->hide().subscribe([&fadeOuts](bool) -> QCoro::Task<> {
        auto gate = std::make_shared<Shared::Extensions::AsyncActionToken>(std::chrono::milliseconds(-1));
        // Keeps the token alive until the test has completed it and the wait on it has ended.
        fadeOuts.push_back(gate);
        QCoro::Task<> waiting = gate->wait();
        co_await std::move(waiting);
    });

    auto toSecond = m_card->load(second, 100, 0);
    // No spinning is needed: load() runs up to its fade-out before it first suspends, so the gate
    // exists when it returns.
    ASSERT_EQ(fadeOuts.size(), 1u);
    // Scrolled back before the fade-out ended: the card still shows the first archive, but is on its way away.
    auto backToFirst = m_card->load(first, 100, 0);
    // The size is read again on each pass because completing a gate can resume a load that asks
    // for another fade-out and so appends to this vector. A range-based loop would be left with
    // dangling iterators.
    for (std::size_t i = 0; i < fadeOuts.size(); ++i)
        fadeOuts[i]->complete();
    run(std::move(toSecond));
    run(std::move(backToFirst));

    EXPECT_EQ(m_card->archiveId(), first.arcid);
    ASSERT_FALSE(m_card->thumbnail().isNull());
    EXPECT_EQ(m_decoding->sourceOf(m_card->thumbnail()), thumbnailBytes(first.arcid, 0));

    // Settled again: binding the archive it shows changes nothing.
    const std::size_t decodes = m_decoding->calls.size();
    run(m_card->load(first, 100, 0));
    EXPECT_EQ(m_decoding->calls.size(), decodes);
}

TEST_F(ArchiveCard, AQmlViewIsWaitedForAfterTheCppHandlersUntilItCompletesItsToken)
{
    m_platform->animations = true;
    QList<QString> order;
    m_card->hide().subscribe([&order](bool) -> QCoro::Task<> {
        order << QStringLiteral("c++ hide");
        co_return;
    });
    // The test does not own the tokens it is handed, and a QPointer turns null if one is
    // destroyed.
    QPointer<Shared::Extensions::AsyncActionToken> hideToken;
    QPointer<Shared::Extensions::AsyncActionToken> showToken;
    bool showAnimated = false;
    QObject::connect(m_card.get(), &ArchiveItemViewModel::hideRequested, m_card.get(),
                     [&](bool, Shared::Extensions::AsyncActionToken *token) {
                         order << QStringLiteral("view hide");
                         hideToken = token;
                     });
    QObject::connect(m_card.get(), &ArchiveItemViewModel::showRequested, m_card.get(),
                     [&](bool animate, Shared::Extensions::AsyncActionToken *token) {
                         order << QStringLiteral("view show");
                         showAnimated = animate;
                         showToken = token;
                     });

    auto load = m_card->load(record(1), 64, 0);
    // The view's request has already been made when load() returns, with no turn of the event loop
    // in between.
    ASSERT_TRUE(hideToken);
    EXPECT_EQ(order, (QList<QString>{QStringLiteral("c++ hide"), QStringLiteral("view hide")}));
    // Until the view's fade-out ends, the record stays the old one.
    spinUntil([] { return false; }, std::chrono::milliseconds(50));
    // The card had no record before this load, so its old id is empty.
    EXPECT_TRUE(m_card->archiveId().isEmpty());
    EXPECT_EQ(thumbnailRequests(), 0);

    hideToken->complete();
    // The show comes only after the cover was fetched and decoded, so here the event loop has to
    // run.
    ASSERT_TRUE(spinUntil([&] { return !showToken.isNull(); }));
    EXPECT_TRUE(showAnimated);
    // The load is not over when the picture is in; it also waits for the view's fade-in token.
    EXPECT_FALSE(load.isReady());
    showToken->complete();
    run(std::move(load));
    EXPECT_EQ(m_card->archiveId(), record(1).arcid);
}

TEST_F(ArchiveCard, WhatTheViewsLoadCommandRaisesIsReported)
{
    using Shared::Services::CrashReporter;
    QStringList reports;
    // The sink is static and this one refers to a local list, so it has to be taken out again
    // before the test returns.
    CrashReporter::setSink([&reports](std::exception_ptr, const QString &where) { reports.append(where); });
    m_decoding->failNext = true;
    m_card->loadCommand(QVariant::fromValue(record(1)), 64, 0);
    // A non-fatal check, so that a timeout still reaches the line that removes the sink.
    EXPECT_TRUE(spinUntil([&] { return !reports.isEmpty(); }));
    EXPECT_EQ(reports, QStringList{QStringLiteral("loading an archive card")});
    CrashReporter::setSink({});
}

TEST_F(ArchiveCard, ACardGoneWhileItsPictureLoadsIsLeftAlone)
{
    m_decoding->holding = true;
    auto load = m_card->load(record(1), 64, 0);
    // The card may go only once its load is suspended in the decoder, or the test would hit some
    // earlier step.
    ASSERT_TRUE(spinUntil([&] { return m_decoding->gates.size() == 1; }));
    m_card.reset();
    m_decoding->open(0);
    // There is no card left to check: the test passes when the resumed load ends without touching
    // the destroyed object or throwing.
    run(std::move(load));
}

} // namespace
} // namespace Tavrel::Testing
