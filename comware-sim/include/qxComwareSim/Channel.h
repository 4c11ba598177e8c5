/* The simulated router behind the agent core's Comware channel. A process
 * that links this library starts on a fresh in-memory simulated router, made
 * on the channel's first use, until another device is put there; these
 * functions choose and drive it. QX_ComwareChannelClose
 * (quorvexComwareChannel.h) returns the channel to that default.
 *
 * ErrText, when not NULL, receives a one-line reason on failure (cut to
 * ErrTextSize - 1 characters); it is left untouched on success. -19 (ENODEV)
 * means the channel's device is not a simulated router this library put
 * there. Every function may be called from any thread. */
#ifndef QX_COMWARE_SIM_CHANNEL_H
#define QX_COMWARE_SIM_CHANNEL_H

#include <stddef.h>

#include "quorvexErrno.h"
#include "quorvexPlatformDefs.h"

QX_EXTERN_C_BEGIN

/* Puts a simulated router behind the channel, closing the device before.
 * StatePath (NULL or "": memory only) is its state file: loaded now when it
 * exists, written after every applied request, so separate runs of a tool see
 * the same router. BootText ("no-cellular,cellular-index=7,channel-index=5";
 * NULL or "": the default router) says how it boots when there is no state file
 * yet and on reset. FaultText ("fail-request=3:-5,fail-table=DDR:-5,
 * miss-lookup=Cellular1/0/0"; NULL or "": none) sets injected faults.
 * Returns 0; -22 (EINVAL) for a bad text or a state file that cannot be read
 * or is corrupt (the file is left as it is); the channel then keeps its device. */
QX_EXPORT QX_ERR_T QX_ComwareChannelUseSimulator(const char *StatePath, const char *BootText, const char *FaultText,
                                                 char *ErrText, size_t ErrTextSize);

/* Replaces the simulated router's faults (their counters start again).
 * -22 for a bad text, -19 when the device is not a simulated router. */
QX_EXPORT QX_ERR_T QX_ComwareChannelSetSimFaults(const char *FaultText, char *ErrText, size_t ErrTextSize);

/* Boots the simulated router afresh as its boot text says and writes its state
 * file. -5 (EIO) when the file cannot be written, -19 when the device is not a
 * simulated router. */
QX_EXPORT QX_ERR_T QX_ComwareChannelResetSimulator(char *ErrText, size_t ErrTextSize);

/* The simulated router's state as JSON (the state file's format), copied like
 * snprintf: returns its whole length, writes at most BufSize - 1 characters
 * and a terminating zero (nothing when BufSize is 0). -19 when the device is
 * not a simulated router. */
QX_EXPORT QX_LEN_ERR_T QX_ComwareChannelGetSimState(char *Buf, size_t BufSize);

QX_EXTERN_C_END

#ifdef __cplusplus
#include <memory>

namespace qx::sim {
class Router;

/* For C++ tools and tests: the simulated router behind the channel (made now
 * when the channel has no device yet), null when the device is another. It
 * stays usable after the channel moves on to another device. */
QX_EXPORT std::shared_ptr<Router> channelRouter();
} // namespace qx::sim
#endif

#endif
