#pragma once

#include "Shared/Messages/ValueChangedMessage.h"
#include "Shared/Models/Main/Archive.h"

namespace Tavrel::Shared::Messages {

// An archive the server has deleted; lists that show it remove the equal record (same id).
class DeleteArchiveMessage : public ValueChangedMessage<Models::Main::Archive>
{
public:
    using ValueChangedMessage::ValueChangedMessage;
};

} // namespace Tavrel::Shared::Messages
