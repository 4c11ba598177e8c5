#include "Misbehaviour.h"

namespace qxsim {
namespace {

struct CountedItem {
    std::string_view name;
    unsigned Misbehaviour::*rpc;
};

constexpr CountedItem countedItems[] = {
    {"stall-at", &Misbehaviour::stallAt},        {"exit-at", &Misbehaviour::exitAt},
    {"garble-at", &Misbehaviour::garbleAt},      {"wrong-id-at", &Misbehaviour::wrongIdAt},
    {"bad-chunk-at", &Misbehaviour::badChunkAt},
};

bool readNumber(std::string_view text, unsigned long max, unsigned long &value)
{
    if (text.empty() || text.size() > 9) {
        return false;
    }
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    return value >= 1 && value <= max;
}

bool parseItem(std::string_view item, Misbehaviour &parsed)
{
    if (item == "no-hello") {
        parsed.noHello = true;
        return true;
    }
    size_t equals = item.find('=');
    if (equals == std::string_view::npos) {
        return false;
    }
    std::string_view name = item.substr(0, equals);
    std::string_view value = item.substr(equals + 1);
    unsigned long number = 0;
    for (const CountedItem &counted : countedItems) {
        if (name == counted.name) {
            if (!readNumber(value, 1000000, number)) {
                return false;
            }
            parsed.*counted.rpc = static_cast<unsigned>(number);
            return true;
        }
    }
    if (name == "delay-at") {
        size_t colon = value.find(':');
        unsigned long ms = 0;
        if (colon == std::string_view::npos || !readNumber(value.substr(0, colon), 1000000, number) ||
            !readNumber(value.substr(colon + 1), 600000, ms)) {
            return false;
        }
        parsed.delayAt = static_cast<unsigned>(number);
        parsed.delayMs = static_cast<uint32_t>(ms);
        return true;
    }
    return false;
}

} // namespace

bool parseMisbehaviour(std::string_view text, Misbehaviour &misbehaviour, std::string &error)
{
    Misbehaviour parsed;
    while (!text.empty()) {
        size_t comma = text.find(',');
        std::string_view item = text.substr(0, comma);
        if (!parseItem(item, parsed)) {
            error = "bad misbehaviour '" + std::string(item) +
                    "' (no-hello, stall-at=N, delay-at=N:MS, exit-at=N, garble-at=N, wrong-id-at=N, "
                    "bad-chunk-at=N)";
            return false;
        }
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    misbehaviour = parsed;
    return true;
}

} // namespace qxsim
