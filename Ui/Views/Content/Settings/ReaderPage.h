#pragma once

#include "Ui/Views/Controls/ModernBasePage.h"

#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace Tavrel::Ui::Views::Content::Settings {

// What the Reader settings page does beyond storing its rows: the background colour read and written by the
// converter's rules and shown at once in open readers, the bookmark synchronisation written into the current
// profile, and whether the bookmark rows can be used with the connected server.
//
// UI thread.
class ReaderPage : public Tavrel::Ui::Views::Controls::ModernBasePage
{
    Q_OBJECT
    QML_ELEMENT
    // Taken when the page is made: the server is 0.9.40 or newer and the profile may change categories.
    Q_PROPERTY(bool bookmarkRowsEnabled READ bookmarkRowsEnabled CONSTANT)

public:
    explicit ReaderPage(QQuickItem *parent = nullptr);

    [[nodiscard]] bool bookmarkRowsEnabled() const { return m_bookmarkRowsEnabled; }

    // The stored text's colour, opaque black for a text that is none.
    Q_INVOKABLE static QColor readColour(const QString &text);
    Q_INVOKABLE static QString writeColour(const QColor &colour);
    // The user picked a background: stored, and the readers that use it repainted.
    Q_INVOKABLE void pickReaderBackground(const QColor &colour);
    // The user flipped "Synchronize bookmarks": the current profile takes it and the profiles file is saved.
    Q_INVOKABLE void setSynchronizeBookmarks(bool value);

private:
    bool m_bookmarkRowsEnabled = false;
};

} // namespace Tavrel::Ui::Views::Content::Settings
