#pragma once

#include "Shared/Json/JsonFwd.h"

#include <QMetaType>
#include <QString>

namespace Tavrel::Shared::Models {

// Release notes of one program version. Both texts are null until a reply sets them; a failed request gives
// both as empty (not null) texts.
struct UpdateChangelog
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString content MEMBER content)

public:
    QString name;
    // Markdown.
    QString content;

    friend bool operator==(const UpdateChangelog &, const UpdateChangelog &) = default;

    static const Json::Fields<UpdateChangelog> &jsonFields();
};

} // namespace Tavrel::Shared::Models
