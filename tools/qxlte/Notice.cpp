#include "Notice.h"

#include <cstdio>

#include "Terminal.h"

namespace qx::cli {
namespace {

void printLine(const std::string &prefix, const std::string &text)
{
    // Standard output first, so that the line stands where it happened.
    (void)std::fflush(stdout);
    (void)std::fprintf(stderr, "qxlte: %s%s\n", prefix.c_str(), printable(text, kShownLineBytes).c_str());
}

} // namespace

void printNotice(const std::string &text)
{
    printLine("", text);
}

void printWarning(const std::string &text)
{
    printLine("warning: ", text);
}

} // namespace qx::cli
