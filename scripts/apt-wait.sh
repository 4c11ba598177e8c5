# shellcheck shell=bash disable=SC2154 # $sudo is the caller's
# Sourced by the scripts that install packages: apt-get that waits, for a
# bounded time, while another apt (unattended-upgrades, a second shell) holds
# the package or list lock, instead of failing at once. The caller sets
# $sudo (empty when root). QX_APT_LOCK_WAIT: the bound in seconds (300).
qx_apt_lock_wait=${QX_APT_LOCK_WAIT:-300}
qx_apt_retry_every=10

# apt-get install ARGS...; dpkg's lock is awaited by apt itself.
apt_get_install() {
  $sudo apt-get -o DPkg::Lock::Timeout="$qx_apt_lock_wait" install "$@"
}

# apt-get update -qq; the lists' lock has no timeout of its own, so a run that
# could not get it is tried again until the bound. Other failures end it at once.
apt_get_update() {
  local waited=0 errors
  while :; do
    if errors=$($sudo apt-get -o DPkg::Lock::Timeout="$qx_apt_lock_wait" update -qq 2>&1 >/dev/null); then
      [ -z "$errors" ] || echo "$errors" >&2
      return 0
    fi
    if ! grep -q "Could not get lock" <<<"$errors" || [ "$waited" -ge "$qx_apt_lock_wait" ]; then
      echo "$errors" >&2
      [ "$waited" -eq 0 ] || echo "apt-get update: the lock was still held after ${waited} s" >&2
      return 1
    fi
    echo "apt-get update: another apt holds the lock; trying again in ${qx_apt_retry_every} s" >&2
    sleep "$qx_apt_retry_every"
    waited=$((waited + qx_apt_retry_every))
  done
}
