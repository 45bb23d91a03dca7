#pragma once

namespace Tavrel::Ui::Style {

// Chooses the program's controls style ("Tavrel.Style", over Basic) for every QML engine made afterwards.
// Call it before the first engine exists: the style is fixed when Qt Quick Controls load.
void use();

} // namespace Tavrel::Ui::Style
