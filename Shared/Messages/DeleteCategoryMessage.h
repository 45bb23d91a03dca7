#pragma once

#include "Shared/Messages/ValueChangedMessage.h"
#include "Shared/Models/Main/Category.h"

namespace Tavrel::Shared::Messages {

// A category the server has deleted; lists that show it remove the equal record (same id).
class DeleteCategoryMessage : public ValueChangedMessage<Models::Main::Category>
{
public:
    using ValueChangedMessage::ValueChangedMessage;
};

} // namespace Tavrel::Shared::Messages
