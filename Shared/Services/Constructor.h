#pragma once

namespace Tavrel::Shared::Services {

// Names one constructor signature of a class mapped to a kind, for classes that are built in more than one way:
//   mapTabToType<SearchResultsTab, Constructor<>, Constructor<QString>, Constructor<SearchState>>(Tab::SearchResults)
template<typename... Args>
struct Constructor
{
};

} // namespace Tavrel::Shared::Services
