#include <cstdio>

#include "Command.h"

namespace qxlte {

void print(const std::string &text)
{
    (void)std::fwrite(text.data(), 1, text.size(), stdout);
}

const std::vector<const Command *> &allCommands()
{
    static const std::vector<const Command *> commands = {
        &demoCommand(),  &applyCommand(),      &showCommand(),     &monitorCommand(),
        &modemCommand(), &dialerStopCommand(), &requestsCommand(),
    };
    return commands;
}

} // namespace qxlte
