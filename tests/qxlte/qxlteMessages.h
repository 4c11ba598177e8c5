// Encoded controller messages for the tests, made with protobuf-c.
#pragma once

#include <string>

#include "quorvexMsg.pb-c.h"

namespace qx::cli::test {

inline std::string encode(const LteConf &message)
{
    std::string bytes(lte_conf__get_packed_size(&message), '\0');
    lte_conf__pack(&message, reinterpret_cast<uint8_t *>(bytes.data()));
    return bytes;
}

// LteConf { singlePdn { enable, apn } }
inline std::string encodeSinglePdn(bool enable, std::string apn)
{
    SinglePdnParam single = SINGLE_PDN_PARAM__INIT;
    single.enable = enable ? 1 : 0;
    single.apn = apn.data();
    LteConf message = LTE_CONF__INIT;
    message.singlepdn = &single;
    return encode(message);
}

} // namespace qx::cli::test
