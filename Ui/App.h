#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

class QQmlApplicationEngine;

namespace Tavrel::Ui {

// The application object: opens the main window with the loading page, and saves the session before the window
// closes. QML reaches the one instance as the singleton `App`.
class App : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The reader's own background colour when the user chose one; black until the loading page applies the
    // setting.
    Q_PROPERTY(QColor customReaderBackground READ customReaderBackground WRITE setCustomReaderBackground NOTIFY
                   customReaderBackgroundChanged)

public:
    explicit App(QObject *parent = nullptr);
    ~App() override;

    [[nodiscard]] static App *instance();
    static App *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    // Before the window exists: the settings store is the first service created.
    void initialize();
    // Loads the main window into the engine and shows the loading page; false when the window did not load.
    bool onFrameworkInitializationCompleted(QQmlApplicationEngine &engine);

    // The window's close request: true lets it close. The first request is refused and saves the session;
    // the window then closes itself.
    Q_INVOKABLE bool windowClosing();

    [[nodiscard]] QColor customReaderBackground() const { return m_customReaderBackground; }
    void setCustomReaderBackground(const QColor &colour);

    [[nodiscard]] QQuickWindow *mainWindow() const { return m_window; }
    [[nodiscard]] bool closeAllowed() const { return m_closeAllowed; }
    [[nodiscard]] bool closing() const { return m_saving; }

Q_SIGNALS:
    // The session was saved and the window is closing for good.
    void closeCompleted();
    void customReaderBackgroundChanged();

private:
    QCoro::Task<> saveAndClose();

    QPointer<QQuickWindow> m_window;
    QColor m_customReaderBackground{0, 0, 0, 255};
    bool m_closeAllowed = false;
    bool m_saving = false;
};

} // namespace Tavrel::Ui
