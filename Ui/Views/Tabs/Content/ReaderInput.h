#pragma once

#include <QPointingDevice>
#include <QTimer>

#include <memory>

namespace Tavrel::Shared::Services {
class PlatformService;
class SettingsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Ui::Views::Tabs::Content {

class ArchiveReader;

// The reader's keyboard, wheel, click, tap and hover input: what each event does by the rules of ReaderKeys,
// ReaderWheel and ReaderTapZones and the kind of pointer it came from, carried out on the reader. Each handler
// gives whether it took the event. UI thread only.
class ReaderInput
{
public:
    explicit ReaderInput(ArchiveReader &reader);

    bool keyDown(int key, int modifiers);
    [[nodiscard]] bool keyUp(int key) const;
    bool wheel(double deltaY, int modifiers, int buttons, const QPointingDevice *device);
    bool released(double x, int button, const QPointingDevice *device);
    bool doubleTapped(double x, int button);
    // The pointer came into the overlay's hit area: a rest there opens the overlay, unless it is a touch.
    void hitAreaEntered(const QPointingDevice *device);
    void hitAreaExited();
    [[nodiscard]] bool overlayHover() const { return m_overlayHover; }
    // The content is going: a pending hover opens nothing.
    void stop();

    // The kind of pointer an event came from: a mouse when the view gave none.
    [[nodiscard]] static QInputDevice::DeviceType deviceKind(const QPointingDevice *device);

private:
    ArchiveReader &m_reader;
    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    std::shared_ptr<Shared::Services::PlatformService> m_platform;
    QTimer m_hoverTimer;
    bool m_overlayHover = false;
};

} // namespace Tavrel::Ui::Views::Tabs::Content
