// What a server needs to know of a YANG module without compiling it: its
// name, namespace, latest revision and the modules it imports, read from the
// module's top-level statements.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qx::sim {

struct YangHeader {
    std::string name;
    std::string ns;
    std::string revision; // the most recent revision statement; empty when none
    std::vector<std::string> imports;
};

// False with a one-line reason when Text is no YANG module (a submodule, an
// unterminated string or block, no namespace).
bool readYangHeader(std::string_view text, YangHeader &header, std::string &error);

} // namespace qx::sim
