// Splitting a command line into words.
#include "qxAgentCommandLine.h"

namespace qx::agent {

std::vector<std::string> SplitCommandLine(const char *CmdLine)
{
    std::vector<std::string> words;
    std::string word;
    for (const char *p = CmdLine; *p != '\0'; ++p) {
        if (*p == ' ') {
            if (!word.empty()) {
                words.push_back(std::move(word));
                // A moved-from string has an unspecified value, so it is emptied before the next
                // word starts.
                word.clear();
            }
        } else {
            word.push_back(*p);
        }
    }
    // The last word may have no space after it: in "ls -l", "-l" is added here.
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace qx::agent
