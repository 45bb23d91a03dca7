#pragma once

#include <QProcess>
#include <QSize>
#include <QString>

namespace Tavrel::Testing {

// A virtual X server of its own: it picks a free display and tells which.
class VirtualDisplay
{
public:
    explicit VirtualDisplay(QSize screen = QSize(1280, 800));
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;

    // False when Xvfb is missing or never named its display.
    bool start();
    // ":<number>", once started.
    [[nodiscard]] QString name() const { return m_name; }

private:
    QSize m_screen;
    QProcess m_server;
    QString m_name;
};

} // namespace Tavrel::Testing
