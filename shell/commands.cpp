/*
 * Resolves a command along a chain of targets fetched afresh on every call. The first non-null
 * target that handles the command gives its state and runs it.
 */
#include "shell/commands.h"

CommandTarget* CommandRouter::targetFor(Cmd cmd) const {
    if (!m_chain) return nullptr;
    for (CommandTarget* target : m_chain())
        if (target != nullptr && target->handlesCommand(cmd)) return target;
    return nullptr;
}

CommandState CommandRouter::state(Cmd cmd) const {
    CommandTarget* target = targetFor(cmd);
    return target ? target->commandState(cmd) : CommandState{};
}

bool CommandRouter::run(Cmd cmd) const {
    CommandTarget* target = targetFor(cmd);
    // A handled but disabled command is not run and counts as not run.
    if (target == nullptr || !target->commandState(cmd).enabled) return false;
    target->runCommand(cmd);
    return true;
}
