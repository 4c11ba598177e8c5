#include "qxPosix/WholeFile.h"

#include "qxPosix/AtomicReplace.h"
#include "qxPosix/RegularFile.h"

namespace qx::posix {

Status readWholeFile(const std::string &path, std::string &text)
{
    return readRegularFile(path, kWholeFileLimit, text);
}

Status writeFileAtomically(const std::string &path, std::string_view content, mode_t mode)
{
    return replaceFile(path, content, mode);
}

} // namespace qx::posix
