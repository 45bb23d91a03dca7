#include "tests/Support/VirtualDisplay.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

namespace Tavrel::Testing {

VirtualDisplay::VirtualDisplay(QSize screen)
    : m_screen(screen)
{
}

VirtualDisplay::~VirtualDisplay()
{
    m_server.terminate();
    if (!m_server.waitForFinished(5000))
        m_server.kill();
}

bool VirtualDisplay::start()
{
    m_server.setProgram(QStandardPaths::findExecutable(QStringLiteral("Xvfb")));
    m_server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                           QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                           QStringLiteral("%1x%2x24").arg(m_screen.width()).arg(m_screen.height())});
    if (m_server.program().isEmpty())
        return false;
    m_server.start();
    if (!m_server.waitForStarted())
        return false;
    QByteArray said;
    const QDeadlineTimer deadline(15000);
    while (!said.contains('\n') && !deadline.hasExpired() && m_server.state() == QProcess::Running) {
        m_server.waitForReadyRead(100);
        said += m_server.readAllStandardOutput();
    }
    m_name = QStringLiteral(":") + QString::fromLatin1(said.trimmed());
    return said.contains('\n');
}

} // namespace Tavrel::Testing
