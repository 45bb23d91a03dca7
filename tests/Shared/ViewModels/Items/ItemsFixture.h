#pragma once

#include "Shared/Extensions/AsyncAction.h"
#include "Shared/Extensions/AsyncActionToken.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Services/ImageProcessingService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "tests/Shared/Images/ImagesFixture.h"
#include "tests/Shared/ViewModels/Support/RecordingPlatform.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <vector>

namespace Tavrel::Testing {

// Decodes like the desktop and notes each call; while `holding`, every call waits until the test opens its
// gate, so a test decides which of two loads ends first. Remembers the bytes each picture came from.
class HeldDecoding : public Shared::Services::ImageProcessingService
{
public:
    struct Call
    {
        QByteArray bytes;
        QSize decodeSize;
    };

    bool holding = false;
    // The next call throws instead of decoding.
    bool failNext = false;

    QCoro::Task<> init() override { co_return; }

    QCoro::Task<QImage> byteToBitmap(QByteArray bytes, QSize decodeSize) override
    {
        calls.push_back({bytes, decodeSize});
        if (failNext) {
            failNext = false;
            throw std::runtime_error("decoder broke");
        }
        if (holding) {
            auto gate = std::make_shared<Shared::Extensions::AsyncActionToken>(std::chrono::milliseconds(-1));
            gates.push_back(gate);
            QCoro::Task<> waiting = gate->wait();
            co_await std::move(waiting);
        }
        const QImage image = decode(bytes, decodeSize);
        if (!image.isNull())
            m_sources.insert(image.cacheKey(), bytes);
        co_return image;
    }

    // The bytes a picture was decoded from; empty for a picture this decoder did not make.
    [[nodiscard]] QByteArray sourceOf(const QImage &image) const { return m_sources.value(image.cacheKey()); }
    void open(qsizetype gate) { gates.at(static_cast<size_t>(gate))->complete(); }

    std::vector<Call> calls;
    // Kept to the end of the test: a gate must outlive the call waiting on it.
    std::vector<std::shared_ptr<Shared::Extensions::AsyncActionToken>> gates;

private:
    QHash<qint64, QByteArray> m_sources;
};

// What a view saw of an item's fades, in order: "hide" or "show" with the animate flag.
struct Fade
{
    QString kind;
    bool animate = false;
    bool operator==(const Fade &) const = default;
};

inline std::ostream &operator<<(std::ostream &out, const Fade &fade)
{
    return out << fade.kind.toStdString() << '(' << (fade.animate ? "animated" : "at once") << ')';
}

// Installs fade handlers that complete at once, the way a view without animations answers.
template<typename Item>
std::shared_ptr<QList<Fade>> recordFades(Item &item)
{
    auto log = std::make_shared<QList<Fade>>();
    item.show().subscribe([log](bool animate) -> QCoro::Task<> {
        log->append({QStringLiteral("show"), animate});
        co_return;
    });
    item.hide().subscribe([log](bool animate) -> QCoro::Task<> {
        log->append({QStringLiteral("hide"), animate});
        co_return;
    });
    return log;
}

// The fake server with the real image service (disk cache in the test's folder), a settable platform and the
// decoder above, registered in the container as the program registers them.
class ItemsFixture : public ImagesFixture
{
protected:
    void SetUp() override
    {
        ImagesFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_platform = std::make_shared<RecordingPlatform>();
        m_decoding = std::make_shared<HeldDecoding>();
        Shared::Services::Service::resetForTesting();
        Shared::Services::Service::buildServices([this](Shared::Services::ServiceCollection &services) {
            services.replaceSingleton<Shared::Services::SettingsService>(m_settings);
            services.replaceSingleton<Shared::Services::ApiService>(m_api);
            services.replaceSingleton<Shared::Services::ImagesService>(m_images);
            services.replaceSingleton<Shared::Services::PlatformService>(m_platform);
            services.replaceSingleton<Shared::Services::ImageProcessingService>(m_decoding);
        });
    }

    void TearDown() override
    {
        Shared::Services::Service::resetForTesting();
        m_decoding.reset();
        m_platform.reset();
        ImagesFixture::TearDown();
    }

    // The server makes no thumbnail for the archive's cover or pages: its jobs fail.
    void withoutThumbnails(const QString &id)
    {
        library().updateArchive(id, [](Tools::FakeArchive &a) {
            a.thumbnailReady = false;
            a.pageThumbnails.clear();
        });
        Tools::FakeJobQueue::Rules rules = server().jobs().rules();
        rules.fail = true;
        server().jobs().setRules(rules);
    }

    // The bytes the image service holds for a thumbnail, fetched now if it has none.
    QByteArray thumbnailBytes(const QString &id, int page)
    {
        const auto bytes = run(images().getThumbnailCached(id, page));
        EXPECT_TRUE(bytes.has_value());
        return bytes.value_or(QByteArray());
    }

    [[nodiscard]] QString archiveIdAt(int index) const { return m_server->library().archives().at(index).id; }

    // The record the server lists for its archive at this index, as a search would give it.
    [[nodiscard]] Shared::Models::Main::Archive record(int index) const
    {
        const Tools::FakeArchive fake = m_server->library().archives().at(index);
        Shared::Models::Main::Archive archive;
        archive.arcid = fake.id;
        archive.title = fake.title;
        archive.pagecount = fake.pageCount;
        return archive;
    }

    std::shared_ptr<RecordingPlatform> m_platform;
    std::shared_ptr<HeldDecoding> m_decoding;
};

} // namespace Tavrel::Testing
