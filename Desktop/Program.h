#pragma once

namespace Tavrel::Ui::Desktop {

// The process entry: fills the service container, sets up the toolkit and runs the main window until the user
// quits.
class Program
{
public:
    Program() = delete;

    static int main(int argc, char **argv);
};

} // namespace Tavrel::Ui::Desktop
