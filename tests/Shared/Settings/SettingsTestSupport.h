/*
 * Test doubles that let settings tests run without a disk or a desktop and see what the service
 * asked for. MemoryFiles does most of the work: a write is recorded when it starts, may then wait
 * at a gate until the test opens it, and at its end either stores its text or throws. A mutex
 * guards its state because writes may start on other threads than the test's. The other two record
 * themes passed to the platform and places reported to the crash reporter.
 */
#pragma once

#include "Shared/Models/Enums.h"
#include "Shared/Services/CrashReporter.h"
#include "Shared/Services/FileAccessError.h"
#include "Shared/Services/IFilesService.h"
#include "Shared/Services/ISettingsStorageService.h"
#include "Shared/Services/StubPlatformService.h"
#include "tests/Shared/Support/MemorySettingsStore.h"

#include <QFuture>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QPromise>
#include <QStringList>
#include <QThread>
#include <QVariantMap>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <memory>

namespace Tavrel::Testing {

// The stub platform, remembering the themes it was asked to apply.
class ThemeRecordingPlatform : public Shared::Services::StubPlatformService
{
public:
    void changeTheme(Shared::Models::AppTheme theme) override { themes.append(theme); }

    QList<Shared::Models::AppTheme> themes;
};

// Files in memory under two made-up absolute folders. Writes can be held open until release(), and can be made
// to fail, so that a test controls when a save ends; every write is recorded with the text it started with.
class MemoryFiles : public Shared::Services::IFilesService
{
public:
    // Recorded before any waiting, so a test can look at a write that is still held. The thread is
    // the one on which it began.
    struct Write
    {
        QString path;
        QString text;
        Shared::Services::FileMode mode;
        Qt::HANDLE thread;
    };

    [[nodiscard]] QString localFolder() const override { return QStringLiteral("/memory/local"); }
    [[nodiscard]] QString roamingFolder() const override { return QStringLiteral("/memory/roaming"); }

    QCoro::Task<QString> readFile(QString path) override
    {
        // Fetched inside a block so that the lock is gone before the coroutine returns.
        QString text;
        {
            QMutexLocker lock(&m_mutex);
            // A missing file throws here, while content() gives an empty string for it; use
            // contains() to tell the two apart.
            if (!m_files.contains(path))
                throw Shared::Services::FileAccessError(path, QStringLiteral("No such file or directory"));
            text = m_files.value(path);
        }
        co_return text;
    }

    QCoro::Task<> writeFile(QString path, QString text, Shared::Services::FileMode mode) override
    {
        // The gate and the failure are settled under the lock, but the wait happens outside it. A
        // lock kept across co_await would block release(), and the coroutine might go on in
        // another thread than the one that locked.
        std::shared_ptr<QPromise<void>> gate;
        bool fail = false;
        {
            QMutexLocker lock(&m_mutex);
            m_writes.append({path, text, mode, QThread::currentThreadId()});
            ++m_active;
            m_maxActive = std::max(m_maxActive, m_active);
            if (m_hold) {
                // Every held write gets a gate of its own, which stays in m_gates until release()
                // finishes it.
                gate = std::make_shared<QPromise<void>>();
                gate->start();
                m_gates.append(gate);
            }
            // Decided when the write starts. After failNextWrites(1) the first write to start is
            // the one that fails, even if it is held.
            fail = m_failures > 0;
            if (fail)
                --m_failures;
        }
        if (gate) {
            QFuture<void> opened = gate->future();
            co_await opened;
        }
        QMutexLocker lock(&m_mutex);
        // A failed write also stops counting as active, but it leaves the old text of the file as
        // it was.
        --m_active;
        if (fail)
            throw Shared::Services::FileAccessError(path, QStringLiteral("No space left on device"));
        m_files.insert(path, text);
    }

    void put(const QString &path, const QString &text)
    {
        QMutexLocker lock(&m_mutex);
        m_files.insert(path, text);
    }
    [[nodiscard]] QString content(const QString &path) const
    {
        QMutexLocker lock(&m_mutex);
        return m_files.value(path);
    }
    [[nodiscard]] bool contains(const QString &path) const
    {
        QMutexLocker lock(&m_mutex);
        return m_files.contains(path);
    }
    [[nodiscard]] QList<Write> writes() const
    {
        QMutexLocker lock(&m_mutex);
        return m_writes;
    }
    // The most writes that were open at the same time.
    [[nodiscard]] int maxActive() const
    {
        QMutexLocker lock(&m_mutex);
        return m_maxActive;
    }
    // Counts writes waiting at a gate, so a test can wait until a save has really begun.
    [[nodiscard]] int held() const
    {
        QMutexLocker lock(&m_mutex);
        return static_cast<int>(m_gates.size());
    }

    // Affects writes that start from now on. Switching it off does not free those already held;
    // release() does that.
    void hold(bool on)
    {
        QMutexLocker lock(&m_mutex);
        m_hold = on;
    }
    // Lets every held write finish.
    void release()
    {
        // A writer that goes on takes m_mutex itself, so the gates are swapped out and finished
        // after the lock is given up. Holding stays switched on for later writes.
        QList<std::shared_ptr<QPromise<void>>> gates;
        {
            QMutexLocker lock(&m_mutex);
            gates.swap(m_gates);
        }
        for (const std::shared_ptr<QPromise<void>> &gate : gates)
            gate->finish();
    }
    void failNextWrites(int count)
    {
        QMutexLocker lock(&m_mutex);
        // Replaces the number that was left, it does not add to it.
        m_failures = count;
    }

private:
    mutable QMutex m_mutex;
    QHash<QString, QString> m_files;
    QList<Write> m_writes;
    QList<std::shared_ptr<QPromise<void>>> m_gates;
    bool m_hold = false;
    int m_failures = 0;
    int m_active = 0;
    int m_maxActive = 0;
};

// Collects what is handed to the crash reporter while it lives.
class CrashLog
{
public:
    // The sink keeps a pointer to this object, so the destructor has to take it out again and the
    // object must not be copied.
    CrashLog()
    {
        Shared::Services::CrashReporter::setSink([this](std::exception_ptr, const QString &where) {
            QMutexLocker lock(&m_mutex);
            m_places.append(where);
        });
    }
    ~CrashLog() { Shared::Services::CrashReporter::setSink({}); }
    CrashLog(const CrashLog &) = delete;
    CrashLog &operator=(const CrashLog &) = delete;

    [[nodiscard]] QStringList places() const
    {
        QMutexLocker lock(&m_mutex);
        return m_places;
    }

private:
    mutable QMutex m_mutex;
    QStringList m_places;
};

} // namespace Tavrel::Testing
