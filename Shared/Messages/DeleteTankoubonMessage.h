#pragma once

#include "Shared/Messages/ValueChangedMessage.h"
#include "Shared/Models/Main/Tankoubon.h"

namespace Tavrel::Shared::Messages {

// A tankoubon the server has deleted; lists that show it remove the equal record (same id).
class DeleteTankoubonMessage : public ValueChangedMessage<Models::Main::Tankoubon>
{
public:
    using ValueChangedMessage::ValueChangedMessage;
};

} // namespace Tavrel::Shared::Messages
