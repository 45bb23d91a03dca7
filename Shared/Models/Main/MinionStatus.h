#pragma once

#include "Shared/Json/AnyValue.h"
#include "Shared/Json/JsonFwd.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tavrel::Shared::Models::Main {

// The server's report on one job. Only `state` matters to us ("finished" and "failed" end a wait); the rest is
// kept as the server sent it, the members of no fixed type as uninterpreted JSON.
class MinionStatus
{
public:
    QStringList args;
    int attempts = 0;
    QList<Json::AnyValue> children;
    QString created;
    QString delayed;
    Json::AnyValue expires;
    QString finished;
    int id = 0;
    int lax = 0;
    Json::AnyValue notes;
    QList<Json::AnyValue> parents;
    int priority = 0;
    QString queue;
    Json::AnyValue result;
    // What went wrong, as the short status of a failed job tells it.
    Json::AnyValue error;
    Json::AnyValue retried;
    int retries = 0;
    QString started;
    QString state;
    QString task;
    QString time;
    std::optional<int> worker;

    static const Json::Fields<MinionStatus> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main
