// Lines for the user on standard error that are no failure: a wait that goes
// on, input taken although it looks wrong. The command carries on.
#pragma once

#include <string>

namespace qx::cli {

// "qxlte: TEXT", made printable, after whatever standard output holds so far.
void printNotice(const std::string &text);
// "qxlte: warning: TEXT", likewise.
void printWarning(const std::string &text);

} // namespace qx::cli
