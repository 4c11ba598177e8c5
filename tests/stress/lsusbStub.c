/* Stands in for lsusb in the stress tests: a router with a TM22 module. A
 * small program rather than a script, so that the many activations of a soak
 * spend little on starting it. */
#include <stdio.h>

int main(void)
{
    fputs("Bus 001 Device 001: ID 1d6b:0002 root hub\nBus 001 Device 002: ID 1782:000c LTE module\n", stdout);
    return 0;
}
