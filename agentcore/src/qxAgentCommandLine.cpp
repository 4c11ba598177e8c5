// Splitting a command line into words.
#include "qxAgentCommandLine.h"

namespace qx::agent {

std::vector<std::string> splitCommandLine(const char *cmdLine)
{
    std::vector<std::string> words;
    std::string word;
    for (const char *p = cmdLine; *p != '\0'; ++p) {
        if (*p == ' ') {
            if (!word.empty()) {
                words.push_back(std::move(word));
                word.clear();
            }
        } else {
            word.push_back(*p);
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace qx::agent
